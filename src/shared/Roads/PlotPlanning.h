#pragma once
#include "database/Geometry/Vector2.h"

#include <array>
#include <cstdint>

namespace Database {
class Building;
class CollisionBox;
class RoadSegment;
} // namespace Database

namespace Shared {
struct RoadPlan;
struct TradeSystemData;
} // namespace Shared

// Plots next to a building of a row, beside it or behind it, with the short access path from
// the road network where the plot does not touch a road. The plan's path part keeps its start
// road and edge, end road and edge and committed id in its five ids and its state in its value.
namespace Shared::DbAccessRoads {

using Database::Vector2;
using PlotPose = std::array<float, 3>; // x, y, heading

// Behind the building on side 0 or 1: facing a road, else by a side path, else by a front path.
void planPlotBehind(std::uint32_t side, Shared::RoadPlan& plan, bool& ok, const Database::Building& building,
                    Database::CollisionBox& box);
bool plotBehindFacingRoad(Shared::RoadPlan& plan, const Database::Building& building, Database::CollisionBox& box,
                          std::uint32_t side);
// blocked: the side path was found and refused.
bool plotBehindWithSidePath(Shared::RoadPlan& plan, const Database::Building& building, Database::CollisionBox& box,
                            std::uint32_t side, bool& blocked);
bool plotBehindWithFrontPath(const Database::Building& building, Database::CollisionBox& box, Shared::RoadPlan& plan,
                             std::uint32_t side);
// Beside the building in its row: past side 3 with the flag, past side 1 without.
void planPlotBeside(bool& ok, const Database::Building& building, Database::CollisionBox& box, Shared::RoadPlan& plan,
                    bool flag);
// Mode 0 and 1: a road in front of corner 1 or 0; a higher mode: a road behind the building.
bool findPlotOnNearbyRoad(const Database::Building& building, std::uint32_t mode, Database::CollisionBox& box,
                          std::uint16_t& road, std::uint16_t& edge);
// A plot whose front runs along the road's edge on s's side, pushed along the road up to the
// limit line from p to p + q; against the road's direction with the flag.
bool fitPlotAlongRoadEdge(const Database::RoadSegment& road, Vector2 s, Vector2 x, std::uint16_t edge, Vector2 p,
                          Vector2 q, PlotPose& pose, bool flag);
// Whether a building of the type may join a row of buildings of the row type.
bool canShareRow(const Shared::TradeSystemData& trade, std::uint8_t rowType, std::uint8_t type);

} // namespace Shared::DbAccessRoads
