#pragma once
// The sea battle's proxy: which battle dialog the player sees when a battle of his begins, the
// battle's state changes that take the client into the battle state and out again, the ship the
// player commands, the sea-battle HUD's orders as requests, and what the HUD and its minimap
// show (ship panels, the battle area, the ships' map points, the two sides). After the battle it
// fills the result screen and keeps the goods transfer of a won boarding in two local copies of
// the cargos, which reach the server only when the player commits them. Ships are named by
// their network ids. Main thread only.

#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/GameNumbers.h"
#include "database/Trade/GoodsContainer.h"
#include "render/Camera.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class Convoy;
class Data;
class Trader;
} // namespace Database

namespace Client {

class ClientData;
class Observation;
class View;

// What the HUD shows of one ship of the battle.
struct UiSeaBattleShipPanel {
    std::int32_t id = -1;
    std::uint8_t own = 0;
    std::uint8_t sunk = 0;
    std::uint8_t ammunition = 0;
    std::uint8_t shipType = 0;
    std::uint8_t upgradeLevel = 0;
    float sails = 0.0f;  // quarters set, 0..1
    std::uint8_t cannons = 0;
    std::uint32_t crew = 0; // whole sailors
    float hullRatio = 0.0f; // 0.01..1, 0 without hit points
    float sailRatio = 0.0f;
    float crewRatio = 0.0f;
    float speed = 0.0f; // knots
    float topSpeed = 0.0f;
    std::int32_t tactic = static_cast<std::int32_t>(Database::SeaBattleShip::kDefaultTactic);
    std::uint8_t hovered = 0;
};

// One side of a battle, or of the goods transfer (there the two counts are the planned hold's
// load and capacity).
struct UiSeaBattleSide {
    static constexpr std::int32_t kNoKind = 4;

    Core::WideString name;
    std::uint32_t aliveShips = 0;
    std::uint32_t otherShips = 0;
    std::uint32_t cannons = 0;
    std::uint32_t crew = 0; // whole sailors
    std::int32_t kind = kNoKind; // 0 town, 1 merchant or player, 2 pirate, 3 none
    std::uint8_t kindByte = 0;   // the home town's index, or the player's colour
};

// What the result screen shows.
struct UiSeaBattleResult {
    static constexpr std::int32_t kWonOrLostByFlag = 6;

    Core::WideString opponentName;
    std::int32_t kind = UiSeaBattleSide::kNoKind;
    std::uint8_t kindByte = 0;
    std::uint8_t won = 0;
    std::uint8_t mayPlunder = 0;
    std::uint8_t raiderOpponent = 0; // a town's raider convoy
    std::vector<std::int32_t> lootGoods;
    std::vector<std::int32_t> lootAmounts;
    // 0 white flag, 1 the player surrendered, 2 aborted, 3 lost, 4 and 5 won, 6 by the won flag.
    std::int32_t resultType = kWonOrLostByFlag;
    std::int32_t ownWithoutHitPoints = 0;
    std::int32_t ownAlive = 0;
    std::int32_t ownOther = 0;
    std::int32_t otherNotAlive = 0;
    std::int32_t otherAlive = 0;
    std::int32_t capturedShips = 0;
};

class UiProxySeaBattle {
public:
    // The battle windows of the window table; kNoWindow is none.
    static constexpr std::uint32_t kAttackWindow = 51;
    static constexpr std::uint32_t kDefendWindow = 52;
    static constexpr std::uint32_t kEscapeWindow = 53;
    static constexpr std::uint32_t kResultWindow = 55;
    static constexpr std::uint32_t kTransferWindow = 56;
    static constexpr std::uint32_t kLastWindow = 67;
    static constexpr std::uint32_t kNoWindow = 68;
    // The dialog kinds the proxy opens.
    static constexpr std::int32_t kAttackImpossibleDialog = 15;
    static constexpr std::int32_t kAbortDialog = 17;
    static constexpr std::int32_t kHelpDialog = 19;
    // The battle's course as the client follows it (the battle record's outcome value).
    static constexpr std::uint32_t kEscaped = 2;
    static constexpr std::uint32_t kEscapeFailed = 3;
    static constexpr std::uint32_t kFoughtByHand = Database::SeaBattle::kRealTimeRunning;
    static constexpr std::uint32_t kAutomatic = Database::SeaBattle::kAutomatic;
    static constexpr std::uint32_t kEndedWithResult = Database::SeaBattle::kPlayerWon;
    static constexpr std::uint32_t kEndedOtherwise = Database::SeaBattle::kPlayerLost;
    // The battle-state requests: an escape, the manual and the automatic battle, the end.
    static constexpr std::int32_t kRequestEscape = 1;
    static constexpr std::int32_t kRequestManual = 4;
    static constexpr std::int32_t kRequestAutomatic = 5;
    static constexpr std::int32_t kRequestEnd = 8;
    // Convoy kinds (the convoy's order) the battle dialogs tell apart.
    static constexpr std::uint32_t kGuardConvoy = 5;
    static constexpr std::uint32_t kRaiderConvoy = 6;
    // User messages of an escape.
    static constexpr std::uint32_t kEscapeMessage = 30;
    static constexpr std::uint32_t kEscapeFailedMessage = 31;
    static constexpr std::uint8_t kNoRow = 255;
    static constexpr std::int32_t kGoodCount = static_cast<std::int32_t>(Database::kGoodCount);
    // The minimap's battle area is at least this wide and has this aspect (width over height).
    static constexpr float kMinAreaWidth = 500.0f;
    static constexpr float kAreaAspect = 1.3369565f;
    static constexpr float kNoBattleExtent = 100.0f;

