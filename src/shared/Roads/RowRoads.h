#pragma once
#include <cstdint>

namespace Database {
class Building;
class TownMapContents;
} // namespace Database

namespace Shared {
class RoadPath;
}

// The server's road planning beside buildings. Each planner resets its path first and answers
// whether a usable path was found.
namespace Shared::DbAccessRoads {

// A road along the building's side (1 with the flag, 3 without) from the road in front to the
// back, on to a road behind when one is near.
bool planBuildingAccess(const Database::Building& building, bool side, RoadPath& path);
// A road behind a row of buildings, from the road beside its end towards the next row.
bool planRowRoad(const Database::Building& building, bool side, RoadPath& path);
// The link from a road to the building's third row neighbour.
bool planRowLink(const Database::Building& building, RoadPath& path);
// The short piece that joins two dead ends whose last points lie less than 4 apart.
bool joinDeadEnds(const Database::TownMapContents& map, std::uint16_t a, std::uint16_t b, RoadPath& path);

} // namespace Shared::DbAccessRoads
