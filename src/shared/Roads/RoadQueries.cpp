/*
 * Answers geometric questions about a town's roads: which vertex, dead end or edge is nearest,
 * which road lies before or beside a plot, and which pieces form a ring. The nearest searches scan
 * with a best squared distance, the plot queries send a short probe or ray out from a side of the
 * plot, and the ring queries walk from a gate slot from junction to junction. A missing road shows
 * as kNone, false, -1 or a list left empty or untouched. Nothing here changes the map.
 */
#include "shared/Roads/RoadQueries.h"

#include "database/Geometry/Geometry.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadTypes.h"

#include <algorithm>
#include <array>

namespace Shared::DbAccessRoads {

namespace {

constexpr float kFar = 3.40282e38f;
constexpr float kPlotProbe = 8.0f;
constexpr float kFrontRay = 8.025f;

// The last road the probe meets, each road counted once.
std::uint16_t lastRoadMet(const Database::TownMap& roads, Vector2 start, Vector2 end, std::uint16_t& edge)
{
    // Each hit shortens the probe, so the road found last is the one met nearest to start. Only
    // the first crossing edge of a road is reported, even when a later edge of it crosses nearer.
    std::uint16_t found = kNone;
    edge = kNone;
    forEachCrossing(roads, start, end, ProbeStep::NextRoad, [&](std::uint16_t road, std::uint16_t at, Vector2) {
        found = road;
        edge = at;
        return true;
    });
    return found;
}

const Database::RoadSegment* segmentOf(const Database::TownMap& roads, std::uint16_t id)
{
    const Database::RoadSegment* segment = roads.segment(id);
    return segment != nullptr && !segment->isFree() ? segment : nullptr;
}

// Follows end junctions from `current`, taking the first attached piece of the type that was
// not taken before; kNone when there is none.
std::uint16_t nextPiece(const Database::TownMap& roads, std::uint16_t current, std::uint32_t type,
                        const std::vector<std::uint16_t>& taken)
{
    // The current id must name a present segment, as it is used without a test. Only junctionB is
    // followed, and the taken list is what ends the walk on a closed ring.
    const Database::RoadJunction* junction = roads.junction(roads.segment(current)->junctionB());
    if (junction == nullptr) {
        return kNone;
    }
    for (const std::uint16_t id : junction->segments()) {
        if (id == kNone || id == current) {
            continue;
        }
        const Database::RoadSegment* segment = segmentOf(roads, id);
        if (segment != nullptr && segment->type() == type &&
            std::find(taken.begin(), taken.end(), id) == taken.end()) {
            return id;
        }
    }
    return kNone;
}

void appendTail(std::vector<Vector2>& points, const Database::RoadSegment& segment)
{
    // The first point is taken to be the junction that already ends the list, so copying it would
    // double that vertex.
    if (segment.points().size() > 1) {
        points.insert(points.end(), segment.points().begin() + 1, segment.points().end());
    }
}

bool isRingType(std::uint32_t type)
{
    return (type >= 2 && type <= 4) || (type >= MainRing0 && type <= OuterRing0 + 2);
}

} // namespace

void nearestRoadVertex(const Database::TownMapContents& map, Vector2 point, std::uint16_t& road, std::uint16_t& vertex,
                       bool street)
{
    road = kNone;
    vertex = kNone;
    float best = kFar;
    const Database::TownMap& roads = map.roads();
    // Counting down together with the strict comparison below lets the higher id win a tie;
    // counting up would change which road is picked.
    for (std::size_t id = roads.segmentCount(); id-- > 0;) {
        const Database::RoadSegment* segment = roads.segment(static_cast<std::uint16_t>(id));
        if (segment == nullptr || !inClass(segment->type(), street)) {
            continue;
        }
        const auto& points = segment->points();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const float distance = Database::squaredDistance(points[i], point);
            if (distance < best) {
                best = distance;
                road = static_cast<std::uint16_t>(id);
                vertex = static_cast<std::uint16_t>(i);
            }
        }
    }
}

