#pragma once
// The convoy proxy: the player's convoys and ships for the HUD and the fleet screens. It selects
// convoys and ships, fills the rows of the fleet list (window 2) and keeps them sorted and current
// while that list is open, lists the player's laid-up ships, reports flotsam and sea battles for
// the sea map and fills the detail records (captain, siege, expedition, port events, tooltips).
// Its orders turn the player's choices for the selected convoy into requests on the send queue;
// orders that need a confirmation keep a pending target and open a dialog whose answer comes back
// through the building proxy. It also runs the ship organisation window (window 4). It changes no
// record: what an order does shows once the server's actions have arrived. Main thread only.

#include "client/GuiSignals.h"
#include "client/Ui/UiProxyConvoyPages.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/GameNumbers.h"
#include "services/gui/ListNode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Database {
class Data;
class Hideout;
class Town;
class Trader;
class World;
} // namespace Database

namespace Client {

class ClientData;
class SendActionQueue;

// One row of the fleet list and the HUD.
struct UiConvoyRow {
    Core::WideString name{u"ID_INVALID"};
    std::int32_t id = -1;
    std::int32_t status = 12;
    std::int32_t town = -1;   // town-list index where it lies, -1 at sea or not listed
    std::int32_t target = -1; // town-list index of its target town
    float days = 0.0f;        // to arrival, or until its ships are repaired (one decimal)
    std::int32_t ships = 0;
    float condition = 0.0f; // 0.01..1
    std::int32_t cargoMark = 0;
    std::int32_t capacity = 0;
    float speed = 0.0f;
    std::uint32_t sailors = 0;
    std::uint32_t armedWeight = 0; // armed capacity times four
    std::uint32_t crewCapacity = 0;
    std::uint32_t armedCapacity = 0;
    std::uint32_t shipCapacity = 0;
    std::int16_t slotValue = 0;
    std::uint8_t humanOwner = 0;
    std::uint8_t ownInTown = 0;
    std::uint8_t valid = 0;
};

struct UiShipRow {
    std::int32_t id = -1;
    float condition = 0.0f;
    float speed = 0.0f;
    std::uint16_t sailors = 0; // whole sailors, rounded up
    std::uint16_t crewCapacity = 0;
    std::uint16_t cargoCapacity = 0;
    std::uint8_t type = 255;
    std::uint8_t upgradeLevel = 0;
    std::uint8_t guns = 0;
    std::uint8_t armed = 0;
    std::uint8_t own = 0;
    std::uint8_t busy = 0;
};

struct UiFlotsamPositionInfo {
    std::int32_t id = 0;
    std::uint8_t kind = 255;
    std::uint16_t mapX = 0;
    std::uint16_t mapY = 0;
    std::array<float, 4> position = {}; // on screen
    std::array<float, 2> minimap = {};  // fractions 0..1 of the minimap
};

struct UiSeabattlePositionInfo {
    static constexpr std::uint8_t kSeaBattle = 0;
    static constexpr std::uint8_t kTownBattle = 1;

