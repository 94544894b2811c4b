#pragma once
#include "database/Geometry/Vector2.h"

#include <cstdint>
#include <span>

namespace Database {
class CollisionBox;
class RoadSegment;
class Town;
class TownMap;
class TownMapContents;
} // namespace Database

namespace Shared::DbAccessRoads {

using Database::Vector2;

// Tests of a plot against the roads use its outline widened by 4 on every side.
bool roadsCrossPlotMargin(const Database::CollisionBox& box, const Database::TownMapContents& map);
// The same over the committed streets and gate roads only (types 5 to 8).
bool streetsCrossPlotMargin(const Database::CollisionBox& box, const Database::TownMap& roads);
// The town view's name for it: a decoration whose rectangle, grown by 4 along its axes, is
// crossed by a street or gate road is covered.
bool rectCrossesRoads(const Database::CollisionBox& rectangle, const Database::TownMap& roads);
// A road piece near the widened box overlaps the box itself.
bool roadsHitBox(const Database::TownMapContents& map, const Database::CollisionBox& box);
// The last edge of the segment whose road piece overlaps the box; edge -1 when none.
bool roadEdgeHitsPlot(const Database::RoadSegment& segment, const Database::CollisionBox& box, int& edge);
// No wall, gate or outer road in front of or beside any side of the plot.
bool plotSidesFree(const Database::Town& town, const Database::CollisionBox& box);
// No road piece of the point list overlaps a building, a plot, a lock area or a sea area.
bool pathIsFree(const Database::TownMapContents& map, std::span<const Vector2> points);
// Every road the probe crosses is of the class; the road nearest to start is reported and end
// cut back to it; the probe then passes the obstacle test of pathIsFree.
bool probeIsFree(Vector2 start, std::uint16_t& road, std::uint16_t& edge, bool street, Vector2& end,
                 const Database::TownMapContents& map);
// As probeIsFree, looking through the ignored road; false when no other road was met.
bool planRoadSplit(Vector2 start, std::uint16_t& road, std::uint16_t ignored, std::uint16_t& edge, bool street,
                   Vector2& end, const Database::TownMapContents& map);

} // namespace Shared::DbAccessRoads