void nearestDeadEnd(const Database::TownMap& roads, Vector2 point, float radius, std::uint16_t& road, bool street)
{
    road = kNone;
    // Distances are compared squared and strictly: a radius of 2.68 gives 7.1824, and an end
    // exactly that far away is not taken.
    float best = radius * radius;
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const auto sid = static_cast<std::uint16_t>(id);
        const Database::RoadSegment* segment = roads.segment(sid);
        if (segment == nullptr || !isCommittedStreet(segment->type()) || !inClass(segment->type(), street) ||
            segment->points().empty()) {
            continue;
        }
        // Only the end at junctionB is looked at; a road that hangs loose at its start alone is
        // passed over.
        const Database::RoadJunction* end = roads.junction(segment->junctionB());
        if (end == nullptr || !end->connectsOnly(sid)) {
            continue;
        }
        const float distance = Database::squaredDistance(segment->points().back(), point);
        if (distance < best) {
            best = distance;
            road = sid;
        }
    }
}

bool projectOnRoad(Vector2& normal, const Database::RoadSegment& segment, Vector2 point, Vector2& nearest,
                   std::uint16_t& edge, float& t, bool acceptEnds)
{
    const auto& points = segment.points();
    if (points.size() < 2) {
        return false;
    }
    float best = kFar;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector2 a = points[i];
        const Vector2 b = points[i + 1];
        // The parameter stays unclamped while the candidate is clamped to the edge, so the return
        // value can tell a perpendicular foot on the edge from a clamped end.
        const float at = projectionParameter(b, a, point);
        Vector2 candidate = a + (b - a) * at;
        if (at > 1.0f) {
            candidate = b;
        } else if (at < 0.0f) {
            candidate = a;
        }
        const float distance = Database::squaredDistance(candidate, point);
        // Being strict, this keeps the earlier edge when the nearest spot is a vertex shared by
        // two edges. Its t may then exceed 1, which gives false without acceptEnds.
        if (distance < best) {
            best = distance;
            nearest = candidate;
            edge = static_cast<std::uint16_t>(i);
            t = at;
        }
    }
    const Vector2 d = points[edge + 1] - points[edge];
    // The edge direction turned by a quarter: an edge along (1, 0) gives the normal (0, -1).
    Vector2 n{d.y, -d.x};
    normalizeLength(n);
    normal = n;
    return acceptEnds || (t >= 0.0f && t <= 1.0f);
}

void roadInFrontOfPlot(const Database::CollisionBox& box, std::uint16_t& edge, std::uint16_t& road,
                       const Database::TownMap& roads)
{
    const Vector2 start = midpoint(box.corner(0).point, box.corner(1).point);
    road = lastRoadMet(roads, start, start + box.corner(0).normal * kPlotProbe, edge);
}

std::uint16_t roadBesidePlot(const Database::Building& building, bool side)
{
    if (!building.town) {
        return kNone;
    }
    const auto& box = building.plot;
    const Vector2 start = side ? midpoint(box.corner(1).point, box.corner(2).point)
                               : midpoint(box.corner(0).point, box.corner(3).point);
    // Corner 1 carries the normal of the side between corners 1 and 2, corner 3 that of the side
    // between 3 and 0, so start and direction must be switched together.
    const Vector2 normal = box.corner(side ? 1 : 3).normal;
    std::uint16_t edge = kNone;
    return lastRoadMet(building.town->map.roads(), start, start + normal * kPlotProbe, edge);
}

bool frontRayOnRoad(const Database::Building& building, std::uint16_t& edge, Vector2& point, std::uint8_t mode)
{
    if (!building.town) {
        return false;
    }
    const Database::RoadSegment* road =
        segmentOf(building.town->map.roads(), static_cast<std::uint16_t>(building.road));
    if (road == nullptr || road->points().size() < 2) {
        return false;
    }
    const auto& box = building.plot;
    Vector2 start = midpoint(box.corner(0).point, box.corner(1).point);
    if (mode == 0) {
        start = box.corner(1).point;
    } else if (mode == 1) {
        start = box.corner(0).point;
    }
    const Vector2 ray = box.corner(0).normal * kFrontRay;
    // Edges are tried from last to first, so when the ray crosses the road more than once the
    // highest edge index wins, not the nearest crossing.
    for (std::size_t i = road->points().size() - 1; i-- > 0;) {
        float t = 0.0f;
        if (crossRoadEdge(i, t, *road, start, ray)) {
            edge = static_cast<std::uint16_t>(i);
            point = start + ray * t;
            return true;
        }
    }
    return false;
}

