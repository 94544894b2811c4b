#pragma once
// The construction proxy: what stands behind the construction menu (window 8), the construction
// HUD (window 9) and the town view while the player places a building or plans the town wall.
// It lists what the player may build in the current town and at what cost, starts and confirms
// the placement of a chosen type (the placement itself is UiPlacement's), builds buildings that
// stand on fixed sites at once, asks before upgrading the town's church, shipyard or school, and
// holds the wall plan: five end points that slide outward along fixed guides, with the four wall
// roads between them. Nothing changes in the town until the server's actions come back.
// Main thread only.

#include "client/Ui/UiPlacement.h"
#include "core/RefPtr.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Vector2.h"
#include "shared/Roads/WallPlanning.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class Building;
class Town;
class Trader;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Client {

class ClientData;

// What the menu and the HUD show for one building type.
struct UiBuildCost {
    struct Material {
        std::int32_t good = 0;
        std::int32_t amount = 0;
        bool operator==(const Material&) const = default;
    };

    std::vector<Material> materials; // at most four
    std::int32_t materialsCost = 0;  // total less the money cost
    std::int32_t moneyCost = 0;
    std::int32_t total = 0;
    std::uint8_t level = 0; // the upgrade level the offer leads from
    bool affordable = false;
    bool upgrade = false;
};

// One button of a menu page; type 50 is an empty cell.
struct UiBuildMenuEntry {
    std::int32_t type = 50;
    bool enabled = false;
    bool existing = false; // the town has this church, shipyard or school: the button upgrades it
    bool operator==(const UiBuildMenuEntry&) const = default;
};

// The permission line of a menu page.
struct UiBuildPermission {
    std::int32_t code = 0;
    float reputation = 0.0f;  // page 2 only
    std::int32_t townSize = 7; // page 2 only
    std::int32_t six = 6;
    bool restricted = false;
};

// The town wall as planned: five end points (handles) on their guides and the wall roads between.
struct UiWallPlanner {
    static constexpr std::size_t kHandles = Shared::DbAccessRoads::kWallGates;
    static constexpr std::size_t kRoads = Shared::DbAccessRoads::kWallParts;
    static constexpr std::uint8_t kNoHandle = 255;
    // Handle states.
    static constexpr std::int32_t kAtStart = 0; // the wall does not move there
    static constexpr std::int32_t kPlanned = 1;
    static constexpr std::int32_t kFixed = 2; // the wall already reaches the guide's end

    struct PointWithNormal {
        Database::Vector2 point;
        Database::Vector2 normal;
    };
    // The positions a handle snaps to, in this order.
    enum Position : std::size_t { AfterStart = 0, BeforeEnd = 1, Start = 2, End = 3 };

    std::uint8_t selectedHandle = kNoHandle;
    std::vector<Database::Vector2> handlePoints = std::vector<Database::Vector2>(kHandles); // what is sent
    std::array<Database::CollisionBox, kHandles> handleBoxes{};
    std::array<std::array<PointWithNormal, 4>, kHandles> handlePositions{};
    std::array<bool, kHandles> handleFree{};
    Shared::DbAccessRoads::WallSplines wallRoads; // wall road j joins handles j and j + 1
    std::array<std::vector<Database::Vector2>, kRoads> wallRoadEdges; // left edges
    std::array<bool, kRoads> wallRoadFree{};
    std::array<bool, kRoads> wallRoadUsed{};
    std::vector<Shared::DbAccessRoads::GateTrack> guides;
    std::array<std::vector<float>, kHandles> guidePieceLengths;
    std::array<bool, kHandles> guideLong{true, true, true, true, true};
    std::array<std::int32_t, kHandles> handleStates{kFixed, kFixed, kFixed, kFixed, kFixed};
};

class UiProxyConstruction {
public:
    // What the town view's building cursor and previews read, refreshed whenever the mode changes
    // and at every `update()` while placing: the mode, the type being placed, the footprint's
    // pose (town-map x and y as x and z, the heading as angle), the placement result as mode,
    // whether the footprint is attached to a neighbour as snap, whether it may be built there,
    // and the planned street to the road net.
    struct Placement {
        bool active = false; // placing or planning the wall
        bool hasBuildingType = false;
        std::int32_t buildingType = 50;
        float x = 0.0f;
        float z = 0.0f;
        float angle = 0.0f;
        std::int32_t mode = 6;
        std::int32_t snap = 0;
        bool valid = false;
        bool wallPlanning = false;
        std::vector<Database::Vector2> streetPoints;
    };
    // The cursor shows the type's other model while the mode is below this and the snap is set.
    static constexpr std::int32_t kAlternateModeLimit = 20;

    static constexpr std::uint32_t kMenuWindow = 8;
    static constexpr std::uint32_t kHudWindow = 9;
    static constexpr std::int32_t kNoType = 50;
    // Menu pages.
    static constexpr std::int32_t kBusinessPage = 0;
    static constexpr std::int32_t kSquaresPage = 1;
    static constexpr std::int32_t kTownPage = 2;
    // Dialog kinds.
    static constexpr std::int32_t kUpgradeDialog = 22;
    static constexpr std::int32_t kWallCreatedDialog = 23;
    static constexpr std::int32_t kWallImpossibleDialog = 24;
    // Build statuses the HUD shows; kBuildable lets the building go.
    static constexpr std::int32_t kBuildable = -1;
    static constexpr std::int32_t kTooExpensive = 0;
    // The rotation keys turn the footprint by this many radians a second.
    static constexpr float kRotationRate = 2.1991148f;
    // How far along its guide a handle snaps: after the start, before the end, and the ends' reach.
    static constexpr float kSnapAfterStart = 25.0f;
    static constexpr float kSnapBeforeEnd = 30.0f;
    static constexpr float kEndReach = 10.0f;
    static constexpr float kLongGuide = 55.0f;
    static constexpr float kWallStartDistance = 25.0f;

