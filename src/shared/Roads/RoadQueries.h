#pragma once
#include "database/Geometry/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Database {
class Building;
class CollisionBox;
class RoadSegment;
class Town;
class TownMap;
class TownMapContents;
} // namespace Database

namespace Shared::DbAccessRoads {

using Database::Vector2;

// The vertex of a road of the class (street with the flag) nearest to the point; ties go to
// the higher road id and the lower vertex. Both kNone without such a road.
void nearestRoadVertex(const Database::TownMapContents& map, Vector2 point, std::uint16_t& road, std::uint16_t& vertex,
                       bool street);
// The dead end of type 6 (flag) or 5 whose last point lies nearest within the radius.
void nearestDeadEnd(const Database::TownMap& roads, Vector2 point, float radius, std::uint16_t& road, bool street);
// The nearest point of the polyline, its edge, the unclamped parameter on it and the edge's
// unit normal; true with acceptEnds, otherwise when the parameter lies in 0..1.
bool projectOnRoad(Vector2& normal, const Database::RoadSegment& segment, Vector2 point, Vector2& nearest,
                   std::uint16_t& edge, float& t, bool acceptEnds);

// The road 8 units in front of the plot (edge 0); kNone for both when there is none.
void roadInFrontOfPlot(const Database::CollisionBox& box, std::uint16_t& edge, std::uint16_t& road,
                       const Database::TownMap& roads);
// The road 8 units beside the building: past side 1 with the flag, past side 3 without.
std::uint16_t roadBesidePlot(const Database::Building& building, bool side);
// The building's front ray (from corner 1 in mode 0, corner 0 in mode 1, else the front's
// middle) on the building's own road.
bool frontRayOnRoad(const Database::Building& building, std::uint16_t& edge, Vector2& point, std::uint8_t mode);
// The building's front lies beyond the plot's side 1.
bool plotBeyondEdge(const Database::CollisionBox& box, const Database::Building& building);

// The chain of ring pieces of the type from its ring slot: their points and ids.
void wallRingPolyline(std::vector<Vector2>& points, const Database::Town& town, std::uint32_t type,
                      std::vector<std::uint16_t>& segments);
// The ring of a level: main ring pieces, then wall ring pieces, then outer-wall ring pieces.
void ringPolylineOfLevel(std::uint32_t level, const Database::Town& town, std::vector<Vector2>& points);
// 0..2 for the ring types of a level; -1 otherwise.
int ringLevel(std::uint16_t segment, const Database::TownMap& roads);
// The joint of the town wall at which the gate tower of the town's building list stands: the
// ring level of its road, so that tower k stands between wall parts k and k + 1; -1 for an index
// beyond the list and a building that is no gate tower or stands on no ring.
int towerJointIndex(std::size_t tower, const Database::Town& town);

} // namespace Shared::DbAccessRoads