    std::int32_t id = 0;
    std::int16_t mapX = -1;
    std::int16_t mapY = -1;
    std::array<float, 4> position = {};       // on screen
    std::array<float, 4> secondPosition = {}; // in the world
    std::uint8_t kind = kSeaBattle;
    std::array<float, 2> minimap = {}; // fractions 0..1 of the minimap
    bool trek = false;                 // an attack on one of the player's cart trains
};

struct UiBattleNames {
    std::int32_t id = -1;
    Core::WideString first;
    Core::WideString second;
};

struct UiCaptainInfo {
    std::uint32_t captainValue = 0;
    std::int16_t slotValue = 0;
    std::string firstName;
    std::string lastName;
    std::array<std::uint8_t, 4> skills = {}; // first, third, second, fourth as stored
    bool pirate = false;
    bool watching = false;
};

struct UiSiegeInfo {
    Core::WideString convoyName;
    Core::WideString townName;
    std::int32_t armedShips = 0;
    std::int32_t unarmedShips = 0;
    std::int32_t sizeSum = 0;
    std::int32_t sailors = 0;
    std::int32_t buildings = 0;
    std::int32_t citizens = 0;
    std::int32_t townIndex = -1;
};

struct UiExpeditionSummary {
    Core::WideString name;
    Core::WideString townName;
    std::uint32_t durationDays = 0;
    std::int32_t daysSinceStart = 0;
    std::uint16_t firstValue = 0;
    std::uint16_t secondValue = 0;
};

struct UiExpeditionRow {
    Core::WideString name;
    Core::WideString expeditionName;
    std::int32_t id = -1;
    std::uint8_t convoy = 1; // 0 for a cart train
};

struct UiPortEvent {
    std::int32_t id = -1;
    std::uint32_t due = 0; // world step
    std::uint16_t value = 0;
    std::uint8_t flag = 0;
    std::string portName;
};

struct UiOrganiseHeader {
    std::int32_t firstId = -1;
    std::int32_t secondId = -1;
    Core::WideString firstName;
    Core::WideString secondName;
    UiConvoyRow convoyRow; // harbour mode: the selected convoy
    std::uint32_t firstSailors = 0;
    std::uint32_t firstCrewCapacity = 0;
    std::uint32_t secondSailors = 0;
    std::uint32_t secondCrewCapacity = 0;
};

class UiProxyConvoy {
public:
    // The fleet list and its periodic requests.
    static constexpr std::uint32_t kFleetListWindow = 2;
    static constexpr std::uint32_t kOrganizeWindow = 4;
    static constexpr std::uint32_t kCreateConvoyWindow = 5;
    static constexpr std::uint32_t kSiegeWindow = 54;
    static constexpr float kFleetRequestInterval = 3000.0f; // milliseconds of client time
    static constexpr std::uint8_t kRequestConvoys = 0;
    static constexpr std::uint8_t kRequestTreks = 3;
    static constexpr std::uint8_t kRequestShips = 4;
    // Convoy states (the record's mode) and orders (the record's state) the proxy tells apart.
    static constexpr std::uint32_t kStateRepairing = 1;
    static constexpr std::uint32_t kStateBusy = 6; // from here on a convoy is no longer overloaded
    static constexpr std::uint32_t kStateChasing = 8;
    static constexpr std::uint32_t kStateFleeing = 9;
    static constexpr std::uint32_t kStateBattle = 10;
    static constexpr std::uint32_t kStateExpedition = 11;
    static constexpr std::uint32_t kOrderTradeRoute = 3;
    static constexpr std::uint32_t kOrderGuarding = 5;
    static constexpr std::uint32_t kOrderWatching = 8;
    static constexpr std::uint32_t kOrderExpedition = 9;
    // Sort kinds: name, capacity, ship capacity, cargo mark, each ascending then descending.
    static constexpr std::int32_t kSortKinds = 8;
    // Organise modes and the transfer side.
    static constexpr std::int32_t kOrganiseHarbour = 0;
    static constexpr std::int32_t kOrganiseConvoys = 1;
    static constexpr std::int32_t kOrganiseClosed = 2;
    static constexpr std::int32_t kNoTransferSide = 2;
    // Pending targets other than a town-list index.
    static constexpr std::int32_t kNoTarget = -1;
    static constexpr std::int32_t kPositionTarget = -2;
    static constexpr std::int32_t kPlaceTarget = -3;
    // Dialog kinds.
    static constexpr std::int32_t kSelectedShipHintDialog = 39;
    static constexpr std::int32_t kCancelSiegeDialog = 40;
    static constexpr std::int32_t kCancelBlockadeDialog = 41;
    static constexpr std::int32_t kHideoutMissionDialog = 42;
    static constexpr std::int32_t kAbortRepairDialog = 45;
    static constexpr std::int32_t kConvoyDisbandDialog = 57;
    // User message kinds.
    static constexpr std::uint32_t kMessageOverloaded = 17;
    static constexpr std::uint32_t kMessageCargoAboard = 18;
    static constexpr std::uint32_t kMessageNoRivers = 19;
    static constexpr std::uint32_t kMessageShipJoined = 20;
    static constexpr std::uint32_t kMessageFlagInTown = 27;
    static constexpr std::uint32_t kMessageNoArmedShips = 28;
    static constexpr std::uint32_t kMessageFlagBlockade = 29;
    static constexpr std::uint32_t kMessageArming = 32;
    static constexpr std::uint32_t kMessageWatchInTown = 33;
    static constexpr std::uint32_t kMessageStuck = 35;
    static constexpr std::uint32_t kMessageGuarding = 39;
    static constexpr std::uint32_t kMessageNoHarbour = 45;
    // Town flags and marker bits the orders read.
    static constexpr std::uint32_t kAccessRiver = 0x1;
    static constexpr std::uint32_t kAccessNoHarbour = 0x10;
    static constexpr std::uint16_t kMarkerFrozen = 0x8;
    // Convoy flag word bits.
    static constexpr std::uint16_t kPirateFlag = 0x1;
    static constexpr std::uint16_t kNoRiversFlag = 0x8;
    // Sailors dismissed at a time.
    static constexpr std::uint32_t kDismissedSailors = 4;