    // A ship's minimap position, 0..1 across the battle area (y grows downwards).
    struct MapPoint {
        std::int32_t id = -1;
        float x = 0.0f;
        float y = 0.0f;
    };
    struct Area {
        float minX = -kNoBattleExtent;
        float minY = -kNoBattleExtent;
        float maxX = kNoBattleExtent;
        float maxY = kNoBattleExtent;
    };
    // What the view last said of a ship: where it shows on the screen and its heading there.
    struct CameraEntry {
        Core::RefPtr<Database::SeaBattleShip> ship;
        Render::Vector4 point;
        float headingDegrees = 0.0f;
    };
    // The selected row of the goods transfer as the local copies hold it.
    struct TransferRow {
        std::int32_t good = 0;
        std::int32_t playerAmount = 0;
        std::int32_t playerPrice = 0;
        std::int32_t otherAmount = 0;
        std::int32_t otherPrice = 0;
    };

    UiProxySeaBattle();
    ~UiProxySeaBattle();
    UiProxySeaBattle(const UiProxySeaBattle&) = delete;
    UiProxySeaBattle& operator=(const UiProxySeaBattle&) = delete;

    // Takes the client (none at the client's shutdown) with the start values: no window, no
    // hovered ship, no saved state, no ships held.
    void connect(ClientData* client);
    ClientData* client() const { return m_client; }

    // A battle of the player's began while he watched none: the battle dialog he decides in.
    void startBattle(Database::SeaBattle* battle);
    // The observed battle's course changed.
    void onBattleState();
    // Back from the battle: its windows and ships go, and the saved client state is requested.
    void leaveBattle();
    // The way back to the sea map of a joined network client, which leaves its windows open.
    void leaveBattleView();
    void openWindow(std::uint32_t window);
    void closeWindow();

    // The battle dialogs' choices.
    void sendState();
    void sendManual();
    void sendAutomatic();
    void sendEscapeFailed();
    void sendGiveUp();
    void askAbort();
    void sendAbort(bool confirmed);
    void showHelp();

    // The HUD's orders.
    void sendSails(std::int32_t shipId);
    void sendSailsDown(std::int32_t shipId);
    void targetShip(Database::SeaBattleShip* ship);
    void moveShipTo(const Database::Vector4& position);
    void fireBroadside();
    void selectShip(std::int32_t shipId);
    // The server confirmed the player's choice of ship.
    void onShipSelected(Database::SeaBattleShip* ship);
    void setAimMode(bool on);
    bool aimMode() const { return m_aimMode; }
    // Where the player aims while he drags a target, on the battle's minimap.
    void setAimPoint(const Render::Vector4& point) { m_aimPoint = point; }
    const Render::Vector4& aimPoint() const { return m_aimPoint; }
    // Locks the battle camera on the player's active ship, or releases it.
    void setCameraLock(bool locked);
    bool cameraLocked() const { return m_cameraLocked; }
    void setAmmo(std::int32_t shipId, std::uint8_t ammunition);
    void setTactic(std::int32_t shipId, std::int32_t tactic);
    void hoverShip(Database::SeaBattleShip* ship);
    std::int32_t hoveredShip() const { return m_hoveredShip; }

