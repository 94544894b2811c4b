/*
 * Plans the road pieces that join a building plot to a town's roads, as a list of points that runs
 * from the road to the plot plus the road and edge where it starts. planAccessPath chooses between
 * four planners, by the angle of the two fronts and by whether a road runs beside the plot; two of
 * them finish through pathFromPolyline. planPathToNearestRoad works without a neighbouring
 * building: it refines the nearest road vertex, lays points around the plot and, when a building
 * blocks the way, detours through planAroundRow and planSideLink. Results go into the caller's
 * RoadPath and reference parameters, and the town map is only read. A true result with an empty
 * path means that no new piece is needed.
 */
#include "shared/Roads/AccessPaths.h"

#include "database/Geometry/Geometry.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "shared/DirectionAngle.h"
#include "shared/Roads/PathHelpers.h"
#include "shared/Roads/PlotTests.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadPathCommit.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/RoadTypes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Shared::DbAccessRoads {

namespace {

constexpr float kSideReach = 8.05f;
constexpr float kBehind = kRoadWidth + kClearance; // 16.025
// Serves both as a cosine-like limit for direction tests and as a distance for corner offsets, so
// changing it moves both kinds of decision.
constexpr float kParallel = 0.025f;
constexpr float kLongRay = 100.0f;
// Cosine of about 0.26 degrees, so two directions count as the same only when they are practically
// on one line.
constexpr float kSameDirection = 0.99999f;
// Both limits are compared with squaredDistance: 0.01 stands for a distance of 0.1 and 2.0 for
// about 1.41.
constexpr float kOnRoad = 0.01f;       // squared
constexpr float kDetourAway = 2.0f;    // squared
// Share of an edge's length that a projected point may reach, so that the point stays short of the
// next vertex and still belongs to its edge.
constexpr float kInnerLimit = 0.999f;
constexpr std::size_t kRowWalk = 10;
// Passed to frontRayOnRoad in place of a side number, which is 0 or 1.
constexpr std::uint8_t kMiddleRay = 255;

using Points = std::vector<Vector2>;

// The list becomes the path, reversed when it runs from the plot to the road.
void takePoints(RoadPath& path, Points list, bool reversed)
{
    if (reversed) {
        std::reverse(list.begin(), list.end());
    }
    path.points = std::move(list);
}

// The ray from start cut back at each crossing with an edge of the road (last edge first); the
// last edge hit, kNone when none.
std::uint16_t cutRayAtRoad(Vector2 start, Vector2& ray, const Database::RoadSegment& road)
{
    std::uint16_t hit = kNone;
    const auto& points = road.points();
    // Each hit shortens the ray, so the edges tested after it can only hit nearer to start. The
    // last hit recorded is therefore the crossing closest to start, and the ray ends there. With
    // three points the loop tests edge 1, then edge 0; with fewer than two it tests nothing.
    for (std::size_t i = points.size(); i-- > 1;) {
        float t = 0.0f;
        if (intersectRays(t, start, ray, points[i - 1], points[i] - points[i - 1])) {
            ray = ray * t;
            hit = static_cast<std::uint16_t>(i - 1);
        }
    }
    return hit;
}

// The nearest point of the road put in front of the list unless the list's first point lies on
// the road; its edge.
std::uint16_t prependNearest(Points& list, const Database::RoadSegment& road)
{
    // The nearest point is collected in a scratch path because appendNearestUnlessOn can only add
    // at the end, while here it has to come first. The list must not be empty, since its first
    // point is the reference.
    RoadPath scratch;
    const std::uint16_t edge = appendNearestUnlessOn(scratch, road, list.front());
    list.insert(list.begin(), scratch.points.begin(), scratch.points.end());
    return edge;
}

bool streetUnder(const Database::Building& building) { return building.town->map.hitsStreet(building.plot); }

// Shared measurements for the four access planners. Corner 0 is paired with side normal 1 and
// corner 1 with side normal 3, so v leads from a along the plot's front to its other front corner.
struct PlotFrame {
    bool beyond;    // the building's front lies beyond the plot's side 1
    Vector2 a;      // the plot's front corner on the building's side, moved forward
    Vector2 g;      // the building's front corner, moved outward
    Vector2 v;      // the plot's side normal towards the building
    float l;        // how far the building's corner stands in front of the plot's front line
    float t;