    UiProxyConvoy() = default;
    ~UiProxyConvoy();
    UiProxyConvoy(const UiProxyConvoy&) = delete;
    UiProxyConvoy& operator=(const UiProxyConvoy&) = delete;

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }
    // The client's shutdown: the rows, the laid-up ships and the cached ships go; no client.
    void reset();

    // Selection.
    bool hasSelectedConvoy() const;
    // Negative: the selected convoy.
    Database::Convoy* convoyById(std::int32_t id) const;
    Database::Convoy* selectedOwnConvoy() const;
    float conditionFactor(std::int32_t id) const;
    void fillConvoyRow(UiConvoyRow& row, Database::Convoy& convoy) const;
    void fillConvoyRowById(UiConvoyRow& row, std::int32_t id) const;
    std::array<std::uint32_t, Database::kGoodCount> selectedCargo() const;
    void shipRows(std::vector<UiShipRow>& rows, Database::Convoy* convoy, bool force);
    void harbourShipRows(std::vector<UiShipRow>& rows, Database::Town* town) const;
    void fillShipRow(UiShipRow& row, const Database::Ship& ship) const;
    void selectConvoy(Database::Convoy* convoy);
    void selectConvoyById(std::int32_t id);
    std::int32_t selectedConvoyId() const;
    std::int32_t secondConvoyId() const;
    std::int32_t selectedShipId() const;
    bool selectShipById(std::int32_t id);
    std::uint8_t leadShipType(std::int32_t id) const;
    bool canArmShip(std::int32_t shipId) const;
    bool isShipArmed(std::int32_t shipId) const;

    // The fleet list.
    void showFleetList(bool open);
    bool isFleetListOpen() const { return m_fleetListOpen; }
    void setSortKind(std::int32_t kind);
    std::int32_t sortKind() const { return m_sortKind; }
    const std::vector<UiConvoyRow>& fleetRows() const { return m_fleetRows; }
    // The laid-up ship rows in list order, with the town-list index of each row's town.
    struct LaidUpShip {
        UiShipRow row;
        std::int32_t townListIndex = -1;
        std::uint8_t townIndex = 0;
    };
    std::vector<LaidUpShip> laidUpShips() const;
    // Per frame, with the client time in seconds.
    void update(float time);
    float lastUpdate() const { return m_lastTime; }

