/*
 * Plans roads around building plots: along one side to the rear, behind a row, between two linked
 * buildings, and across the gap between two dead ends. The planners empty the path first, then
 * collect its points and note the roads it starts and ends on; those for buildings keep a
 * clearance from the plots and probe the ground on the way. The map is only read here, so laying
 * the path is a separate step. A path counts only when true is returned, since some failures leave
 * points in it.
 */
#include "shared/Roads/RowRoads.h"

#include "database/Geometry/Geometry.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "shared/Roads/AccessPaths.h"
#include "shared/Roads/PathHelpers.h"
#include "shared/Roads/PlotTests.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/RoadTypes.h"

#include <array>
#include <cmath>

namespace Shared::DbAccessRoads {

namespace {

constexpr float kSideReach = 8.05f;                    // two clearances
constexpr float kBehind = kRoadWidth + kClearance;     // 16.025
constexpr float kDeadEndRadius = 2.68f;
constexpr float kSamePoint = 0.0025f;                  // squared: 0.05 apart
constexpr float kRowStep = 6.0375f;
constexpr float kRowGap = 0.05f;
constexpr float kPastStart = 1.1920929e-7f;
constexpr float kDeadEndJoin = 4.0f;

enum class NeighbourMode : std::uint8_t { None, Wide, Near };

bool pathFree(const Database::TownMapContents& map, const RoadPath& path) { return pathIsFree(map, path.points); }

// The road behind the point: roads of the class found on the probe from u to h, which shortens
// before crossings of other classes.
bool reachRoadBehind(const Database::TownMapContents& map, bool street, Vector2 u, Vector2 h, RoadPath& path)
{
    const Database::TownMap& roads = map.roads();
    Vector2 end = h;
    std::uint16_t found = kNone;
    std::uint16_t foundEdge = kNone;
    std::uint16_t road = 0;
    std::uint16_t edge = 0;
    while (nextRoadCrossing(edge, roads, u, end, road)) {
        if (inClass(roads.segment(road)->type(), street)) {
            found = road;
            foundEdge = edge;
        } else {
            // A road outside the class holds the probe one clearance short of it: a crossing 12
            // away from u leaves a length of 7.975. At 8.05 or nearer the search ends instead.
            Vector2 back = end - u;
            const float length = normalizeLength(back);
            if (length <= kSideReach) {
                break;
            }
            end = u + back * (length - kClearance);
        }
        edge = static_cast<std::uint16_t>(edge + 2);
    }
    const std::array<Vector2, 2> piece = {u, end};
    if (found == kNone || !pathIsFree(map, piece)) {
        return false;
    }
    path.setEnd(found, foundEdge);
    path.points.push_back(end);
    return true;
}

} // namespace

bool planBuildingAccess(const Database::Building& building, bool side, RoadPath& path)
{
    path.reset();
    if (!building.town) {
        return false;
    }
    const Database::TownMapContents& map = building.town->map;
    const Database::TownMap& roads = map.roads();
    const Database::RoadSegment* ownRoad = roadOf(building);
    const bool street = ownRoad != nullptr && isStreetClass(ownRoad->type());
    const auto& box = building.plot;
    const Vector2 s = side ? corner(box, 1) : corner(box, 0);
    const Vector2 n = side ? normal(box, 1) : normal(box, 3);
    // A road within 8.05 outward of the front corner on this side refuses the plan.
    if (probeMeetsRoad(roads, s, s + n * kSideReach)) {
        return false;
    }
    // For a side with its front corner at (0, 0), rear corner at (0, -10), side normal (1, 0) and
    // front normal (0, 1), u is (4.025, -10), c is (4.025, 4.025), l is (4.025, 8.05) and h is
    // (4.025, -26.025). All four lie on one line beside the plot.
    const Vector2 u = (side ? corner(box, 2) : corner(box, 3)) + n * kClearance;
    const Vector2 c = s + n * kClearance + normal(box, 0) * kClearance;
    const Vector2 l = c + normal(box, 0) * kClearance;
    const Vector2 h = u + normal(box, 2) * kBehind;

    // Every hit shortens the probe and overwrites the last one, so what remains is the crossing
    // nearest to u. That one alone decides: if its road is of the other class, the plan fails even
    // when a fitting road lies farther off.
    CrossingFound last;
    forEachCrossing(roads, u, l, ProbeStep::SkipEdge, [&](std::uint16_t road, std::uint16_t edge, Vector2 at) {
        last.road = road;
        last.edge = edge;
        last.point = at;
        return true;
    });
    if (last.found()) {
        if (!inClass(roads.segment(last.road)->type(), street)) {
            return false;
        }
        path.points = {last.point, u};
        path.setStart(last.road, last.edge);
    } else {
        // With no crossing, the path has to come from the building's own road, by way of c, to u.
        if (ownRoad == nullptr) {
            return false;
        }
        const std::uint16_t edge = appendNearestUnlessOn(path, *ownRoad, c);
        path.points.push_back(c);
        path.points.push_back(u);
        path.setStart(static_cast<std::uint16_t>(building.road), edge);
    }
    if (!pathFree(map, path)) {
        path.reset();
        return false;
    }
    std::uint16_t deadEnd = kNone;
    nearestDeadEnd(roads, u, kDeadEndRadius, deadEnd, building.onStreet() != 0);
    if (deadEnd != kNone) {
        const auto& endPoints = roads.segment(deadEnd)->points();
        path.setEnd(deadEnd, static_cast<std::uint16_t>(endPoints.size() - 1));
        // An end closer than 0.05 replaces the last point, as appending it would leave an edge of
        // almost no length.
        if (Database::squaredDistance(endPoints.back(), u) < kSamePoint) {
            path.points.back() = endPoints.back();
        } else {
            path.points.push_back(endPoints.back());
        }
        return true;
    }
    // The result is ignored on purpose: without a road behind, the path is left unchanged, ends at
    // u and still counts.
    reachRoadBehind(map, street, u, h, path);
    return true;
}

bool planRowRoad(const Database::Building& building, bool side, RoadPath& path)
{
    path.reset();
    // A building with links[2] set is refused here; planRowLink takes that case.
    if (!building.town || building.links[2]) {
        return false;
    }
    const Database::TownMapContents& map = building.town->map;
    const bool street = building.onStreet() != 0;
    const auto& box = building.plot;
    const std::size_t k = side ? 2 : 3;
    const Vector2 m = side ? normal(box, 1) : normal(box, 3);
    const Vector2 mOpposite = side ? normal(box, 3) : normal(box, 1);
    // One clearance behind the rear corner on the chosen side. The probe to p1 goes outward from
    // here, and the road behind the plot runs the opposite way.
    const Vector2 p0 = corner(box, k) + normal(box, 2) * kClearance;
    Vector2 p1 = p0 + m * kSideReach;
    std::uint16_t road = kNone;
    std::uint16_t edge = kNone;
    if (!probeIsFree(p0, road, edge, street, p1, map)) {
        return false;
    }
    if (road != kNone) {
        path.points.push_back(p1);
        path.setStart(road, edge);
    } else {
        // With no road straight outward, the same probe is tried 6.0375 nearer the front. The path
        // then begins at the point of that road nearest to p2, its ends included.
        const Vector2 forward = normal(box, 0) * kRowStep;
        CrossingFound found;
        if (!probeOfClass(map.roads(), p0 + forward, p1 + forward, street, found) || !found.found()) {
            return false;
        }
        const Vector2 p2 = corner(box, k) + normal(box, 2) * kClearance + m * kClearance;
        Vector2 roadNormal;
        Vector2 projected;
        std::uint16_t projectedEdge = 0;
        float t = 0.0f;
        if (!projectOnRoad(roadNormal, *map.roads().segment(found.road), p2, projected, projectedEdge, t, true)) {
            return false;
        }
        path.points = {projected, p2};
        path.setStart(found.road, projectedEdge);
    }

    const Database::Building* neighbour = building.links[side ? 1 : 0].get();
    NeighbourMode mode = NeighbourMode::None;
    Vector2 far = corner(box, side ? 3 : 2) + normal(box, 2) * kClearance;
    if (neighbour != nullptr) {
        if (neighbour->links[2]) {
            far = p0 + mOpposite * 8.0f;
        } else if (dot(normal(box, 0), corner(neighbour->plot, 0) - corner(box, 0) + normal(box, 0) * 0.1f) <= 0.0f) {
            // The added 0.1 is a tolerance: a neighbour whose front is set back by 2 gives -1.9
            // and is Near, one level with this plot gives 0.1 and is Wide. The reaches 7.975 and
            // 16.025 are the road width less and plus one clearance.
            mode = NeighbourMode::Near;
            far = p0 + mOpposite * 7.975f;
        } else {
            mode = NeighbourMode::Wide;
            far = p0 + mOpposite * kBehind;
        }
    }
    CrossingFound found;
    if (!probeOfClass(map.roads(), p0, far, street, found)) {
        return false;
    }
    if (found.found()) {
        path.setStart(found.road, found.edge);
        far = found.point;
        // A road met on the way ends the run there, so the legs behind the neighbour are skipped.
        mode = NeighbourMode::None;
    }
    path.points.push_back(far);
    if (!pathFree(map, path)) {
        return false;
    }
    // A mode other than None is set only when a neighbour exists, so the pointer can be used
    // without a test.
    if (mode != NeighbourMode::None) {
        const auto& other = neighbour->plot;
        const Vector2 otherSide = mode == NeighbourMode::Wide ? (side ? normal(other, 3) : normal(other, 1))
                                                              : (side ? normal(other, 1) : normal(other, 3));
        const Vector2 near = corner(other, k) + otherSide * kClearance + normal(other, 2) * kClearance;
        const Vector2 back = corner(other, side ? 3 : 2) + normal(other, 2) * kClearance;
        std::array<Vector2, 2> legs = {near, back};
        // The first leg is dropped when far already lies within 0.5 of near (0.25 squared).
        const std::size_t first = Database::squaredDistance(far, near) < 0.25f ? 1 : 0;
        for (std::size_t i = first; i < legs.size(); ++i) {
            Vector2 end = legs[i];
            // A blocked leg only stops the extension: the points gathered so far stand and the
            // plan still succeeds.
            if (!probeIsFree(path.points.back(), road, edge, street, end, map)) {
                break;
            }
            path.points.push_back(end);
            if (road != kNone) {
                path.setEnd(road, edge);
                break;
            }
        }
    }
    return true;
}

bool planRowLink(const Database::Building& building, RoadPath& path)
{
    path.reset();
    const Database::Building* next = building.links[2].get();
    const bool flag = building.onStreet() != 0;
    // The link must be mutual: the next building has to point back through links[0] with the flag,
    // links[1] without.
    if (next == nullptr || !building.town || next->links[flag ? 0 : 1].get() != &building) {
        return false;
    }
    const Database::TownMapContents& map = building.town->map;
    const auto& box = building.plot;
    const auto& other = next->plot;
    const std::size_t k = flag ? 2 : 3;
    const Vector2 c = corner(box, k);
    const Vector2 cOther = corner(other, k);
    const Vector2 ns = flag ? normal(box, 1) : normal(box, 3);
    const Vector2 no = flag ? normal(box, 3) : normal(box, 1);
    // The offset of the next plot's corner from this one's, positive away from the side the path
    // runs on. Up to 0.05 either way counts as aligned: q is s and no further legs follow. At 3
    // the path turns at q one clearance behind this plot's corner; at -3, where the next plot juts
    // out, q lies one clearance towards the front instead.
    const float g = dot(no, cOther - c);
    const Vector2 s = cOther + ns * kClearance;
    Vector2 q = s;
    if (g > kRowGap) {
        q = c + ns * kClearance + normal(box, 2) * kClearance;
    } else if (g < -kRowGap) {
        q = c + ns * kClearance + normal(box, 0) * kClearance;
    }
    std::uint16_t road = kNone;
    std::uint16_t edge = kNone;
    if (!planSideLink(building, path, !flag, q, edge, road)) {
        return false;
    }
    // The start has to be stored now, because road and edge are handed to the probes below and
    // then describe the path's end.
    path.setStart(road, edge);
    if (g >= -kRowGap && g <= kRowGap) {
        return true;
    }
    const Vector2 qOther = g > kRowGap
                               ? cOther + (normal(other, 2) + (flag ? normal(other, 3) : normal(other, 1))) * kClearance
                               : cOther + ((flag ? normal(other, 1) : normal(other, 3)) + normal(other, 2)) * kClearance;
    Vector2 end = qOther;
    if (!probeIsFree(path.points.back(), road, edge, flag, end, map)) {
        return false;
    }
    path.points.push_back(end);
    // Only when the leg to qOther met no road does one more leg lead on to s.
    if (road == kNone) {
        end = s;
        if (!probeIsFree(qOther, road, edge, flag, end, map)) {
            return false;
        }
        path.points.push_back(end);
    }
    if (road != kNone) {
        path.setEnd(road, edge);
    }
    return true;
}

bool joinDeadEnds(const Database::TownMapContents& map, std::uint16_t a, std::uint16_t b, RoadPath& path)
{
    path.reset();
    const Database::TownMap& roads = map.roads();
    const Database::RoadSegment* first = roads.presentSegment(a);
    const Database::RoadSegment* second = roads.presentSegment(b);
    if (first == nullptr || second == nullptr || !roads.isDeadEnd(a) || !roads.isDeadEnd(b) ||
        first->points().size() < 2 || second->points().size() < 2) {
        return false;
    }
    const Vector2 pa = first->points().back();
    const Vector2 pb = second->points().back();
    const float distance = std::sqrt(Database::squaredDistance(pa, pb));
    // Ends 3 apart are joined, ends 4 apart are not. The lower bound also refuses the same id
    // given twice, whose distance is 0.
    if (!(distance < kDeadEndJoin && distance > kPastStart)) {
        return false;
    }
    path.points = {pa, pb};
    path.setStart(a, static_cast<std::uint16_t>(first->points().size() - 1));
    path.setEnd(b, static_cast<std::uint16_t>(second->points().size() - 1));
    return true;
}

} // namespace Shared::DbAccessRoads