    PlotFrame(const Database::Building& building, const Database::CollisionBox& plot)
    {
        const auto& b = building.plot;
        beyond = plotBeyondEdge(plot, building);
        a = (beyond ? corner(plot, 0) : corner(plot, 1)) + normal(plot, 0) * kClearance;
        g = (beyond ? corner(b, 0) : corner(b, 1)) + (normal(b, 0) + (beyond ? normal(b, 3) : normal(b, 1))) * kClearance;
        v = beyond ? normal(plot, 1) : normal(plot, 3);
        l = dot((beyond ? corner(b, 0) : corner(b, 1)) - corner(plot, 0), normal(plot, 0));
        // On a box with square corners v is at right angles to the front normal, so the first term
        // vanishes and t is 0.025. The planners treat an l between -t and t as fronts that stand
        // level.
        t = dot(v * kRoadWidth + normal(plot, 0) * kParallel, normal(plot, 0));
    }
};

Vector2 buildingBackCorner(const Database::CollisionBox& b, bool beyond)
{
    return beyond ? corner(b, 3) + (normal(b, 3) + normal(b, 2)) * kClearance
                  : corner(b, 2) + (normal(b, 2) + normal(b, 1)) * kClearance;
}

Vector2 plotFarCorner(const Database::CollisionBox& p, bool beyond)
{
    // The front corner that PlotFrame does not use for a, pushed out past both the front and the
    // side, so a path can turn there without touching the plot.
    return beyond ? corner(p, 1) + (normal(p, 0) + normal(p, 1)) * kClearance
                  : corner(p, 0) + (normal(p, 0) + normal(p, 3)) * kClearance;
}

// Refines the road point o at vertex v of road r with x as the reference point.
void refineRoadPoint(const Database::TownMapContents& map, Vector2 x, std::uint16_t& road, std::uint16_t& vertex,
                     Vector2& o, bool street)
{
    const Database::RoadSegment* segment = map.roads().segment(road);
    const std::size_t n = segment->points().size();
    // An inner vertex has an edge on both sides of it, while an end vertex may continue into other
    // roads through its junction. In a road of four points, vertices 1 and 2 are inner and 0 and 3
    // are ends. Only the end case can change road.
    if (vertex > 0 && std::size_t{vertex} + 1 < n) {
        nearestPointAtInnerVertex(x, *segment, vertex, o);
    } else {
        nearestPointAtRoadEnd(x, map, road, vertex, o, street);
    }
}

std::uint16_t edgeAt(const Database::TownMapContents& map, std::uint16_t road, std::uint16_t vertex)
{
    const std::size_t n = map.roads().segment(road)->points().size();
    // The last vertex starts no edge, so it is given the edge that ends there: with four points,
    // vertex 3 becomes edge 2. The road needs at least two points, otherwise n - 2 wraps around.
    return static_cast<std::uint16_t>(std::min<std::size_t>(vertex, n - 2));
}

} // namespace

void buildingRoad(std::uint16_t& edge, std::uint16_t& road, const Database::Building& building)
{
    edge = kNone;
    road = kNone;
    if (!building.town) {
        return;
    }
    Vector2 point;
    // The building's own road has priority, provided the ray from the middle of its front meets
    // it. Otherwise whatever road lies in front of the building's plot is taken.
    if (roadOf(building) != nullptr && frontRayOnRoad(building, edge, point, kMiddleRay)) {
        road = static_cast<std::uint16_t>(building.road);
        return;
    }
    roadInFrontOfPlot(building.plot, edge, road, building.town->map.roads());
}

// Tries three links in turn: a road met beside the building, a road met on the way from target to
// beyond the front corner, and finally the building's own road by way of that corner. A probe that
// fails ends the search at once instead of moving on to the next link. On success the path ends at
// target. The references edge and road may already be overwritten when the result is false, so
// they count only after true.
bool planSideLink(const Database::Building& building, RoadPath& path, bool side, Vector2 target, std::uint16_t& edge,
                  std::uint16_t& road)
{
    path.reset();
    if (!building.town) {
        return false;
    }
    const Database::TownMapContents& map = building.town->map;
    const auto& b = building.plot;
    const Vector2 s = side ? midpoint(corner(b, 0), corner(b, 3)) : midpoint(corner(b, 1), corner(b, 2));
    const Vector2 k = side ? corner(b, 0) + (normal(b, 0) + normal(b, 3)) * kClearance
                           : corner(b, 1) + (normal(b, 1) + normal(b, 0)) * kClearance;
    const Vector2 e = side ? target + normal(b, 3) * kSideReach : target + normal(b, 1) * kClearance;
    const Vector2 kOut = k + normal(b, 0) * kClearance;

    CrossingFound found;
    if (!probeConnectable(map.roads(), s, e, found)) {
        return false;
    }
    if (found.found()) {
        road = found.road;
        edge = appendNearestUnlessOn(path, *map.roads().segment(found.road), target);
        // The points are empty when target itself lies on the road. There is then no piece to
        // test, and back() would have nothing to return.
        if (!path.points.empty() && pieceHitsBuilding(map, path.points.back(), target)) {
            path.reset();
            return false;
        }
        path.points.push_back(target);
        path.setStart(road, edge);
        return true;
    }
    if (!probeConnectable(map.roads(), target, kOut, found)) {
        return false;
    }
    if (found.found()) {
        if (pieceHitsBuilding(map, found.point, target)) {
            return false;
        }
        road = found.road;
        edge = found.edge;
        path.points = {found.point, target};
        path.setStart(road, edge);
        return true;
    }
    const Database::RoadSegment* own = roadOf(building);
    if (own == nullptr) {
        return false;
    }
    road = static_cast<std::uint16_t>(building.road);
    edge = appendNearestUnlessOn(path, *own, k);
    // Both legs have to be free: from the road to the front corner k and from k to target. The
    // first is left out when k already lies on the road.
    if ((!path.points.empty() && pieceHitsBuilding(map, path.points.back(), k)) || pieceHitsBuilding(map, k, target)) {
        path.reset();
        return false;
    }
    path.points.push_back(k);
    path.points.push_back(target);
    path.setStart(road, edge);
    return true;
}

