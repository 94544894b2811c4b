/*
 * Gives the road planners small shared steps: probes that accept or refuse the roads they cross, a
 * building overlap test, and lookups of a building's road and of a box's corners. None of them
 * changes the map; results go into the caller's CrossingFound or RoadPath.
 */
#include "shared/Roads/PathHelpers.h"

#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadTypes.h"

#include <algorithm>

namespace Shared::DbAccessRoads {

namespace {

// Crossings come in from far to near, so the last one written is the nearest. The first refused
// type stops the probe, and `found` may then still hold an earlier crossing, so check the result
// before using it. With no crossing at all the result is true and `found` is left as passed in, so
// pass a fresh one.
template <class Filter>
bool probeAllCrossings(const Database::TownMap& roads, Vector2 start, Vector2 end, CrossingFound& found,
                       Filter accept)
{
    bool passed = true;
    forEachCrossing(roads, start, end, ProbeStep::SkipEdge, [&](std::uint16_t road, std::uint16_t edge, Vector2 at) {
        if (!accept(roads.segment(road)->type())) {
            passed = false;
            return false;
        }
        found.road = road;
        found.edge = edge;
        found.point = at;
        return true;
    });
    return passed;
}

} // namespace

bool probeConnectable(const Database::TownMap& roads, Vector2 start, Vector2 end, CrossingFound& found)
{
    return probeAllCrossings(roads, start, end, found, [](std::uint32_t type) { return isConnectable(type); });
}

bool probeOfClass(const Database::TownMap& roads, Vector2 start, Vector2 end, bool street, CrossingFound& found)
{
    return probeAllCrossings(roads, start, end, found,
                             [street](std::uint32_t type) { return inClass(type, street); });
}

bool probeMeetsRoad(const Database::TownMap& roads, Vector2 start, Vector2 end)
{
    std::uint16_t road = 0;
    std::uint16_t edge = 0;
    return nextRoadCrossing(edge, roads, start, end, road);
}

bool pieceHitsBuilding(const Database::TownMapContents& map, Vector2 a, Vector2 b)
{
    Database::CollisionBox piece;
    piece.setFromSegment(a, b);
    return map.hitsNodes(piece);
}

const Database::RoadSegment* roadOf(const Database::Building& building)
{
    if (!building.town) {
        return nullptr;
    }
    return building.town->map.roads().presentSegment(static_cast<std::uint16_t>(building.road));
}

// Returns kNone and adds nothing when the road yields no closest point.
std::uint16_t appendNearestUnlessOn(RoadPath& path, const Database::RoadSegment& road, Vector2 p)
{
    const auto closest = road.closestPoint(p);
    if (!closest) {
        return kNone;
    }
    if (!closest->onLine) {
        path.points.push_back(closest->point);
    }
    const std::size_t lastEdge = road.points().size() - 2;
    // The index can name the last vertex, where no edge starts, so it is capped: on a road of 5
    // points, 4 becomes 3.
    return static_cast<std::uint16_t>(std::min<std::size_t>(closest->index, lastEdge));
}

// Indices wrap, so i + 1 can be asked for at the last corner.
Vector2 corner(const Database::CollisionBox& box, std::size_t i) { return box.corner(i % 4).point; }

Vector2 normal(const Database::CollisionBox& box, std::size_t i) { return box.corner(i % 4).normal; }

} // namespace Shared::DbAccessRoads
