#pragma once
// The player's cart trains for the screens: a sorted list of row records while the fleet list is
// open, the questions about the selected cart train and the free carts waiting in towns, and the
// player's choices turned into requests (create, rename, send, change carts and guards,
// disband). Main thread only.

#include "client/Ui/UiProxyConvoyPages.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

namespace Database {
class Town;
class Trek;
} // namespace Database

namespace Client {

class ClientData;

// The row record of a convoy or cart train in the fleet list and the HUD.
// A new record has an empty name; a reset one the text of "ID_INVALID".
struct UiFleetInfo {
    void reset();

    Core::WideString name;
    std::int32_t id = -1;
    std::int32_t orderKind = 12;       // 11 in a town, 10 travelling, 2 on a trade route
    std::int32_t townIndex = -1;       // town-list index of the town it stands in
    std::int32_t targetTownIndex = -1; // town-list index of its destination while travelling
    float days = 0.0f;
    std::int32_t count = 0; // carts or ships
    float condition = 0.0f;
    std::int32_t load = 0;
    std::int32_t capacity = 0;
    float speed = 0.0f;
    std::int32_t crew = 0;
    std::int32_t gunCrew = 0;
    std::int32_t maxCrew = 0;
    std::int32_t armedCannons = 0;
    std::int32_t cannons = 0;
    std::uint16_t battles = 0;
    std::uint8_t ownerIsPlayer = 0;
    std::uint8_t ownInTown = 0;
    std::uint8_t onRoute = 0;
    std::uint8_t kind = 0; // 1 convoy, 2 cart train
};

// The reorganise window's figures of a cart train.
struct UiTrekOrganizeInfo {
    std::int32_t trekId = 0;
    std::int32_t townListIndex = -1;
    Core::WideString townName;
    Core::WideString trekName;
    std::int32_t freeCarts = 0;
    std::int32_t carts = 0;
};

// A town with free carts of the player.
struct UiFreeCarts {
    std::int32_t townId = -1;
    std::int32_t townListIndex = -1;
    std::int32_t carts = 0;
};

class UiProxyTrekList {
public:
    static constexpr std::uint32_t kCreateWindow = 5;
    static constexpr std::uint32_t kOrganizeWindow = 7;
    static constexpr std::int32_t kDisbandDialog = 59;
    static constexpr std::int32_t kGuardStep = 4;
    // Town flags: carts may be changed here (a sticky flag); the town cannot be a destination
    // (the status block's flag word).
    static constexpr std::uint32_t kTownCartsChangeable = 0x40;
    static constexpr std::uint32_t kTownClosedToTreks = 0x4000;

    enum SortType : std::uint32_t {
        kNameUp, kNameDown, kCapacityUp, kCapacityDown, kCrewUp, kCrewDown, kLoadUp, kLoadDown,
    };

    // Takes the client; no rows, nothing built, no window held.
    void connect(ClientData* client);
    void setClient(ClientData* client) { connect(client); }
    ClientData* client() const { return m_client; }
    // The client's shutdown: no rows and no client.
    void reset();

    // The row list.
    void rebuild();
    void clear();
    void fillTrekRowFrom(UiFleetInfo& row, const Database::Trek& trek) const;
    void fillTrekRow(UiFleetInfo& row, std::int32_t id) const;
    void setSortType(std::uint32_t type);
    void sort();
    void reverse();
    void onTrekCreated(Database::Trek* trek);
    void onTrekRemoved(std::uint32_t trekId);
    void onTrekChanged(Database::Trek* trek);
    const std::list<UiFleetInfo>& rows() const { return m_rows; }
    std::uint32_t sortType() const { return m_sortType; }
    bool built() const { return m_built; }

    // Selection and questions.
    std::int32_t selectedTrekId() const;
    void selectTrekById(std::int32_t id);
    void selectTrek(Database::Trek* trek);
    void selectNextTrekInTown();
    std::int32_t selectedCartTownId() const;
    void selectCartTown(std::int32_t townId);
    bool canCreateTrek() const { return selectedCartTownId() != -1; }
    bool newTrekValues(std::uint8_t& speed, std::int32_t& capacity) const;
    void listFreeCarts(std::vector<UiFreeCarts>& list);
    void selectedTrekGoods(std::array<std::int32_t, Database::kGoodCount>& goods) const;
    float trekPathDays(std::int32_t id) const;
    bool fillRouteRecord(UiRouteRecord& record, std::int32_t id) const;
    bool organiseInfo(UiTrekOrganizeInfo& info) const;

    // Requests and windows.
    bool openCreate();
    void createTrek(const Core::WideString& name);
    void closeCreate();
    bool renameSelectedTrek(const Core::WideString& name);
    void sendSelectedTrek(Database::Town* town);
    void changeCarts(std::int32_t delta);
    void confirmDisband();
    void changeGuards(bool add);
    bool openOrganize();
    void closeOrganize();
    // The town's cart-train depot opens the fleet list on its cart trains; an open list opens
    // afresh there.
    void openDepotPage();
    // Whether the fleet list about to open was asked for by the depot; asking forgets it.
    bool takeDepotPage() { return std::exchange(m_depotPageAsked, false); }

    // Whether the fleet list shows the cart trains or free carts instead of the convoys.
    bool showsCarts() const { return m_showsCarts; }
    void setShowsCarts(bool shows) { m_showsCarts = shows; }
    // Whether the list waits for the reply with its cart trains' cargo totals.
    bool waitsForContent() const { return m_waitsForContent; }
    void setWaitsForContent(bool waits) { m_waitsForContent = waits; }

    Database::Town* heldTown() const { return m_heldTown.get(); }
    bool organizing() const { return m_organizing; }

private:
    Database::Trek* selected() const;
    // Whether a belongs after b under the sort type.
    bool after(const UiFleetInfo& a, const UiFleetInfo& b) const;
    void listChanged();
    void signal(std::int32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const;
    void pushTrekRow(const Database::Trek& trek);

    ClientData* m_client = nullptr;
    Core::RefPtr<Database::Town> m_heldTown;
    bool m_organizing = false;
    std::uint32_t m_sortType = kNameUp;
    std::list<UiFleetInfo> m_rows;
    bool m_built = false;
    bool m_reordered = false;
    bool m_showsCarts = false;
    bool m_waitsForContent = false;
    bool m_depotPageAsked = false;
};

} // namespace Client
