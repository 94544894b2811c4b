#pragma once
// The university's proxy: it opens and closes the university, tells the screen who founded it
// and what the world researches, lists the sciences of a branch with their state, and sends the
// start and the stop of a research. Only the town's mayor may start or stop one; the screen asks
// researchState first and the server checks again. Main thread only.

#include "client/Ui/UiBuildingInterior.h"
#include "core/WideString.h"
#include "database/World/GameDate.h"

#include <cstdint>
#include <vector>

namespace Database {
class World;
}

namespace Client {

struct UniversityInfo {
    Database::GameDate founded;
    Core::WideString founderFirstName;
    Core::WideString founderLastName;
    std::int32_t level = 0;
    std::int32_t speed = 0;
    Core::WideString scienceName;
    Core::WideString scienceInfo;
    std::int32_t progress = 0;
    std::int32_t cost = 0;
    bool running = false;
    bool playerIsMayor = false;
};

struct ScienceRow {
    static constexpr std::int32_t kResearched = 0;
    static constexpr std::int32_t kInProgress = 1;
    static constexpr std::int32_t kAvailable = 2;
    static constexpr std::int32_t kLocked = 3;

    Core::WideString name;
    Core::WideString info;
    std::int32_t state = kLocked;
    std::int32_t cost = 0;
    std::int32_t days = 0;
    std::int32_t linkA = -1;
    std::int32_t linkB = -1;
};

struct ScienceBranch {
    Core::WideString name;
    bool mayStart = false;
    std::vector<ScienceRow> rows; // row i for level i
};

// Whether some town site is neither a town of the world nor taken by its research.
bool hasFreeTownSite(const Database::World& world);

class UiProxyUniversity : public UiBuildingInterior {
public:
    static constexpr std::uint32_t kWindow = 28;
    static constexpr std::int32_t kCancelDialog = 53;
    static constexpr const char* kInsideLoop = "vl/town/buildings/universityInsideLoop";

    UiProxyUniversity() : UiBuildingInterior(kWindow, kInsideLoop) {}

    void setOpen(bool open);
    // The proxy set closing every building screen.
    void close(bool) { setOpen(false); }

    void startResearch(std::uint32_t branch, std::uint32_t level);
    void askCancelResearch();
    void cancelResearch();
    // 0 nothing to ask, 1 may start, 2 not the mayor, 3 a research runs, 4 everything researched.
    std::int32_t researchState() const;
    // 0 nothing to ask, 1 a research runs, 2 not the mayor, 3 none runs.
    std::int32_t runningState() const;
    std::uint32_t branchCount() const;
    UniversityInfo universityInfo() const;
    bool fillBranch(std::uint32_t branch, ScienceBranch& record) const;

private:
    bool researchRuns() const;
};

} // namespace Client