    // What the HUD reads.
    std::vector<std::int32_t> battleShipIds() const;
    std::int32_t selectedShipId() const;
    bool isShipSunk(std::int32_t shipId) const;
    float shipReload(std::int32_t shipId, std::uint32_t side) const;
    bool shipPanel(std::int32_t shipId, UiSeaBattleShipPanel& panel) const;
    bool fillBattleSides(UiSeaBattleSide& playerSide, UiSeaBattleSide& otherSide) const;

    // The minimap: the area around the ships still sailing, their map points, and the
    // conversions between the map and the battle's ground.
    void updateArea();
    const Area& area() const { return m_area; }
    const std::vector<MapPoint>& mapPoints() const { return m_mapPoints; }
    void mapToWorld(float u, float v);
    Render::Vector4 worldToMap(const Render::Vector4& world) const;

    // The view's screen positions of the ships, one entry per ship.
    void rememberCamera(Database::SeaBattleShip* ship, const Render::Vector4& point, float headingDegrees);
    // Zeros for a ship without an entry.
    CameraEntry recallCamera(std::int32_t shipId) const;
    const std::vector<CameraEntry>& cameraMemory() const { return m_cameraMemory; }

    // Every frame: the enemies the selected ship's two broadsides can reach.
    void updateSectors();
    std::array<Core::RefPtr<Database::SeaBattleShip>, 2>& broadsideSectors() { return m_sectors; }
    // The player's active ship.
    Database::SeaBattleShip* currentShip() const { return m_currentShip.get(); }

    std::int32_t savedState() const { return m_savedState; }
    std::uint32_t battleWindow() const { return m_battleWindow; }

    // The result screen and the goods transfer.
    UiSeaBattleResult resultInfo() const;
    void resultStep();
    UiSeaBattleSide transferSide(bool playerSide) const;
    void setTransferSteps();
    void moveRow();
    void commitTransfer();
    const std::vector<std::int32_t>& transferGoods() const { return m_goods; }
    std::uint8_t selectedRow() const { return m_selectedRow; }
    void setSelectedRow(std::uint8_t row) { m_selectedRow = row; }
    // Positive moves goods to the player, negative to the other side.
    std::int32_t transferSteps() const { return m_steps; }
    void setStepsOfRow(std::int32_t steps) { m_steps = steps; }
    std::int32_t transferAmount() const { return m_amount; }
    bool towardsPlayer() const { return m_direction != 0; }
    const TransferRow& transferRow() const { return m_row; }
    const Database::GoodsContainer& playerGoods() const { return *m_playerGoods; }
    const Database::GoodsContainer& otherGoods() const { return *m_otherGoods; }

private:
    Database::Trader* player() const;
    Database::SeaBattle* battle() const;
    Observation* observation() const;
    std::uint8_t localSlot() const;
    std::int32_t networkId(const Database::Data* record) const;
    Database::SeaBattleShip* findShip(std::int32_t shipId) const;
    // The sea-battle view while it is the current view.
    View* battleView() const;
    void sendBattleState(std::int32_t state, bool flag) const;
    void setDialogPause(bool pause) const;
    void openDialog(std::int32_t kind) const;
    void signal(std::uint32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const;
    // The kind of a side and its byte.
    static void sideKind(const Database::Convoy* convoy, std::int32_t& kind, std::uint8_t& kindByte);
    void fillSide(const Database::Convoy* convoy, UiSeaBattleSide& side) const;
    // The player's convoy and the other one of the battle; both none unless both exist.
    bool transferConvoys(Database::Convoy*& own, Database::Convoy*& other) const;
    void releaseShips();

    ClientData* m_client = nullptr;
    std::int32_t m_savedState = -1;
    std::uint32_t m_battleWindow = kNoWindow;
    bool m_aimMode = false;
    bool m_cameraLocked = false;
    Render::Vector4 m_aimPoint{};
    std::int32_t m_hoveredShip = -1;
    std::vector<MapPoint> m_mapPoints;
    Area m_area;
    std::vector<CameraEntry> m_cameraMemory;
    // The goods transfer.
    std::uint8_t m_selectedRow = kNoRow;
    TransferRow m_row;
    std::int32_t m_amount = 0;
    std::int32_t m_steps = 0;
    std::uint8_t m_direction = 0;
    std::vector<std::int32_t> m_goods;
    Core::RefPtr<Database::GoodsContainer> m_playerGoods;
    Core::RefPtr<Database::GoodsContainer> m_otherGoods;
    std::array<Core::RefPtr<Database::SeaBattleShip>, 2> m_sectors;
    Core::RefPtr<Database::SeaBattleShip> m_currentShip;
};

} // namespace Client
