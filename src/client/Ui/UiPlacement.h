#pragma once
// The placement of a building that follows the mouse in the town view while the construction
// menu places it: the candidate footprint under the cursor, snapped to a free lot, to a building
// of the same kind, to a street or (towers) onto the town wall, with the result code, the road
// link and the neighbour links that the build request carries. Client-side preview only: the
// server checks the request again when it builds.

#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Vector2.h"
#include "shared/Roads/RoadPath.h"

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

// What the placement reads from the construction proxy at every update. The proxy owns these
// values; the placement changes `type` and `level` for towers and `rotation` while it turns.
struct UiPlacementInput {
    static constexpr std::uint32_t kNoType = 50;
    static constexpr std::uint32_t kNoGood = Database::kNoGood;

    const Database::Town* town = nullptr;     // the current town; none: the update does nothing
    const Database::Trader* player = nullptr; // whose buildings a row building may join
    const Shared::DataMgr* rules = nullptr;   // the rule tables; none: the update does nothing
    std::uint32_t type = kNoType;             // the building type being placed
    std::uint8_t level = 0;
    std::uint32_t towerType = kNoType;        // 42 or 44 while placing a tower, else 50
    std::uint32_t productionGood = kNoGood;   // below 20: a row production building
    float rotation = 0.0f;                    // the free footprint's heading, radians
    Database::Vector2 cursor;                 // the cursor's point on the town map
};

class UiPlacement {
public:
    // Placement result codes; the other codes of the placement checks pass through unchanged.
    static constexpr std::int32_t kValid = 0;
    static constexpr std::int32_t kOutside = 5;     // off the town map, or a tower without clearance
    static constexpr std::int32_t kImpossible = 6;  // blocked, overlapping or no snap found
    static constexpr std::uint8_t kNone = 255;      // no flip, no target side
    static constexpr float kNoDistance = 3.4028235e38f;
    // How far an attached building may turn, and a row building slide, about its neighbour.
    static constexpr float kSlideLimit = 1.5676548f;
    static constexpr float kRowSlideLimit = 0.7f;

    // One of the three sides at which the footprint meets a neighbour (slot i: its side i).
    struct NeighbourSlot {
        Database::Building* building = nullptr; // what the build request links
        std::uint8_t side = 0; // the neighbour's side that faces the slot
        std::uint8_t rowLength = 0;
        float distance = kNoDistance;
    };

    UiPlacement();
    ~UiPlacement();
    UiPlacement(const UiPlacement&) = delete;
    UiPlacement& operator=(const UiPlacement&) = delete;

    // The inputs the proxy keeps current before each update.
    UiPlacementInput& input() { return m_input; }
    const UiPlacementInput& input() const { return m_input; }

    // The cursor's town-map point: the current view's ground pick of the mouse position the UI
    // proxy aggregate keeps, through the view's point transform (x and z of the result). False,
    // the point untouched, without a view or when the pick misses the ground.
    static bool cursorOnMap(ClientData& client, Database::Vector2& point);

    // Recomputes the footprint, the result, the road link and the neighbour links for the cursor.
    void updatePlacement();
    // The rotation keys and the mouse wheel: turns the free footprint, or slides an attached one
    // along its neighbour's side.
    void rotate(float delta);
    // Releases the snap target: no target side, no flip, not on a lot.
    void resetSnap();
    // Back to nothing placed: the snap released, result 6, road link, neighbour slots and the
    // nearby buildings cleared, slide 0.
    void clear();

    // What the build request sends and the HUD shows.
    const Database::CollisionBox& footprint() const { return m_footprint; }
    Database::Vector2 position() const { return m_footprint.corner(0).point; } // c0
    float heading() const { return m_footprint.heading(); }
    std::int32_t result() const { return m_result; }
    const Shared::RoadPath& roadLink() const { return m_roadLink; }
    bool roadNeeded() const { return m_roadNeeded != 0; }
    const std::array<NeighbourSlot, 3>& neighbours() const { return m_slots; }

