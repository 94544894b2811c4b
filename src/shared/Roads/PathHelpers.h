#pragma once
// Small steps that the road planners share.
#include "database/Geometry/Vector2.h"

#include <cstdint>

namespace Database {
class Building;
class CollisionBox;
class RoadSegment;
class TownMap;
class TownMapContents;
} // namespace Database

namespace Shared {
class RoadPath;
}

namespace Shared::DbAccessRoads {

using Database::Vector2;

struct CrossingFound {
    std::uint16_t road = 0xFFFF;
    std::uint16_t edge = 0xFFFF;
    Vector2 point;
    bool found() const { return road != 0xFFFF; }
};

// Every crossing of the probe (edge + 2 after each) must be of the class; the nearest is
// reported. False when one is not.
bool probeConnectable(const Database::TownMap& roads, Vector2 start, Vector2 end, CrossingFound& found);
bool probeOfClass(const Database::TownMap& roads, Vector2 start, Vector2 end, bool street, CrossingFound& found);
// Any road at all on the probe.
bool probeMeetsRoad(const Database::TownMap& roads, Vector2 start, Vector2 end);

// The road piece from a to b overlaps a building of the map.
bool pieceHitsBuilding(const Database::TownMapContents& map, Vector2 a, Vector2 b);
// The road a building faces when its id names a segment in use.
const Database::RoadSegment* roadOf(const Database::Building& building);
// The point of the road nearest to p, put at the path's end unless p lies on the road; the
// nearest point's edge.
std::uint16_t appendNearestUnlessOn(RoadPath& path, const Database::RoadSegment& road, Vector2 p);

Vector2 corner(const Database::CollisionBox& box, std::size_t i);
Vector2 normal(const Database::CollisionBox& box, std::size_t i);

} // namespace Shared::DbAccessRoads
