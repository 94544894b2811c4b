#pragma once
#include "database/Geometry/Pose.h"
#include "database/Geometry/Vector2.h"

#include <cstdint>
#include <span>

namespace Database {
class CollisionBox;
class Town;
class Trader;
} // namespace Database

namespace Shared {
struct RoadPlan;
struct TownMapData;
struct TradeSystemData;
} // namespace Shared

// Whether a building may stand on a plot of a town map, and why not.
namespace Shared::DbAccessRoads {

enum PlacementCode : std::int32_t {
    PlacementFree = 0,
    PlacementFarmOnStreet = 1, // a farm touching the street area of a small town
    PlacementNoStreet = 2,     // the type needs the street area
    PlacementRoadThrough = 3,
    PlacementTaken = 4,        // a building, lock area, gate or tower is in the way
    PlacementBlocked = 5,      // outside the town-map square or on a blocked area
    PlacementWrongType = 6,
};

// The rule tables the checks read.
struct PlacementRules {
    const Shared::TownMapData& townMaps;
    const Shared::TradeSystemData& trade;
};

std::int32_t checkBuildingPlacement(std::uint32_t type, const Database::Town& town, const Database::CollisionBox& box,
                                    const PlacementRules& rules);
std::int32_t checkPlacementAtPose(const Database::Pose& pose, const Database::Town& town, std::uint32_t type,
                                  const PlacementRules& rules);
// 5 when a corner of the box leaves the town-map square.
std::int32_t townMapBounds(const Database::CollisionBox& box);
std::int32_t checkStreetAccess(std::uint32_t type, const Database::CollisionBox& box, const Database::Town& town,
                               const PlacementRules& rules);
// 1 for a farm of a small town whose first measure is low; else 0.
std::int32_t farmStreetRestriction(const Database::Town& town, std::uint32_t type, const PlacementRules& rules);
std::int32_t checkSmallFountainAtPose(const Database::Pose& pose, const Database::Town& town);
std::int32_t checkSmallFountainPlacement(const Database::CollisionBox& box, const Database::Town& town);
std::int32_t checkPredefinedSite(const Database::Town& town, const Database::Trader* trader, std::uint32_t type,
                                 Database::Pose& pose, const PlacementRules& rules);
// No building but gates overlaps the box.
bool plotFree(const Database::Town& town, const Database::CollisionBox& box);
bool hitsOuterWallRingBoxes(const Database::Town& town, const Database::CollisionBox& box);
// No wall ring of more than two points or longer than 12 exists yet.
bool wallRingsUnbuilt(const Database::Town& town);

// The pose at the start of the wall ring of a level, with its road.
bool wallRingStartPose(const Database::Town& town, std::uint32_t level, Shared::RoadPlan& plan);
// A wall path may cross only gate roads and stand only on gates and wall towers.
bool checkPathCollisions(const Database::Town& town, std::span<const Database::Vector2> points);
// The point at a fraction of the polyline's length, its edge and direction; ok false for fewer
// than two points.
void pointAlongPolyline(Database::Vector2& direction, std::span<const Database::Vector2> polyline, bool& ok,
                        float fraction, Database::Vector2& point, std::uint16_t& edge, float& length);

} // namespace Shared::DbAccessRoads