// Lays a path from u, in front of one front corner of the plot, along the front towards the
// building and on to a road. The sign of e chooses the shape. In corner mode e is the distance by
// which the building's front corner stands ahead of the plot's front line; otherwise it compares
// the plot's side direction with the building's front direction. Each list is built with the road
// end first.
bool planPlotAccess(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path,
                    bool cornerMode)
{
    path.reset();
    if (!building.town) {
        return false;
    }
    const Database::TownMapContents& map = building.town->map;
    std::uint16_t frontEdge = kNone;
    std::uint16_t frontRoad = kNone;
    roadInFrontOfPlot(plot, frontEdge, frontRoad, map.roads());
    if (frontRoad != kNone) {
        return true;
    }
    const Database::RoadSegment* r = roadOf(building);
    if (r == nullptr) {
        return false;
    }
    const auto& b = building.plot;
    const bool f = plotBeyondEdge(plot, building);
    const Vector2 v = f ? normal(plot, 1) : normal(plot, 3);
    const float e = cornerMode ? dot(normal(plot, 0), corner(b, 0) - corner(plot, 0)) : dot(v, normal(b, 0));
    const Vector2 u = (f ? corner(plot, 0) : corner(plot, 1)) + normal(plot, 0) * kClearance;
    const Vector2 cOther = f ? corner(plot, 1) : corner(plot, 0);
    const Vector2 m = f ? normal(b, 3) : normal(b, 1);

    std::uint16_t road = static_cast<std::uint16_t>(building.road);
    std::uint16_t edge = kNone;
    Points list;
    CrossingFound found;
    if (e < -kParallel) {
        if (cornerMode) {
            const Vector2 q = cOther + normal(plot, 0) * kClearance + v * kClearance;
            // The callback overwrites found and lets the walk go on, so the last crossing reported
            // on the way from u to q is the one kept. That leaves out any road stretch passed
            // before it.
            forEachCrossing(map.roads(), u, q, ProbeStep::SkipEdge, [&](std::uint16_t id, std::uint16_t at, Vector2 p) {
                found = {id, at, p};
                return true;
            });
            if (found.found()) {
                list = {found.point, u};
            } else {
                // Nothing crossed the front, so the search turns the corner at q and runs back
                // along the plot's side. The bend q then has to stay in the path.
                forEachCrossing(map.roads(), q, cOther + v * kClearance, ProbeStep::SkipEdge,
                                [&](std::uint16_t id, std::uint16_t at, Vector2 p) {
                                    found = {id, at, p};
                                    return true;
                                });
                if (found.found()) {
                    list = {found.point, q, u};
                } else {
                    list = {q, u};
                    edge = prependNearest(list, *r);
                }
            }
        } else {
            Vector2 ray = v * kRoadWidth;
            // The ray stops at the building's road if it meets it within a road's width; q then
            // lies on that road and the hit edge is the start. Without a hit, the nearest point of
            // the road is put before q.
            const std::uint16_t hit = cutRayAtRoad(u, ray, *r);
            const Vector2 q = u + ray;
            list = {q, u};
            if (hit != kNone) {
                edge = hit;
            } else {
                edge = prependNearest(list, *r);
            }
        }
    } else if (e > kParallel) {
        if (cornerMode) {
            const Vector2 q = u + v * 8.0f;
            const Vector2 o = (f ? corner(b, 0) : corner(b, 1)) + normal(b, 0) * kClearance + m * kClearance;
            forEachCrossing(map.roads(), q, o + normal(b, 0) * kClearance, ProbeStep::NextRoad,
                            [&](std::uint16_t id, std::uint16_t at, Vector2 p) {
                                found = {id, at, p};
                                return true;
                            });
            if (found.found()) {
                list = {found.point, q, u};
            } else {
                list = {o, q, u};
                edge = prependNearest(list, *r);
            }
        } else {
            const Vector2 h = (f ? corner(b, 1) : corner(b, 0)) + normal(b, 0) * kClearance;
            float t = 0.0f;
            // Looks for the bend where the line along the plot's front meets the line in front of
            // the building's front. The first ray is v * kBehind, so t is a fraction of that
            // length and the bend is found by scaling with it.
            if (intersectRays(t, u, v * kBehind, h, m * kLongRay)) {
                list = {u + v * (kBehind * t), u};
            } else {
                const Vector2 q = u + v * kBehind;
                const Vector2 hOut = h + m * kBehind;
                // Without a bend, the path needs hOut only if q lies further along m than hOut
                // does. Otherwise q alone is joined to the road.
                list = dot(m, q - hOut) > 0.0f ? Points{hOut, q, u} : Points{q, u};
            }
            edge = prependNearest(list, *r);
        }
    } else {
        Vector2 q = cOther + normal(plot, 0) * kClearance;
        const auto closest = r->closestPoint(q);
        if (!closest) {
            return false;
        }
        // closestPoint can give the last vertex as its index, so it is limited to the last edge, n
        // - 2.
        edge = std::min<std::uint16_t>(closest->index, static_cast<std::uint16_t>(r->points().size() - 2));
        if (closest->onLine) {
            const std::size_t after = std::size_t{edge} + 1;
            if (after < r->points().size()) {
                const Vector2 vertex = r->points()[after];
                Vector2 toVertex = vertex - q;
                Vector2 toU = u - q;
                const float vertexDistance = squaredLength(toVertex);
                const float uDistance = squaredLength(toU);
                normalizeLength(toVertex);
                normalizeLength(toU);
                // If the road already runs from q straight towards u, the path starts at the
                // road's next vertex instead of doubling the road. With the vertex 3 units from q
                // and u 10 units away in the same direction, 9 < 100 and the dot product is 1, so
                // q moves to the vertex.
                if (vertexDistance < uDistance && dot(toVertex, toU) > kSameDirection) {
                    q = vertex;
                    edge = static_cast<std::uint16_t>(std::min<std::size_t>(after, r->points().size() - 2));
                }
            }
            list = {q, u};
        } else {
            const Vector2 o = closest->point;
            const float apart = Database::squaredDistance(o, q);
            if (apart < kOnRoad) {
                // The cross product is twice the area of the triangle u, q, o and shows how much
                // of a bend q makes. With u at (0, 0) and q at (10, 0), an o at (10, 1) gives 10
                // and q stays. An o at (11, 0) gives 0, and the path goes straight from o to u.
                list = {o, u};
            } else if (apart >= kDetourAway || std::fabs(cross(q - u, o - u)) > 1.0f) {
                list = {o, q, u};
            } else {
                list = {o, u};
            }
        }
    }
    // A crossing found by one of the probes may belong to another road than the building's, so it
    // replaces the start road and edge set before.
    if (found.found()) {
        road = found.road;
        edge = found.edge;
    }
    takePoints(path, std::move(list), false);
    path.setStart(road, edge);
    if (!pathIsFree(map, path.points)) {
        path.reset();
        return false;
    }
    extendToRoad(path, map, streetUnder(building));
    return true;
}

