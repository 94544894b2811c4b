#pragma once
#include "database/Geometry/Vector2.h"

#include <array>
#include <cstdint>
#include <span>

namespace Database {
class Building;
class CollisionBox;
class RoadSegment;
class TownMapContents;
} // namespace Database

namespace Shared {
class RoadPath;
}

// Access paths from the roads to new plots: each planner resets its path, lists its points from
// the road end towards the plot and answers whether a usable path was found. True with an empty
// path means that the plot needs no new road.
namespace Shared::DbAccessRoads {

using Database::Vector2;

// The road a building faces and the edge its front meets; kNone for both without a town.
void buildingRoad(std::uint16_t& edge, std::uint16_t& road, const Database::Building& building);
// A link from a road beside the building (side 3 with the flag, side 1 without) to the target.
bool planSideLink(const Database::Building& building, RoadPath& path, bool side, Vector2 target, std::uint16_t& edge,
                  std::uint16_t& road);
// A path to a plot beside the building, by the corner mode of the construction screens.
bool planPlotAccess(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path,
                    bool cornerMode);
// A path to a plot beside the building, parallel to it or across, with or without a road
// beside the building.
bool planAccessPath(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path);
// The path from the road met by the probe p[k-2] to p[k] (or the fallback road) down to p[0].
void pathFromPolyline(RoadPath& path, const Database::TownMapContents& map, std::span<Vector2> points, std::size_t k,
                      std::uint16_t fallbackRoad);
// The four cases of planAccessPath; `beside` is the road beside the building.
void accessParallel(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path);
void accessAcross(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path);
void accessParallelBeside(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path,
                          std::uint16_t beside);
void accessAcrossBeside(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path,
                        std::uint16_t beside);
// The two parallel cases hold while the front normals' dot product stays within this.
bool accessIsAcross(float frontDot);

// A path from the nearest road of the class to a freely placed plot.
bool planPathToNearestRoad(const Database::TownMapContents& map, const Database::CollisionBox& plot, RoadPath& path,
                           bool street);
// The point nearest to x on the two edges at inner vertex v; v moves back for the earlier edge.
void nearestPointAtInnerVertex(Vector2 x, const Database::RoadSegment& segment, std::uint16_t& vertex, Vector2& out);
// The point nearest to x on the first edges of the roads of the class at the end vertex's
// junction; the road and vertex move with it.
void nearestPointAtRoadEnd(Vector2 x, const Database::TownMapContents& map, std::uint16_t& road, std::uint16_t& vertex,
                           Vector2& out, bool street);
// Two or three points around the plot's front towards the road point o; the count.
std::size_t approachPoints(Vector2 s, std::array<Vector2, 3>& out, Vector2 o, const Database::CollisionBox& plot);
// A link past the building's row (side 0: left, 1: right) towards x.
bool planAroundRow(Vector2 x, const Database::Building& building, std::uint8_t side, std::uint16_t& road,
                   std::uint16_t& edge, RoadPath& path);
// The box of a gate building centred on edge i of a gate road, facing along the edge's normal.
bool boxOnGateRoad(const Database::RoadSegment* segment, std::uint16_t edge, std::uint32_t buildingType,
                   Database::CollisionBox& box);

} // namespace Shared::DbAccessRoads