    // Keeping the open fleet list current (the received actions call them).
    void onConvoyCreated(Database::Convoy* convoy);
    void onConvoyDestroyed(Database::Convoy* convoy);
    void onConvoyChanged(Database::Convoy* convoy);
    void onShipChanged(Database::Ship* ship);
    void removeLaidUpShip(std::uint32_t shipId);
    // The same under the names the received actions use.
    void addConvoyRow(Database::Convoy* convoy) { onConvoyCreated(convoy); }
    void removeConvoyRow(Database::Convoy* convoy) { onConvoyDestroyed(convoy); }
    void refreshConvoyRow(Database::Convoy* convoy) { onConvoyChanged(convoy); }
    void forgetShip(std::uint32_t shipId) { removeLaidUpShip(shipId); }
    void rebuildPendingShips();
    void updatePendingShip(Database::Ship* ship) { onShipChanged(ship); }
    // Whether the laid-up ship list is kept (while the fleet list is open).
    bool keepsPendingShips() const { return m_fleetListOpen; }
    // The town's counter of local presence: the player's convoys in its port (low 15 bits) and
    // bit 15 with his office there.
    void recountTownConvoys(Database::Town* town);
    // Whether the list waits for the reply with its convoys' cargo totals.
    bool waitsForContent() const { return m_waitsForContent; }
    void setWaitsForContent(bool waits) { m_waitsForContent = waits; }

    // The sea map's markers and details.
    void flotsamPositions(std::vector<UiFlotsamPositionInfo>& list) const;
    void seabattlePositions(std::vector<UiSeabattlePositionInfo>& list) const;
    void battleNames(std::int32_t key, UiBattleNames& names) const;
    // The HUD's marker groups gather through these: the records above with their minimap
    // positions, the battles followed by the attacks on the player's cart trains.
    void flotsamPositions(std::vector<UiFlotsamPositionInfo>& list);
    void seaBattlePositions(std::vector<UiSeabattlePositionInfo>& list);
    bool fillCaptainInfo(UiCaptainInfo& info, std::int32_t id) const;
    bool fillSiegeInfo(UiSiegeInfo& info) const;
    bool fillExpeditionInfo(std::int32_t id, UiExpeditionSummary& info) const;
    void expeditionRows(std::vector<UiExpeditionRow>& rows) const;
    bool fillPortEvent(std::int32_t key, UiPortEvent& event) const;
    // The fleet list's trade-route and expedition pages: the player's convoys on automatic trade
    // routes, the route record of one of them (false when it runs none), the player's
    // expeditions that have a convoy and what one of them carried and traded.
    void listTradeRouteEntries(std::vector<UiTradeRouteEntry>& entries) const;
    bool fillRouteRecord(std::int32_t id, UiRouteRecord& record) const;
    void listExpeditions(std::vector<UiExpeditionEntry>& entries) const;
    bool expeditionInfo(std::int32_t id, UiExpeditionInfo& info) const;
    void ownPortEvents(std::vector<UiPortEvent>& events) const;
    std::int32_t hoveredConvoyTooltip(Core::WideString& text) const;
    std::int32_t hoveredShipTooltip(Core::WideString& text) const;

    // Orders for the selected convoy.
    void sendConvoyToTown(std::int32_t town);
    void sendConvoyToPlace(std::int32_t id);
    void sendConvoyToPosition(std::uint16_t x, std::uint16_t y);
    void sendConvoyToRecordPosition(std::int32_t id);
    void sendToPendingTarget();
    bool fishFlotsam(std::int32_t id);
    // Sends the selected convoy to the position of the battle of the id; nothing without one.
    void sendToBattle(std::int32_t id);
    void setPirateFlag(bool on);
    void setWatching(bool on, std::int32_t target);
    void setShipArmed(std::int32_t shipId, bool on);
    void requestSailors(std::uint32_t count);
    void dismissSailors();
    bool renameConvoy(const Core::WideString& name);
    void convoyToSlot(std::uint8_t slot);
    void selectConvoyInSlot(std::uint8_t slot);
    bool canFormConvoy() const;
    void openCreateConvoy();
    void closeCreateConvoy();
    void createConvoy(const Core::WideString& name);
    // The ship organisation window.
    bool canOrganize(const Database::Convoy* convoy) const;
    bool openOrganize();
    void closeOrganize();
    void organiseShipRows(std::vector<UiShipRow>& rows, std::int32_t side);
    void organiseHeader(UiOrganiseHeader& header) const;
    bool transferShip(std::int32_t shipId, std::int32_t side);
    bool transferSelectedShip(Database::Convoy* convoy);
    void answerConvoyDisband();
    void swapCaptains();
    // Asks for a batch of sailors to move from the selected convoy to the second one (toSecond)
    // or back, when both are the local player's. False only without the client's state manager
    // or send queue, when nothing can be asked.
    bool transferSailors(bool toSecond);