bool accessIsAcross(float frontDot) { return std::fabs(frontDot) > kParallel; }

// A road already in front of the plot settles the answer without a path: only its type decides.
// Otherwise the building must have a road of its own. With no road beside the plot the path is led
// to the building's road; with a connectable one it is led to that road, and with any other type
// there is no access. The path is left empty whenever the result is false.
bool planAccessPath(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path)
{
    path.reset();
    if (!building.town) {
        return false;
    }
    const Database::TownMapContents& map = building.town->map;
    std::uint16_t frontEdge = kNone;
    std::uint16_t frontRoad = kNone;
    roadInFrontOfPlot(plot, frontEdge, frontRoad, map.roads());
    if (frontRoad != kNone) {
        return isConnectable(map.roads().segment(frontRoad)->type());
    }
    if (roadOf(building) == nullptr) {
        return false;
    }
    const bool f = plotBeyondEdge(plot, building);
    const std::uint16_t beside = roadBesidePlot(building, !f);
    const bool across = accessIsAcross(dot(normal(plot, 0), normal(building.plot, 0)));
    bool usable = false;
    if (beside == kNone) {
        across ? accessAcross(building, plot, path) : accessParallel(building, plot, path);
        usable = !path.points.empty() && pathIsFree(map, path.points);
    } else if (isConnectable(map.roads().segment(beside)->type())) {
        across ? accessAcrossBeside(building, plot, path, beside) : accessParallelBeside(building, plot, path, beside);
        usable = pathIsFree(map, path.points);
    }
    if (!usable) {
        path.reset();
    }
    return usable;
}

