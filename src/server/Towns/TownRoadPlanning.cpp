#include "server/Towns/TownRoadPlanning.h"

#include "database/Geometry/Geometry.h"
#include "database/TownMap/TownMap.h"
#include "database/Towns/Town.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/World/AiEvents.h"
#include "shared/DbAction/Road/DbActionRoadExpandMerge.h"
#include "shared/DbAction/Road/DbActionRoadSplit.h"
#include "shared/Roads/PlotTests.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadTypes.h"

#include <cmath>
#include <vector>

namespace Server {

namespace {

using Database::Vector2;
using Shared::DbAccessRoads::kNone;

// A last piece shorter than this (2^-23) gives no direction to extend in.
constexpr float kShortestPiece = 1.1920929e-7f;

// What a probe from a road end found: the road met, the piece of it and the meeting point.
struct Meeting {
    std::uint16_t road = kNone;
    std::uint16_t edge = 0;
    Vector2 point;
};

// The probe from start to target through the own road; true when it meets a road it may join.
// A road that was met but may not be joined stays in meeting.road.
bool probe(const Database::Town& town, std::uint16_t own, bool kindSix, Vector2 start, Vector2 target,
           Meeting& meeting)
{
    meeting.point = target;
    return Shared::DbAccessRoads::planRoadSplit(start, meeting.road, own, meeting.edge, kindSix, meeting.point,
                                                town.map);
}

// A side probe that met a road near one of the road's vertices joins at that vertex rather than
// beside it. side is +1 for the probe toward (d.y, -d.x), -1 for the other one; a vertex is near
// when it lies on the probe's side of the road's line and less far aside than the probe's target.
// Only the first near vertex (the met piece's start, then its end) is considered, and it is taken
// when it lies ahead of the end within the extension length.
void snapToVertex(const Database::Town& town, Vector2 end, Vector2 d, float side, Meeting& meeting)
{
    const Database::RoadSegment* met = town.map.roads().segment(meeting.road);
    if (met == nullptr) {
        return;
    }
    const std::vector<Vector2>& points = met->points();
    for (std::size_t k = meeting.edge; k < points.size() && k <= std::size_t{meeting.edge} + 1; ++k) {
        const Vector2 offset = points[k] - end;
        const float aside = side * (d.y * offset.x - d.x * offset.y);
        if (!(aside > 0.0f && aside < DbAccess::kRoadSideOffset)) {
            continue;
        }
        const float ahead = Database::dot(offset, d);
        if (ahead > 0.0f && ahead <= DbAccess::kRoadExtension) {
            meeting.point = points[k];
            meeting.edge = static_cast<std::uint16_t>(k);
        }
        return;
    }
}

void queueSplit(ServerData& server, Database::Town& town, const Meeting& meeting)
{
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionRoadSplit>(server, &town, meeting.road,
                                                                            meeting.edge, meeting.point));
}

void queueMerge(ServerData& server, Database::Town& town, std::uint16_t growing, std::uint16_t met)
{
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionRoadExpandMerge>(server, &town, growing, met));
}

} // namespace

bool DbAccess::extendRoadEnd(Database::Town& town, EventTownRoads&, ServerData& server, std::uint16_t road)
{
    const Database::RoadSegment* segment = town.map.roads().segment(road);
    if (segment == nullptr || segment->points().size() < 2) {
        return false;
    }
    const std::vector<Vector2>& points = segment->points();
    const Vector2 end = points.back();
    const Vector2 piece = end - points[points.size() - 2];
    const float length = std::sqrt(Shared::DbAccessRoads::squaredLength(piece));
    if (length < kShortestPiece) {
        return false;
    }
    const Vector2 d{piece.x / length, piece.y / length};
    const bool kindSix = segment->type() == Shared::DbAccessRoads::Street;
    const Vector2 ahead = end + d * kRoadExtension;

    Meeting meeting;
    if (!probe(town, road, kindSix, end, ahead, meeting)) {
        // A road in the way that may not be joined blocks the side probes as well.
        if (meeting.road != kNone) {
            return false;
        }
        float side = 1.0f;
        if (!probe(town, road, kindSix, end, ahead + Vector2{d.y, -d.x} * kRoadSideOffset, meeting)) {
            if (meeting.road != kNone) {
                return false;
            }
            side = -1.0f;
            if (!probe(town, road, kindSix, end, ahead + Vector2{-d.y, d.x} * kRoadSideOffset, meeting)) {
                return false;
            }
        }
        snapToVertex(town, end, d, side, meeting);
    }
    queueSplit(server, town, meeting);
    queueMerge(server, town, road, meeting.road);
    return true;
}

void DbAccess::joinNearbyRoadEnds(Database::Town& town, EventTownRoads&, ServerData& server,
                                  std::span<const std::uint16_t> roads, bool kindSix)
{
    if (roads.size() < 2) {
        return;
    }
    const Database::TownMap& map = town.map.roads();
    for (std::size_t i = 1; i < roads.size(); ++i) {
        const Database::RoadSegment* growing = map.segment(roads[i]);
        if (growing == nullptr || growing->points().empty()) {
            continue;
        }
        const Vector2 end = growing->points().back();
        for (std::size_t j = 0; j < i; ++j) {
            const Database::RoadSegment* other = map.segment(roads[j]);
            if (other == nullptr || other->points().empty()) {
                continue;
            }
            const Vector2 otherEnd = other->points().back();
            if (!(Database::squaredDistance(end, otherEnd) < kJoinDistance * kJoinDistance)) {
                continue;
            }
            Meeting meeting;
            if (!probe(town, roads[i], kindSix, end, otherEnd, meeting)) {
                continue;
            }
            // Meeting the other road at its very end needs no split: the merge joins the ends.
            const bool atOtherEnd = meeting.road == roads[j] && std::size_t{meeting.edge} + 1 == other->points().size();
            if (!atOtherEnd) {
                queueSplit(server, town, meeting);
            }
            queueMerge(server, town, roads[i], meeting.road);
        }
    }
}

// One planning pass over the town's streets; the event then ends, and the next change of the
// town's roads schedules it again.
std::uint32_t runTownRoads(ServerData& server, EventTownRoads& event)
{
    Database::Town* town = event.town();
    if (town == nullptr) {
        return 0;
    }
    const Database::TownMap& map = town->map.roads();
    std::vector<std::uint16_t> openStreets;   // kind 6
    std::vector<std::uint16_t> openWallRoads; // kind 5
    // The roads the pass starts with: the pieces its splits add (applied when queued) wait for the
    // next pass.
    const std::size_t roads = map.segmentCount();
    for (std::size_t id = 0; id < roads; ++id) {
        const auto road = static_cast<std::uint16_t>(id);
        const Database::RoadSegment* segment = map.segment(road);
        if (segment == nullptr) {
            continue;
        }
        const std::uint32_t kind = segment->type();
        if (kind != Shared::DbAccessRoads::WallRoad && kind != Shared::DbAccessRoads::Street) {
            continue;
        }
        const Database::RoadJunction* end = map.junction(segment->junctionB());
        if (end == nullptr || !end->connectsOnly(road) || segment->points().size() < 2) {
            continue;
        }
        if (!DbAccess::extendRoadEnd(*town, event, server, road)) {
            (kind == Shared::DbAccessRoads::Street ? openStreets : openWallRoads).push_back(road);
        }
    }
    DbAccess::joinNearbyRoadEnds(*town, event, server, openStreets, true);
    DbAccess::joinNearbyRoadEnds(*town, event, server, openWallRoads, false);
    return 0;
}

} // namespace Server