    std::int32_t pendingTarget() const { return m_pendingTarget; }
    void setPendingTarget(std::int32_t target) { m_pendingTarget = target; }
    std::uint16_t targetX() const { return m_targetX; }
    std::uint16_t targetY() const { return m_targetY; }
    std::int32_t organiseMode() const { return m_organiseMode; }
    std::int32_t transferSide() const { return m_transferSide; }
    std::uint32_t wantedSailors() const { return m_wantedSailors; }
    void setWantedSailors(std::uint32_t sailors) { m_wantedSailors = sailors; }

private:
    struct LaidUpNode : NGFxGUI::ListNode {
        UiShipRow row;
    };

    Database::Trader* player() const;
    Database::World* world() const;
    Database::Data* recordById(std::int32_t id) const;
    std::int32_t networkId(const Database::Data* record) const;
    std::int32_t townListIndex(const Database::Town* town) const;
    void signal(GuiSignalId id, std::int32_t a, std::int32_t b, std::int32_t c) const;
    void userMessage(std::uint32_t kind, std::uint32_t value) const;
    void openDialog(std::int32_t kind);
    SendActionQueue* sendQueue() const;
    // The view kind of the current main state: 2 town, 3 sea map, 4 sea battle, else 0.
    std::int32_t viewKind() const;
    void sendFleetRequests() const;
    void rebuildFleetRows();
    void clearFleetRows();
    void rebuildLaidUpShips();
    void clearLaidUpShips();
    void sortFleetRows();
    // Whether row a belongs after row b under the sort kind.
    bool after(const UiConvoyRow& a, const UiConvoyRow& b) const;
    void clearSecondConvoy();
    void checkOrganizeParties();
    // The orders' common checks.
    bool stuckMessage(const Database::Convoy& convoy, bool positionOrder) const;
    bool holdsItsTown(const Database::Convoy& convoy) const;
    void sendTo(Database::Convoy& convoy, Database::Hideout* target);
    void setPending(std::int32_t target, std::uint16_t x, std::uint16_t y);

    ClientData* m_client = nullptr;
    std::int32_t m_shownDays = 0;
    std::int32_t m_organiseMode = kOrganiseClosed;
    std::int32_t m_transferSide = kNoTransferSide;
    std::int32_t m_pendingTarget = kNoTarget;
    std::uint16_t m_targetX = 0;
    std::uint16_t m_targetY = 0;
    std::uint32_t m_wantedSailors = 0;
    std::vector<UiConvoyRow> m_fleetRows;
    std::int32_t m_sortKind = 0;
    bool m_orderChanged = false;
    bool m_fleetListOpen = false;
    // Client time (ms) of the last periodic requests.
    float m_requestTime = 0.0f;
    float m_lastTime = 0.0f;
    Core::RefPtr<Database::Convoy> m_cachedConvoy;
    std::vector<Core::RefPtr<Database::Ship>> m_cachedShips;
    std::vector<std::unique_ptr<LaidUpNode>> m_laidUpNodes;
    NGFxGUI::ListNode* m_laidUpList = nullptr;
    bool m_waitsForContent = false;
};

} // namespace Client