// Turns a polyline that runs from the plot to the road into a path that runs the other way. The
// point at k only lengthens the probe beyond the last real point, k - 1, and never enters the
// path. With points {a, p, g, end} and k = 3, the probe runs from p to end; a crossing c replaces
// g and the path becomes c, p, a. The caller's points are changed by this. A k below 2 or outside
// the span leaves the path empty.
void pathFromPolyline(RoadPath& path, const Database::TownMapContents& map, std::span<Vector2> points, std::size_t k,
                      std::uint16_t fallbackRoad)
{
    path.reset();
    if (k < 2 || k >= points.size()) {
        return;
    }
    CrossingFound last;
    // The straight line from k - 2 to k is probed, not the bend at k - 1, and the last crossing
    // reported wins.
    forEachCrossing(map.roads(), points[k - 2], points[k], ProbeStep::SkipEdge,
                    [&](std::uint16_t road, std::uint16_t edge, Vector2 at) {
                        last = {road, edge, at};
                        return true;
                    });
    Points list;
    if (last.found()) {
        // A crossed road that cannot be connected ends the planning with an empty path; the
        // fallback road is not tried in that case.
        if (!isConnectable(map.roads().segment(last.road)->type())) {
            return;
        }
        points[k - 1] = last.point;
        path.setStart(last.road, last.edge);
    } else {
        const Database::RoadSegment* fallback = map.roads().presentSegment(fallbackRoad);
        if (fallback == nullptr) {
            return;
        }
        RoadPath nearest;
        // With no crossing, the path starts at the nearest point of the fallback road. That point
        // is left out when the polyline's end already lies on the road, so no point is doubled.
        const std::uint16_t edge = appendNearestUnlessOn(nearest, *fallback, points[k - 1]);
        list = nearest.points;
        path.setStart(fallbackRoad, edge);
    }
    for (std::size_t i = k; i-- > 0;) {
        list.push_back(points[i]);
    }
    path.points = std::move(list);
}

// Leads from the plot's front to the building's front corner. When one front stands ahead of the
// other, extra bends are put in between; when they are level, the list is just a, g and the probe
// point. That is the shortest list pathFromPolyline accepts, as k is then 2.
void accessParallel(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path)
{
    const auto& b = building.plot;
    const PlotFrame frame(building, plot);
    Points list = {frame.a};
    if (frame.l > frame.t) {
        list.push_back(frame.a + frame.v * kClearance);
        list.push_back(buildingBackCorner(b, frame.beyond));
    } else if (frame.l < -frame.t) {
        list.push_back(plotFarCorner(plot, frame.beyond));
        list.push_back(frame.beyond ? corner(b, 0) + (normal(b, 2) + normal(b, 3)) * kClearance
                                    : corner(b, 1) + (normal(b, 2) + normal(b, 1)) * kClearance);
    }
    list.push_back(frame.g);
    list.push_back(frame.g + normal(b, 0) * kClearance);
    const Database::TownMapContents& map = building.town->map;
    pathFromPolyline(path, map, list, list.size() - 1, static_cast<std::uint16_t>(building.road));
    // Only a path whose far end is not yet tied to a road is extended.
    if (path.endRoad == kNone) {
        extendToRoad(path, map, streetUnder(building));
    }
}

void accessParallelBeside(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path,
                          std::uint16_t beside)
{
    path.reset();
    const Database::TownMapContents& map = building.town->map;
    const PlotFrame frame(building, plot);
    Points list = {frame.a};
    if (frame.l > frame.t) {
        // Starts at the front corner next to the building and moves back along the front, so u
        // still lies before the plot and not past its side.
        const Vector2 u = (frame.beyond ? corner(plot, 1) : corner(plot, 0)) + normal(plot, 0) * kClearance +
                          (frame.beyond ? normal(plot, 3) : normal(plot, 1)) * kClearance;
        const Vector2 h = buildingBackCorner(building.plot, frame.beyond);
        CrossingFound found;
        forEachCrossing(map.roads(), u, h, ProbeStep::NextEdge,
                        [&](std::uint16_t id, std::uint16_t at, Vector2 p) {
                            found = {id, at, p};
                            return true;
                        });
        // A road crossed on the way to the building's back corner is nearer than the one beside
        // the plot, so the path starts there and beside is not used. This list is already in
        // road-to-plot order and needs no reversal.
        if (found.found()) {
            path.points = {found.point, u, frame.a};
            path.setStart(found.road, found.edge);
            return;
        }
        list.push_back(u);
    } else if (frame.l < -frame.t) {
        list.push_back(plotFarCorner(plot, frame.beyond));
    }
    const Database::RoadSegment& w = *map.roads().segment(beside);
    RoadPath nearest;
    const std::uint16_t edge = appendNearestUnlessOn(nearest, w, list.back());
    list.insert(list.end(), nearest.points.begin(), nearest.points.end());
    // The list was built from the plot outwards, so it is reversed to start at the road.
    takePoints(path, std::move(list), true);
    path.setStart(beside, edge);
}

void accessAcross(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path)
{
    const auto& b = building.plot;
    const PlotFrame frame(building, plot);
    const float x = dot(normal(plot, 0), normal(b, 0));
    Points list;
    float t = 0.0f;
    // With fronts turned away from each other or at right angles, the bend is looked for only
    // within short rays, and if they miss, the ends of both rays become two bends. With fronts
    // turned the same way the rays are 100 long, and a miss leads the path past the plot's other
    // front corner.
    if (x <= 0.0f) {
        const Vector2 ray = frame.v * kBehind;
        if (intersectRays(t, frame.a, ray, frame.g, normal(b, 2) * 20.05f)) {
            list = {frame.a, frame.a + ray * t};
        } else {
            list = {frame.a, frame.a + ray, frame.g + normal(b, 2) * 20.05f};
        }
    } else {
        const Vector2 ray = frame.v * kLongRay;
        if (intersectRays(t, frame.a, ray, frame.g, normal(b, 2) * kLongRay)) {
            list = {frame.a, frame.a + ray * t};
        } else {
            list = {frame.a, (frame.beyond ? corner(plot, 1) : corner(plot, 0)) + normal(plot, 0) * kClearance};
        }
    }
    list.push_back(frame.g);
    // A probe point beyond g. Passing list.size() - 1 as k makes pathFromPolyline use it for the
    // search and then drop it.
    list.push_back(frame.g + normal(b, 0) * kClearance);
    pathFromPolyline(path, building.town->map, list, list.size() - 1, static_cast<std::uint16_t>(building.road));
}

