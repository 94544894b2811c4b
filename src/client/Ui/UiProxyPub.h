#pragma once
// The tavern's proxy: it opens and closes the tavern, names it, tells how many sailors or guards
// the player may hire there for the selected convoy or cart train and hires or dismisses them,
// and lists the pirates the tavern knows of. Main thread only.

#include "client/Ui/UiBuildingInterior.h"
#include "core/WideString.h"

#include <cstdint>

namespace Client {

struct TavernCrewInfo {
    std::int32_t sailorsAvailable = 0;
    std::int32_t hireValue = 0;
    std::int32_t crew = 0;
    std::int32_t limit = 0;
};

struct TavernPirateRow {
    std::int32_t id = 0;
    std::int32_t dateValue = 0;
    std::int32_t linkValue = 0;
    std::int32_t bounty = 0;
    std::int32_t shipCount = 0;
    std::int32_t strength = 0;
    Core::WideString pirateName;
    Core::WideString seaArea;
    Core::WideString hideoutSeaArea;
    Core::WideString reporterLastName;
    bool active = false;
};

class UiProxyPub : public UiBuildingInterior {
public:
    static constexpr std::uint32_t kWindow = 21;
    static constexpr const char* kInsideLoop = "vl/town/buildings/pubInsideLoop";
    // Guards a cart may take, and the most any train may have.
    static constexpr std::int32_t kGuardsPerCart = 5;
    static constexpr std::uint32_t kManyCarts = 10000;
    static constexpr std::int32_t kMostGuards = 50000;

    UiProxyPub() : UiBuildingInterior(kWindow, kInsideLoop) {}

    void setOpen(bool open);
    // The proxy set closing every building screen.
    void close(bool) { setOpen(false); }

    void pubName(Core::WideString& text) const;
    bool crewInfo(TavernCrewInfo& info) const;
    bool hireCrew();
    bool dismissCrew();
    std::uint32_t pirateCount() const;
    bool pirateRow(std::uint32_t n, TavernPirateRow& row) const;
    bool hasSelectedTrek() const;

    static std::int32_t guardLimit(std::uint32_t carts);
};

} // namespace Client
