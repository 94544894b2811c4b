#pragma once
#include <cstdint>

namespace Database {
class TownMapContents;
}

namespace Shared {
class RoadPath;
}

namespace Shared::DbAccessRoads {

// A new path becomes planned, or extends its dead-end start road when it begins within 1 of
// that road's last point.
void snapPathStart(const Database::TownMapContents& map, RoadPath& path);
// A path without an end road reaches on 12.075 along its last edge to a connectable road.
void extendPathEnd(RoadPath& path, const Database::TownMapContents& map);
// Reaches 17.03125 on along the last edge to a road of the class, through free ground only.
void extendToRoad(RoadPath& path, const Database::TownMapContents& map, bool street);
// Lays the path on the map: the new segment's id for a planned path, kNone otherwise.
std::uint16_t commitRoadPath(Database::TownMapContents& map, RoadPath& path);
// The buildings that face the old road past the split edge move to the new road.
void reassignBuildingsAfterSplit(Database::TownMapContents& map, std::uint16_t splitEdge, std::uint16_t oldRoad,
                                 std::uint16_t newRoad);

} // namespace Shared::DbAccessRoads