    // The snapping state.
    const Database::CollisionBox& lastGoodFootprint() const { return m_lastGood; }
    const Database::Building* snapTarget() const { return m_snapTarget.get(); }
    std::uint8_t flip() const { return m_flip; }
    std::uint8_t targetSide() const { return m_targetSide; }
    bool onLot() const { return m_onLot != 0; }
    float slide() const { return m_slide; }
    float slideLimit() const { return m_slideLimit; }
    const std::vector<Core::RefPtr<Database::Building>>& nearby() const { return m_nearby; }

private:
    struct Context;

    bool isRow() const { return m_input.productionGood < UiPlacementInput::kNoGood; }

    // The steps of an update. Each attempt reads the box it starts from, leaves the box it found
    // in `out` and sets the result; what a failed attempt left behind is forgotten before the next.
    void forgetAttempt();
    void placeOrdinary(const Context& context, bool row);
    void placeSquare(const Context& context);
    void placeTower(const Context& context);
    void gatherNearby(const Context& context, float margin);
    bool isPlotClear(const Context& context, const Database::CollisionBox& box);
    bool snapToLot(const Context& context, Database::CollisionBox& out);
    bool snapToStreet(const Context& context, const Database::CollisionBox& from, Database::CollisionBox& out,
                      bool row);
    bool streetBoxFits(const Context& context, const Database::CollisionBox& box, bool row);
    bool snapToNeighbour(const Context& context, const Database::CollisionBox& from, Database::CollisionBox& out);
    bool snapToRowNeighbour(const Context& context, const Database::CollisionBox& from, Database::CollisionBox& out);
    bool attachSquare(const Context& context, const Database::CollisionBox& from, Database::CollisionBox& out);
    bool validateFree(const Context& context, Database::CollisionBox& out, bool row, bool withRoad);
    bool validateTower(const Context& context, Database::CollisionBox& out);
    bool snapTowerToWall(const Context& context, std::uint32_t wallType, Database::CollisionBox& out);
    bool plotRoadLink(const Context& context, const Database::CollisionBox& box);

    void findNeighbours(const Database::CollisionBox& box, bool row);
    bool neighboursOk(const Context& context, bool row) const;
    bool isSameKind(const Context& context, const Database::Building& building) const;
    Database::Building* findSnapTarget(const Context& context, const Database::CollisionBox& from,
                                       std::uint8_t& side) const;
    bool attachOnSide(const Context& context, const Database::Building& target, std::uint8_t side,
                      Database::CollisionBox& out);
    bool attachToSide(const Context& context, Database::Building& target, std::uint8_t side, std::uint8_t flip,
                      Database::CollisionBox& out);
    bool slideOnSide(const Context& context, Database::Building& target, std::uint8_t side, std::uint8_t flip,
                     const Database::CollisionBox& box, Database::CollisionBox& out);
    bool slideOnSideRow(const Context& context, Database::Building& target, std::uint8_t side, std::uint8_t flip,
                        Database::CollisionBox box, Database::CollisionBox& out);
    bool sideRoadLink(const Database::Building& target, std::uint8_t side, std::uint8_t flip,
                      const Database::CollisionBox& box);
    void holdTarget(Database::Building& target, std::uint8_t side, std::uint8_t flip);
    void afterTargetChange(const Database::Building* before);

    UiPlacementInput m_input;

    // The placement state, in the order the construction proxy keeps it.
    Database::CollisionBox m_footprint;
    Database::CollisionBox m_lastGood;
    bool m_hasLastGood = false;
    Core::RefPtr<Database::Building> m_snapTarget;
    std::uint8_t m_flip = kNone;
    std::uint8_t m_targetSide = kNone;
    std::uint8_t m_onLot = 0;
    float m_slide = 0.0f;
    float m_slideLimit = kRowSlideLimit;
    Shared::RoadPath m_roadLink;
    std::uint8_t m_roadNeeded = 0;
    std::array<NeighbourSlot, 3> m_slots{};
    std::vector<Core::RefPtr<Database::Building>> m_nearby;
    Database::CollisionBox m_gathered; // the area the nearby buildings were gathered from
    std::int32_t m_result = kImpossible;
};

} // namespace Client