bool plotBeyondEdge(const Database::CollisionBox& box, const Database::Building& building)
{
    const Vector2 own = midpoint(building.plot.corner(0).point, building.plot.corner(1).point);
    const Vector2 plot = midpoint(box.corner(0).point, box.corner(1).point);
    // Compares the two front midpoints along the normal of side 1: with normal (1, 0), the
    // building's at x = 12 and the box's at x = 4, the product is 8 and the answer true. Level
    // midpoints give false.
    return dot(own - plot, box.corner(1).normal) > 0.0f;
}

void wallRingPolyline(std::vector<Vector2>& points, const Database::Town& town, std::uint32_t type,
                      std::vector<std::uint16_t>& segments)
{
    // A type that is no ring leaves both lists as they were, while a ring without a present first
    // piece leaves them empty.
    if (!isRingType(type)) {
        return;
    }
    points.clear();
    segments.clear();
    const Database::TownMap& roads = town.map.roads();
    std::uint16_t current = roads.getGateSlot(type);
    const Database::RoadSegment* segment = segmentOf(roads, current);
    if (segment == nullptr) {
        return;
    }
    segments.push_back(current);
    points = segment->points();
    while ((current = nextPiece(roads, current, type, segments)) != kNone) {
        segments.push_back(current);
        appendTail(points, *roads.segment(current));
    }
}

void ringPolylineOfLevel(std::uint32_t level, const Database::Town& town, std::vector<Vector2>& points)
{
    // Levels wrap at three: level 4 becomes 1 and seeks types 16, 3 and 19 in that order.
    const std::uint32_t l = level % 3;
    const std::array<std::uint32_t, 3> sought = {MainRing0 + l, WallRing0 + l, OuterRing0 + l};
    const Database::TownMap& roads = town.map.roads();
    std::uint16_t current = roads.getGateSlot(sought[0]);
    const Database::RoadSegment* segment = segmentOf(roads, current);
    if (segment == nullptr) {
        return;
    }
    std::vector<std::uint16_t> taken{current};
    points = segment->points();
    std::size_t k = 0;
    // The type index only moves forward, and current stays put when it does, so the next type is
    // sought at the junction where the last one ran out. An earlier type is not picked up again.
    while (k < sought.size()) {
        const std::uint16_t next = nextPiece(roads, current, sought[k], taken);
        if (next == kNone) {
            ++k;
            continue;
        }
        current = next;
        taken.push_back(current);
        appendTail(points, *roads.segment(current));
    }
}

int ringLevel(std::uint16_t segment, const Database::TownMap& roads)
{
    const Database::RoadSegment* road = segmentOf(roads, segment);
    if (road == nullptr) {
        return -1;
    }
    const std::uint32_t type = road->type();
    // The three ranges do not overlap, so their order is free: type 3 gives 1, type 17 gives 2 and
    // type 18 gives 0.
    if (type >= WallRing0 && type <= WallRing0 + 2) {
        return static_cast<int>(type - WallRing0);
    }
    if (type >= MainRing0 && type <= MainRing0 + 2) {
        return static_cast<int>(type - MainRing0);
    }
    if (type >= OuterRing0 && type <= OuterRing0 + 2) {
        return static_cast<int>(type - OuterRing0);
    }
    return -1;
}

int towerJointIndex(std::size_t tower, const Database::Town& town)
{
    if (tower >= town.buildings.size()) {
        return -1;
    }
    const Database::Building* building = town.buildings[tower].get();
    if (building == nullptr || building->type != Database::BuildingType::kDefenseGate) {
        return -1;
    }
    return ringLevel(static_cast<std::uint16_t>(building->road), town.map.roads());
}

} // namespace Shared::DbAccessRoads