void accessAcrossBeside(const Database::Building& building, const Database::CollisionBox& plot, RoadPath& path,
                        std::uint16_t beside)
{
    path.reset();
    const auto& b = building.plot;
    const PlotFrame frame(building, plot);
    const Database::RoadSegment& w = *building.town->map.roads().segment(beside);
    const float x = dot(normal(plot, 0), normal(b, 0));
    Points list;
    if (x <= 0.0f) {
        const Vector2 h = (frame.beyond ? corner(b, 0) : corner(b, 1)) +
                          (frame.beyond ? normal(b, 3) : normal(b, 1)) * kClearance;
        const Vector2 ray = frame.v * kBehind;
        float t = 0.0f;
        if (intersectRays(t, frame.a, ray, h, normal(b, 2) * kLongRay)) {
            list = {frame.a, frame.a + ray * t};
        } else {
            list = {frame.a, frame.a + ray};
            const Vector2 hBack = h + normal(b, 2) * kBehind;
            // The ray's end lies further behind the building than hBack, so hBack is added as a
            // bend before the path turns to the road.
            if (dot(normal(b, 2), frame.a + ray - hBack) > 0.0f) {
                list.push_back(hBack);
            }
        }
    } else {
        Vector2 ray = frame.v * kRoadWidth;
        // The road beside the plot already crosses the front within a road's width, so no points
        // are laid and the path stays empty.
        if (cutRayAtRoad(frame.a, ray, w) != kNone) {
            return;
        }
        list = {frame.a, frame.a + ray};
    }
    RoadPath nearest;
    const std::uint16_t edge = appendNearestUnlessOn(nearest, w, list.back());
    list.insert(list.end(), nearest.points.begin(), nearest.points.end());
    takePoints(path, std::move(list), true);
    path.setStart(beside, edge);
}

// Projects x onto the two edges that meet at the vertex, so the vertex must have a neighbour on
// each side. With the vertex at (0, 0), neighbours at (-10, 0) and (0, 10) and x at (-4, 1), the
// distances are 1 and 4; the earlier edge wins and out is (-4, 0). On return vertex is the index
// of the edge that holds out, hence one less for the earlier edge.
void nearestPointAtInnerVertex(Vector2 x, const Database::RoadSegment& segment, std::uint16_t& vertex, Vector2& out)
{
    const auto& points = segment.points();
    const Vector2 at = points[vertex];
    struct Side {
        Vector2 u;
        float t = 0.0f;
        float distance = 0.0f; // 0 when x does not project onto the edge
    };
    const auto sideOf = [&](Vector2 other) {
        Side side;
        side.u = other - at;
        const float length = normalizeLength(side.u);
        side.t = dot(side.u, x - at);
        if (side.t > 0.0f) {
            side.distance = std::fabs(cross(side.u, x - at));
            // An x beyond the far end is held back on the edge: on an edge of length 10 a
            // projection of 20 becomes 9.99.
            side.t = std::min(side.t, kInnerLimit * length);
        }
        return side;
    };
    const Side earlier = sideOf(points[vertex - 1]);
    const Side later = sideOf(points[vertex + 1]);
    // The edge whose line lies nearer to x wins.
    if (earlier.distance > 0.0f && (later.distance <= 0.0f || earlier.distance < later.distance)) {
        out = at + earlier.u * earlier.t;
        vertex = static_cast<std::uint16_t>(vertex - 1);
    } else if (later.distance > 0.0f) {
        out = at + later.u * later.t;
    } else {
        out = at;
    }
}

