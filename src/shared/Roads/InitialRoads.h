#pragma once
#include "database/Geometry/Vector2.h"

#include <cstdint>
#include <vector>

namespace Database {
class RoadSpline;
class Town;
class TownMapContents;
} // namespace Database

namespace Shared {
struct TownMapData;
}

// The road network a town starts with, laid alike on server and clients from the town-map
// tables: the three rings, the plot roads and both walls with their gates.
namespace Shared::DbAccessRoads {

using Database::Vector2;

// Wall kinds: the town wall and the outer wall.
constexpr std::uint32_t kWallKind = 7;
constexpr std::uint32_t kOuterWallKind = 8;
// The data error of gate splines that cut no ring.
constexpr std::uint32_t kGateDataError = 10008;

// Rings along the main road splines, plot roads, the wall, the outer wall.
void createInitialRoads(Database::Town& town, const Shared::TownMapData& tables);
// A plot road along the spline, joined to the roads it meets.
void addLotRoad(Database::TownMapContents& map, const Database::RoadSpline& spline);
// Straight plot-road pieces from a towards b, split where they meet roads.
void connectPoints(Vector2 from, Database::TownMapContents& map, Vector2 to);
// Cuts the rings at the gates of the wall kind and lays the gate roads; 0 for another kind.
int createInitialWall(Database::Town& town, const Shared::TownMapData& tables, std::uint32_t kind);
// The coast from its start to the wall gate's end point (gate 0 for coast 0, gate 3 for coast 1).
bool coastToWallGate(const Database::Town& town, const Shared::TownMapData& tables, std::uint32_t coast,
                     std::vector<Vector2>& points, Vector2& normal);
// The coast between the wall gate's and the outer-wall gate's end points.
bool coastBetweenGates(const Database::Town& town, const Shared::TownMapData& tables, std::uint32_t coast,
                       std::vector<Vector2>& points, Vector2& normal);

} // namespace Shared::DbAccessRoads
