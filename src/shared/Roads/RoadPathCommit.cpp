/*
 * Completes planned road paths and lays them into the town map. Before the commit, a path's start
 * is classed as a new road or the continuation of a dead end, and its end may be prolonged to a
 * road nearby. The commit then acts on the state: it splits the roads the path meets, adds or
 * extends a segment, or fills a gate slot. Each split also moves the affected buildings to the new
 * road, so their road and edge numbers stay in step.
 */
#include "shared/Roads/RoadPathCommit.h"

#include "database/GameNumbers.h"
#include "database/Geometry/Geometry.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/TownMapContents.h"
#include "shared/Roads/PlotTests.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadTypes.h"

#include <cmath>

namespace Shared::DbAccessRoads {

namespace BuildingType = Database::BuildingType;

namespace {

constexpr float kEndReach = 12.075f;
constexpr float kRoadReach = kRoadWidth + 5.03125f;
// Length of the ray sent from the middle of a plot's front to find its road edge.
constexpr float kFrontRay = 6.0f;
// Buildings of this type stand on gate roads and keep their road when it is split.

std::uint16_t lastSegmentId(const Database::TownMapContents& map)
{
    return static_cast<std::uint16_t>(map.roads().segmentCount() - 1);
}

// The road made by the split is taken to be the last segment, so no other segment may be added
// before the buildings are reassigned.
void splitAndReassign(Database::TownMapContents& map, std::uint16_t road, std::uint16_t edge, Vector2 point)
{
    std::size_t index = edge;
    if (map.roads().splitSegment(road, index, point)) {
        reassignBuildingsAfterSplit(map, static_cast<std::uint16_t>(index), road, lastSegmentId(map));
    }
}

std::uint16_t commitPlanned(Database::TownMapContents& map, RoadPath& path)
{
    Database::TownMap& roads = map.roads();
    const Database::RoadSegment* start = roads.presentSegment(path.startRoad);
    if (start == nullptr || path.points.empty()) {
        return kNone;
    }
    // The new road takes its class from the start road, read before the splits change the roads.
    const std::uint32_t type = isStreetClass(start->type()) ? Street : WallRoad;
    splitAndReassign(map, path.startRoad, path.startEdge, path.points.front());
    if (path.endRoad != kNone) {
        const std::size_t n = path.points.size();
        // Splitting the start road moves its edges from the split onward to another segment, so
        // the stored end is out of date. With the start on edge 2 and the end on edge 5 of one
        // road, edge 5 is no longer found there; with the end on edge 1 the stored numbers still
        // hold.
        if (path.endRoad == path.startRoad && path.endEdge >= path.startEdge && n > 2) {
            // The end now lies on a tail of the start road: found again by a probe along the
            // last edge.
            const Vector2 from = path.points[n - 2];
            // Twice the last edge, so that the path's end lies in the middle of the probe and not
            // at its tip.
            Vector2 to = from + (path.points[n - 1] - from) * 2.0f;
            std::uint16_t road = kNone;
            std::uint16_t edge = kNone;
            forEachCrossing(roads, from, to, ProbeStep::NextEdge, [&](std::uint16_t id, std::uint16_t at, Vector2) {
                road = id;
                edge = at;
                return true;
            });
            if (road != kNone) {
                splitAndReassign(map, road, edge, path.points.back());
            }
        } else if (roads.presentSegment(path.endRoad) != nullptr) {
            splitAndReassign(map, path.endRoad, path.endEdge, path.points.back());
        }
    }
    // Added after the splits, so the probe above cannot meet the new road itself and the last
    // segment is still the split-off tail when buildings are reassigned.
    path.committedId = roads.addSegment(type, path.points);
    return path.committedId;
}

void commitExtension(Database::TownMapContents& map, RoadPath& path)
{
    Database::TownMap& roads = map.roads();
    if (roads.presentSegment(path.startRoad) == nullptr || path.points.empty()) {
        return;
    }
    roads.extendSegment(path.startRoad, path.points);
    if (path.endRoad != kNone && roads.presentSegment(path.endRoad) != nullptr) {
        // The split makes the path's last point the end of the end road, which is also where the
        // extended start road ends; mergeEnds needs that order.
        splitAndReassign(map, path.endRoad, path.endEdge, path.points.back());
        roads.mergeEnds(path.endRoad, path.startRoad);
    }
}

} // namespace

// Moves no point and only settles the state. A path with fewer than two points goes back to new,
// whatever it was; otherwise a state already settled is kept.
void snapPathStart(const Database::TownMapContents& map, RoadPath& path)
{
    if (path.points.size() < 2) {
        path.state = RoadPath::New;
        return;
    }
    if (path.state != RoadPath::New) {
        return;
    }
    path.state = RoadPath::Planned;
    const Database::TownMap& roads = map.roads();
    const Database::RoadSegment* start = roads.presentSegment(path.startRoad);
    // Starting less than 1 from the last point of a dead end continues that road: 0.5 away gives a
    // squared distance of 0.25.
    if (start != nullptr && roads.isDeadEnd(path.startRoad) && start->points().size() >= 2 &&
        Database::squaredDistance(path.points.front(), start->points().back()) < 1.0f) {
        path.state = RoadPath::Extends;
    }
}

// Writes the end ids directly and not through setEnd, so a path that extends a dead end keeps that
// state.
void extendPathEnd(RoadPath& path, const Database::TownMapContents& map)
{
    if (path.endRoad != kNone) {
        return;
    }
    path.endEdge = kNone;
    const std::size_t n = path.points.size();
    if (n < 2) {
        return;
    }
    const Vector2 last = path.points[n - 1];
    Vector2 direction = last - path.points[n - 2];
    normalizeLength(direction);
    Vector2 end = last + direction * kEndReach;
    const Database::TownMap& roads = map.roads();
    std::uint16_t road = 0;
    std::uint16_t edge = 0;
    // The search goes on after a hit, and a later connectable crossing replaces an earlier one.
    // After a hit on edge 3 it resumes at edge 5 of the same road; a road that cannot be connected
    // is left for the next id.
    while (nextRoadCrossing(edge, roads, last, end, road)) {
        if (isConnectable(roads.segment(road)->type())) {
            path.endRoad = road;
            path.endEdge = edge;
            edge = static_cast<std::uint16_t>(edge + 2);
        } else {
            ++road;
            edge = 0;
        }
    }
    if (path.endRoad != kNone) {
        path.points.push_back(end);
    }
}

void extendToRoad(RoadPath& path, const Database::TownMapContents& map, bool street)
{
    const std::size_t n = path.points.size();
    if (n < 2) {
        return;
    }
    const Vector2 last = path.points[n - 1];
    const Vector2 along = last - path.points[n - 2];
    const float length = std::sqrt(squaredLength(along));
    // Written as a negation so that a length that is not a number is refused too.
    if (!(length > 0.1f && length < 200.0f)) {
        return;
    }
    // Dividing by the length makes the added stretch kRoadReach long, however long the last edge
    // is.
    Vector2 end = last + along * (kRoadReach / length);
    std::uint16_t road = kNone;
    std::uint16_t edge = kNone;
    // A free probe that met no road leaves the path unchanged.
    if (probeIsFree(last, road, edge, street, end, map) && road != kNone) {
        path.points.push_back(end);
        path.setEnd(road, edge);
    }
}

// Only a planned path returns an id. An extension keeps its start road's id, and a gate road's id
// goes into the slot table instead; a new path lays nothing.
std::uint16_t commitRoadPath(Database::TownMapContents& map, RoadPath& path)
{
    switch (path.state) {
    case RoadPath::Planned:
        return commitPlanned(map, path);
    case RoadPath::Extends:
        commitExtension(map, path);
        break;
    case RoadPath::Gate:
        if (path.startRoad < Database::TownMapContents::kGateSlots) {
            const std::uint16_t id = map.roads().addSegment(GateRoad, path.points);
            map.roads().slotTableA()[path.startRoad][1] = id;
        }
        break;
    default:
        break;
    }
    return kNone;
}

// Runs after the split, when the old road ends at the split point and the new road starts there.
// Buildings on edges before the split keep their numbers.
void reassignBuildingsAfterSplit(Database::TownMapContents& map, std::uint16_t splitEdge, std::uint16_t oldRoad,
                                 std::uint16_t newRoad)
{
    const Database::RoadSegment* old = map.roads().presentSegment(oldRoad);
    for (Database::Building* building = map.specialBuilding(); building != nullptr;
         building = building->chainNext.get()) {
        // The stored road is signed, so it is cast before it is compared with an id.
        if (building->type == BuildingType::kDefenseGate || static_cast<std::uint16_t>(building->road) != oldRoad) {
            continue;
        }
        const auto edge = static_cast<std::uint16_t>(building->sect);
        if (edge < splitEdge) {
            continue;
        }
        if (edge > splitEdge) {
            // Edge 0 of the new road is the rest of the split edge: after a split on edge 2, a
            // building on edge 5 is on edge 3.
            building->sect = static_cast<std::int16_t>(edge - splitEdge);
            building->road = static_cast<std::int16_t>(newRoad);
            continue;
        }
        bool moves = old == nullptr || splitEdge >= old->points().size();
        if (!moves) {
            const auto& box = building->plot;
            const Vector2 start = midpoint(box.corner(0).point, box.corner(1).point);
            float t = 0.0f;
            // A building on the split edge itself goes to the half its front faces. If its ray
            // meets the old half's line at t = 0.4 it stays, at 1.2 it moves, at -0.1 it stays. A
            // ray that misses the line, or an edge no longer there, gives 0.5 with false, and the
            // building moves.
            moves = !crossPathEdge(old->points(), t, splitEdge, start, box.corner(0).normal * kFrontRay) && t > 0.0f;
        }
        if (moves) {
            building->sect = 0;
            building->road = static_cast<std::int16_t>(newRoad);
        }
    }
}

} // namespace Shared::DbAccessRoads