// Starts from the road's end vertex and looks at the first edge of each road at the junction
// there, the road itself included. A nearer point on one of them changes road as well as vertex.
// The vertex returned is the end at the junction, not an edge: for a road of five points that ends
// there it is 4, which edgeAt turns into edge 3.
void nearestPointAtRoadEnd(Vector2 x, const Database::TownMapContents& map, std::uint16_t& road, std::uint16_t& vertex,
                           Vector2& out, bool street)
{
    const Database::TownMap& roads = map.roads();
    const Database::RoadSegment* segment = roads.segment(road);
    out = segment->points()[vertex];
    float best = Database::squaredDistance(out, x);
    const std::uint16_t junctionId = vertex == 0 ? segment->junctionA() : segment->junctionB();
    const Database::RoadJunction* junction = roads.junction(junctionId);
    if (junction == nullptr) {
        return;
    }
    for (const std::uint16_t id : junction->segments()) {
        const Database::RoadSegment* other = roads.presentSegment(id);
        if (other == nullptr || other->points().size() < 2 || !inClass(other->type(), street)) {
            continue;
        }
        const auto& points = other->points();
        const bool fromStart = other->junctionA() == junctionId;
        const std::size_t endIndex = fromStart ? 0 : points.size() - 1;
        const Vector2 from = points[endIndex];
        const Vector2 to = points[fromStart ? 1 : points.size() - 2];
        // The parameter runs from the junction outwards and is capped at the edge's far end. The
        // negated comparison below drops points behind the junction and also a NaN.
        const float t = std::min(projectionParameter(to, from, x), 1.0f);
        if (!(t > 0.0f)) {
            continue;
        }
        const Vector2 candidate = from + (to - from) * t;
        const float distance = Database::squaredDistance(candidate, x);
        if (distance < best) {
            best = distance;
            out = candidate;
            road = id;
            vertex = static_cast<std::uint16_t>(endIndex);
        }
    }
}

// Gives two or three points that lead from the plot's front towards o, nearest to the plot first;
// callers walk them backwards. The first is always in front of the corner on the side away from o,
// so the new road covers the whole front. Take a front from (-5, 0) to (5, 0) that faces +y. An o
// ahead of it needs two points, while an o at (3, -20) lies behind the plot and needs a third one
// at the back corner.
std::size_t approachPoints(Vector2 s, std::array<Vector2, 3>& out, Vector2 o, const Database::CollisionBox& plot)
{
    const bool g = dot(normal(plot, 3), o - s) <= 0.0f;
    out[0] = (g ? corner(plot, 0) : corner(plot, 1)) + normal(plot, 0) * kClearance;
    const Vector2 c = g ? corner(plot, 1) : corner(plot, 0);
    if (dot(normal(plot, 0), o - s) > 0.0f) {
        out[1] = c + normal(plot, 0) * kClearance;
        return 2;
    }
    const Vector2 side = g ? normal(plot, 1) : normal(plot, 3);
    out[1] = c + side * kClearance + normal(plot, 0) * kClearance;
    if (dot(side, o - out[1]) >= 0.0f) {
        return 2;
    }
    out[2] = (g ? corner(plot, 2) : corner(plot, 3)) + (side + normal(plot, 2)) * kClearance;
    return 3;
}

// Walks along the row of buildings until x lies in front of one of them, whose front ray then
// gives a path of a single road point. If the row ends first, the path goes round the side of the
// last building through planSideLink. Either way the last point is where the caller continues.
bool planAroundRow(Vector2 x, const Database::Building& building, std::uint8_t side, std::uint16_t& road,
                   std::uint16_t& edge, RoadPath& path)
{
    path.reset();
    std::vector<const Database::Building*> visited;
    const Database::Building* current = &building;
    for (std::size_t step = 0; step < kRowWalk && current != nullptr; ++step) {
        visited.push_back(current);
        const auto& b = current->plot;
        if (dot(normal(b, 0), x - corner(b, 0)) >= 0.0f) {
            Vector2 point;
            if (!frontRayOnRoad(*current, edge, point, side) && !frontRayOnRoad(*current, edge, point, kMiddleRay)) {
                return false;
            }
            road = static_cast<std::uint16_t>(current->road);
            path.points = {point};
            path.setStart(road, edge);
            return true;
        }
        const Database::Building* next = current->links[side == 0 ? 0 : 1].get();
        if (next == nullptr) {
            next = current->links[2].get();
        }
        // The links can lead back to a building already passed, so a visited one ends the walk, as
        // does a missing neighbour.
        if (next == nullptr || std::find(visited.begin(), visited.end(), next) != visited.end()) {
            break;
        }
        current = next;
    }
    const auto& b = current->plot;
    const bool left = side == 0;
    const Vector2 outer = left ? corner(b, 0) + normal(b, 3) * kClearance : corner(b, 1) + normal(b, 1) * kClearance;
    // When the row ends or turns back, x is behind the current building and the corner point moves
    // to the back. Only after the full ten steps, with current already on a building not yet
    // tested, can x be in front.
    const Vector2 away = dot(normal(b, 0), x - corner(b, 0)) >= 0.0f ? normal(b, 0) : normal(b, 2);
    return planSideLink(*current, path, left, outer + away * kClearance, edge, road);
}