    static constexpr const char* kBuildSound = "vl/town/buildings/build";
    static constexpr const char* kSelectSound = "vl/gui/menu/buttonPress";
    static constexpr const char* kConfirmSound = "vl/gui/window/open";

    void setClient(ClientData* client) { m_client = client; }

    // The menu.
    void setOpen(bool open);
    bool isOpen() const { return m_menuOpen; }
    std::int32_t page() const { return m_page; }
    void setPage(std::int32_t page) { m_page = page; }
    UiBuildPermission buildPermission() const;
    UiBuildCost buildCost(std::int32_t type) const;
    std::vector<UiBuildMenuEntry> menuEntries() const;
    void selectType(std::int32_t type);
    void startBuild();
    bool build();
    bool askUpgrade();
    void upgradeAnswer(bool confirmed);
    // Back to nothing selected (every opening and closing of the menu).
    void resetState();

    // The HUD and the town view.
    bool canBuildHere();
    void cancelPlacement();
    void onTownClick(bool primary);
    void finishMode();
    void update(float time);
    float lastUpdate() const { return m_lastTime; }
    // The client's shutdown.
    void reset();

    // The placement (UiPlacement does the work; the proxy keeps its inputs current).
    void updatePlacement();
    // The town view's cursor, every frame while placing: the placement for the current mouse
    // position and whether it may be built there, then the view's copy.
    void update();
    const Placement& placement() const { return m_view; }
    // The view's copy as the town view's tests set it.
    Placement& placement() { return m_view; }
    bool isValid() const { return m_view.valid; }
    void rotate(float delta);
    void resetSnap();

    // Wall planning.
    void startWallPlanning();
    void selectHandle(std::uint8_t handle);
    void confirmHandle();
    // The selected handle follows the cursor on its guide.
    void updateHandle();
    // The same for a cursor at the town-map point.
    void updateHandleAt(Database::Vector2 cursor);
    Database::CollisionBox handlePreview(std::uint8_t handle);
    void finishWall();
    void buildWall();
    void cancelWallPlanning();
    bool wallAffordable() const;
    std::int32_t wallPieceCount() const;
    void resetPlanner();
    // The guides' piece lengths and the positions their handles snap to; false without five
    // guides of at least one point each.
    bool computeGuides();

    bool placing() const { return m_placing; }
    bool wallPlanning() const { return m_wallPlanning; }
    void setRotateLeft(bool held) { m_rotateLeft = held; }
    void setRotateRight(bool held) { m_rotateRight = held; }
    std::uint8_t level() const { return m_placement.input().level; }
    std::int32_t type() const { return static_cast<std::int32_t>(m_placement.input().type); }
    std::int32_t towerType() const { return static_cast<std::int32_t>(m_placement.input().towerType); }
    std::int32_t productionGood() const { return static_cast<std::int32_t>(m_placement.input().productionGood); }
    float rotation() const { return m_placement.input().rotation; }
    std::int32_t placementResult() const { return m_placement.result(); }
    std::int32_t buildStatus() const { return m_buildStatus; }
    const Database::Building* upgradeBuilding() const { return m_upgradeBuilding.get(); }
    std::int32_t upgradeCost() const { return m_upgradeCost; }
    const UiPlacement& placer() const { return m_placement; }
    UiPlacement& placer() { return m_placement; }
    const UiWallPlanner& wallPlanner() const { return m_planner; }
    // The planner's state as the town view's previews and the tests set it.
    UiWallPlanner& wallPlanner() { return m_planner; }

private:
    Database::Town* town() const;
    Database::Trader* player() const;
    const Shared::DataMgr* rules() const;
    void signal(std::uint32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const;
    void openDialog(std::int32_t kind) const;
    // The modes of the HUD: from the menu to window 9 and back.
    void enterHud(bool wasOn);
    void leaveHud(bool wasOn);

    bool validatePlan(const Database::Town& town);
    bool checkWallRoad(const Database::Town& town, std::size_t road);
    void layHandle(const Database::Town& town, std::size_t handle, Database::Vector2 point, Database::Vector2 normal);
    void refreshRoadUse();
    void refreshView();

    ClientData* m_client = nullptr;
    bool m_menuOpen = false;
    std::int32_t m_page = kBusinessPage;
    float m_lastTime = 0.0f;
    bool m_placing = false;
    bool m_wallPlanning = false;
    bool m_rotateLeft = false;
    bool m_rotateRight = false;
    std::int32_t m_buildStatus = kTooExpensive;
    Core::RefPtr<Database::Building> m_upgradeBuilding;
    std::int32_t m_upgradeCost = 0;
    // Type, level, tower type, production good and rotation live in the placement's inputs.
    UiPlacement m_placement;
    UiWallPlanner m_planner;
    Placement m_view;
};

} // namespace Client
