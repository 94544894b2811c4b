#pragma once
#include "database/Geometry/Vector2.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class Building;
class Town;
class TownMap;
class TownMapContents;
} // namespace Database

// Paths of units through a town: along its roads between buildings and rings, around the
// buildings' boxes where a path leaves the roads, and the room the buildings leave on both
// sides of a path. Nothing here changes the town map; all working storage lives for the call.
namespace Shared::DbAccessRoads {

using Database::Vector2;

// Which segment types a road search may use, indexed by type.
using RoadTypeSet = std::array<std::uint8_t, 24>;

extern const RoadTypeSet kMarketSet;
extern const RoadTypeSet kInnerSet;
extern const RoadTypeSet kConnectableSet;
extern const RoadTypeSet kBattleSet;
extern const RoadTypeSet kOuterSet;

// Appends the road points from edge a of road A to edge b of road B.
bool findPath(std::vector<Vector2>& points, const Database::TownMap& roads, std::uint16_t roadA, std::uint16_t edgeA,
              std::uint16_t roadB, std::uint16_t edgeB, const RoadTypeSet& types);
// From the first building's front to the second's, along the roads.
bool pathBetweenBuildings(std::vector<Vector2>& points, const Database::Building& from, const Database::Building& to,
                          const RoadTypeSet& types);
// To the outer ring of level n mod 3 (n < 3), or from it to the building (n >= 3).
bool pathToOuterRing(std::vector<Vector2>& points, const Database::Building& building, std::uint8_t n);
// A cart's way from the point at `along` (0..1) on the building's front to the main ring of level
// n mod 3 and round it, or back (n > 2); empty when there is none.
void cartPathToMainRing(const Database::Building& building, std::uint8_t n, std::vector<Vector2>& points, float along);
// From the market ring to the building's front.
bool pathToMarketRing(std::vector<Vector2>& points, const Database::Building& building);
// Along the pieces of one ring group from point i of road A to point j of road B.
bool ringPath(std::vector<Vector2>& points, const Database::TownMap& roads, std::uint16_t roadA, std::uint16_t i,
              std::uint16_t roadB, std::uint16_t j);
// The road within 4 of the point and its nearest edge.
bool nearestRoadPosition(std::uint16_t& road, std::uint16_t& edge, const Database::TownMap& roads, Vector2 point);
// Inside the building's box widened by 8.05 at its front.
bool frontZoneContains(const Database::Building& building, Vector2 point);
// Moves the path's start the distance along it, dropping the points passed.
void advanceAlongPath(float distance, std::vector<Vector2>& path);

// The walks of the town view and town life, on top of the searches above.

// Exits and gates of a town: 0 to 2 lead out, 3 to 5 lead the same way back in.
constexpr std::uint8_t kTownExits = 3;

// From the house's front to the nearest market street: pathToMarketRing the other way round.
bool pathToMarket(std::vector<Vector2>& points, const Database::Building& house);
// Between the house and town gate 0 to 2 (pathToOuterRing); gate + 3 from the gate to the house.
// False for any other gate number.
bool pathHouseGate(std::vector<Vector2>& points, const Database::Building& house, std::uint8_t gate);
// From a to b along the walkers' roads (kBattleSet: types 2 to 6, 12, 15 to 17), each point
// joining the road of those types nearest to it.
bool pathBetweenPoints(std::vector<Vector2>& points, const Database::TownMap& roads, Vector2 a, Vector2 b);
// A cart train's street path (cartPathToMainRing) from the point at `offset` (0..1) along the
// building's front to town exit `node` (0 to 2), or from exit node - 3 back to it (3 to 5).
// Empty and false when there is none, and for any other node.
bool pathBuildingExit(const Database::Building& building, std::uint8_t node, std::vector<Vector2>& points,
                      float offset);
// One of the town map's buildings of the type: entry random mod count, counted from the last.
Database::Building* randomBuildingOfType(const Database::Town& town, std::uint8_t type, std::uint32_t random);
// The same among the houses (trader housing) of level 1 to 3.
Database::Building* randomPoorHouse(const Database::Town& town, std::uint32_t random);

// A route from s to e around the building boxes.
bool findObstacleRoute(const Database::TownMapContents& map, Vector2 s, Vector2 e, std::vector<Vector2>& points);
// The same, refused when s-e crosses the sea.
bool findAreaRoute(const Database::TownMapContents& map, Vector2 s, Vector2 e, std::vector<Vector2>& points);

// The room on one side of a path edge: from `position` on it is `room`; before the first
// breakpoint it is the corridor's width.
struct CorridorBreakpoint {
    float room = 0.0f;
    float position = 0.0f;
    bool operator==(const CorridorBreakpoint&) const = default;
};
using CorridorSide = std::vector<CorridorBreakpoint>;

struct CorridorEntry {
    Vector2 start;
    Vector2 direction; // unit
    float length = 0.0f;
    CorridorSide left;
    CorridorSide right;
};

struct Corridor {
    float width = 0.0f;
    std::vector<CorridorEntry> entries; // one per path edge
};

// Narrows the side to `room` from start to end, keeping any narrower room already there.
void addCorridorInterval(CorridorSide& side, float width, float start, float end, float room);
void buildCorridor(const Database::TownMapContents& map, const std::vector<Vector2>& path, Corridor& corridor);
// The path at the lateral offset (right of the path when positive), scaled by the room.
void corridorPath(std::vector<Vector2>& points, float offset, const Corridor& corridor);

} // namespace Shared::DbAccessRoads