bool planPathToNearestRoad(const Database::TownMapContents& map, const Database::CollisionBox& plot, RoadPath& path,
                           bool street)
{
    path.reset();
    const Vector2 s = midpoint(corner(plot, 0), corner(plot, 1));
    std::uint16_t road = kNone;
    std::uint16_t vertex = kNone;
    nearestRoadVertex(map, s, road, vertex, street);
    // With no road to join, the plan succeeds with an empty path.
    if (road == kNone) {
        return true;
    }
    Vector2 o = map.roads().segment(road)->points()[vertex];
    refineRoadPoint(map, s, road, vertex, o, street);
    std::array<Vector2, 3> approach;
    std::size_t count = approachPoints(s, approach, o, plot);
    // The road point was first chosen for the middle of the front. It is refined again for the
    // approach point nearer to the road, since the path arrives there; approachPoints always fills
    // that entry.
    refineRoadPoint(map, approach[1], road, vertex, o, street);
    std::uint16_t oEdge = edgeAt(map, road, vertex);

    Database::CollisionBox piece;
    piece.setFromSegment(o, approach[count - 1]);
    if (const Database::Building* blocking = map.hitsNodesFrom(piece, nullptr)) {
        struct Detour {
            RoadPath path;
            std::uint16_t road = kNone;
            std::uint16_t edge = kNone;
            bool ok = false;
        };
        std::array<Detour, 2> sides;
        for (std::uint8_t c = 0; c < 2; ++c) {
            Detour& d = sides[c];
            // A detour counts only if its last point can also reach the outermost approach point
            // without hitting a building. Both ways round are planned before choosing; the one
            // that ends nearer to the plot's front wins, and side 0 wins a tie.
            d.ok = planAroundRow(approach[count - 1], *blocking, c, d.road, d.edge, d.path) && !d.path.points.empty() &&
                   !pieceHitsBuilding(map, d.path.points.back(), approach[count - 1]);
        }
        const Detour* best = nullptr;
        if (sides[0].ok && sides[1].ok) {
            best = Database::squaredDistance(sides[0].path.points.back(), s) <=
                           Database::squaredDistance(sides[1].path.points.back(), s)
                       ? &sides[0]
                       : &sides[1];
        } else if (sides[0].ok || sides[1].ok) {
            best = sides[0].ok ? &sides[0] : &sides[1];
        }
        if (best == nullptr) {
            path.reset();
            return false;
        }
        o = best->path.points.back();
        road = best->road;
        oEdge = best->edge;
        if (best->path.points.size() > 1) {
            // All detour points but the last become the start of the path. The last is the new o,
            // which is added further down, after it may have moved.
            path.points.assign(best->path.points.begin(), best->path.points.end() - 1);
        }
        // The road point has changed, so the side from which the plot is approached may have
        // changed with it.
        count = approachPoints(s, approach, o, plot);
        // Where the detour's last leg crosses the line in front of the plot, the road point moves
        // up to it and the plot is reached along that line.
        float t = 0.0f;
        if (count == 2 && !path.points.empty() &&
            intersectRays(t, o, path.points.back() - o, approach[0], approach[1] - approach[0])) {
            o = o + (path.points.back() - o) * t;
            count = 1;
        }
    }
    path.points.push_back(o);
    for (std::size_t i = count; i-- > 0;) {
        const Vector2 next = approach[i];
        if (pieceHitsBuilding(map, next, path.points.back())) {
            path.reset();
            return false;
        }
        bool clear = true;
        forEachCrossing(map.roads(), path.points.back(), next, ProbeStep::NextRoad,
                        [&](std::uint16_t id, std::uint16_t at, Vector2) {
                            // A new leg may touch only the road it starts from, and there only the
                            // edge at o or the one after it, because o can lie on the vertex they
                            // share. Any other crossing rejects the whole path.
                            if (id != road || (at != oEdge && at != oEdge + 1)) {
                                clear = false;
                                return false;
                            }
                            return true;
                        });
        if (!clear) {
            path.reset();
            return false;
        }
        path.points.push_back(next);
    }
    path.setStart(road, oEdge);
    return true;
}

// Places a building's box on the middle of a gate road's edge, facing across the road. The first
// and last edges are refused: with four points only edge 1 passes, since 1 + 2 < 4 but 2 + 2 is
// not. The box is left untouched when the result is false.
bool boxOnGateRoad(const Database::RoadSegment* segment, std::uint16_t edge, std::uint32_t buildingType,
                   Database::CollisionBox& box)
{
    if (segment == nullptr || segment->type() != GateRoad || edge < 1 ||
        std::size_t{edge} + 2 >= segment->points().size()) {
        return false;
    }
    const Vector2 a = segment->points()[edge];
    const Vector2 b = segment->points()[edge + 1];
    const Vector2 d = b - a;
    // The edge direction turned by a right angle: an edge along (10, 0) gives (0, -10), which is
    // then normalized to (0, -1).
    Vector2 n{d.y, -d.x};
    normalizeLength(n);
    box.setFromPose(Database::Pose{0.0f, 0.0f, directionAngle(n)}, buildingType);
    const Vector2 centre = box.getCentre();
    const Vector2 middle = midpoint(a, b);
    // The pose's origin need not be the box's centre, so the box is first turned at the origin and
    // then moved by the difference between the edge's middle and its actual centre.
    box.translate(middle.x - centre.x, middle.y - centre.y);
    box.updateExtremes();
    return true;
}

} // namespace Shared::DbAccessRoads
