/*
 * Finds room for a new plot behind or beside an existing building and, where no suitable road runs
 * past that spot, lays a short path to it. planPlotBehind and planPlotBeside combine the other
 * functions: they first probe for a road against whose edge a plot can be fitted, and only then
 * build a path. Results travel through the caller's plan and box; the path steps unpack the plan
 * into a RoadPath, extend it and store it back. Some steps write to plan or box before they fail,
 * so the returned success decides whether these may be used. canShareRow stands apart and reads
 * only the trade table.
 */
#include "shared/Roads/PlotPlanning.h"

#include "database/GameNumbers.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Geometry.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/TradeSystemData.h"
#include "shared/Roads/PathHelpers.h"
#include "shared/Roads/PlotTests.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadPlan.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadTypes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Shared::DbAccessRoads {

namespace BuildingType = Database::BuildingType;

namespace {

constexpr float kHalfPi = 1.5707964f;
// Keeps a limit line just off the building's edge; the same 0.025 is the fraction in the distances
// below, such as 4 + 0.025.
constexpr float kEdgeGap = 0.025f;
constexpr float kNear = 4.025f;
constexpr float kHalfRoad = 6.025f;
constexpr float kOneAndAHalf = 8.025f;
constexpr float kRoadGap = 12.025f;
// kFarSide less kNear is 12, the depth over which fitPlotAlongRoadEdge checks a plot against its
// limit line.
constexpr float kFarSide = 16.025f;
// intersectRays gives its result as a fraction of this length, so it must be multiplied back to
// become a distance.
constexpr float kRayLength = 100.0f;
constexpr float kTinyLength = 1.1920929e-7f;

// The plan's path part: ids in the order start road, start edge, end road, end edge, committed id.
RoadPath pathOf(const Shared::RoadPlan& plan)
{
    RoadPath path;
    path.points = plan.points;
    path.startRoad = plan.ids[0];
    path.startEdge = plan.ids[1];
    path.endRoad = plan.ids[2];
    path.endEdge = plan.ids[3];
    path.committedId = plan.ids[4];
    path.state = plan.value;
    return path;
}

// The counterpart of pathOf: the order of the ids here must stay the same as the indices read
// there, or start and end would be swapped on the next round trip.
void store(Shared::RoadPlan& plan, const RoadPath& path)
{
    plan.points = path.points;
    plan.ids = {path.startRoad, path.startEdge, path.endRoad, path.endEdge, path.committedId};
    plan.value = path.state;
}

struct Side {
    Vector2 back;       // K
    Vector2 front;      // K'
    Vector2 normal;     // V
    Vector2 otherSide;  // V'
};

// Side 0 takes corners 2 and 1 with normal 1, side 1 mirrors it with corners 3 and 0 and normal 3.
// Any other number leaves side unfilled and returns false, so check the result before reading it.
bool sideOf(const Database::Building& b, std::uint32_t a, Side& side)
{
    const auto& box = b.plot;
    if (a == 0) {
        side = {corner(box, 2), corner(box, 1), normal(box, 1), normal(box, 3)};
        return true;
    }
    if (a == 1) {
        side = {corner(box, 3), corner(box, 0), normal(box, 3), normal(box, 1)};
        return true;
    }
    return false;
}

// The plot behind the building's back corner on the side.
void rearPlot(const Database::Building& b, std::uint32_t a, const Side& side, Shared::RoadPlan& plan,
              Database::CollisionBox& box)
{
    const Vector2 n2 = normal(b.plot, 2);
    // The plot is turned a quarter turn, in opposite directions for the two sides, so its
    // reference point moves to the other end: 0.025 behind the back corner for side 0, but 12.025
    // behind it for side 1.
    const Vector2 at = side.back + (a == 0 ? kEdgeGap : kRoadGap) * n2;
    const float heading = a == 0 ? b.plot.heading() - kHalfPi : b.plot.heading() + kHalfPi;
    plan.position = {at.x, at.y, heading};
    box.setFromPoseDefault(Database::Pose{at.x, at.y, heading});
}

// road stays kNone when the probe met nothing; edge and point mean something only otherwise.
struct Crossing {
    std::uint16_t road = kNone;
    std::uint16_t edge = 0;
    Vector2 point;
};

// The probe's crossing nearest to its start.
Crossing nearestCrossing(const Database::TownMap& roads, Vector2 start, Vector2 end, ProbeStep step)
{
    Crossing last;
    // Returning true keeps the walk going, and each crossing overwrites the one before, so the
    // last one reported is the result.
    forEachCrossing(roads, start, end, step, [&last](std::uint16_t road, std::uint16_t edge, Vector2 point) {
        last = {road, edge, point};
        return true;
    });
    return last;
}

bool isGateRoad(std::uint32_t type) { return type == GateRoad || type == OuterGateRoad; }

// Refuses gate roads and a crossing whose edge has no second point. The box is written only when
// the fit succeeds.
bool fitOnCrossing(const Database::TownMap& roads, const Crossing& crossing, Vector2 s, Vector2 p, Vector2 q,
                   bool flag, Database::CollisionBox& box)
{
    const Database::RoadSegment* road = roads.presentSegment(crossing.road);
    if (road == nullptr || isGateRoad(road->type()) || crossing.edge + 1u >= road->points().size()) {
        return false;
    }
    PlotPose pose{};
    if (!fitPlotAlongRoadEdge(*road, s, crossing.point, crossing.edge, p, q, pose, flag)) {
        return false;
    }
    box.setFromPoseDefault(Database::Pose{pose[0], pose[1], pose[2]});
    return true;
}

} // namespace

void planPlotBehind(std::uint32_t side, Shared::RoadPlan& plan, bool& ok, const Database::Building& building,
                    Database::CollisionBox& box)
{
    bool blocked = false;
    // The order matters: each step runs only if the one before failed. A side path that was found
    // but is obstructed sets blocked, and then no front path is tried.
    ok = plotBehindFacingRoad(plan, building, box, side) ||
         plotBehindWithSidePath(plan, building, box, side, blocked) ||
         (!blocked && plotBehindWithFrontPath(building, box, plan, side));
}

bool plotBehindFacingRoad(Shared::RoadPlan& plan, const Database::Building& building, Database::CollisionBox& box,
                          std::uint32_t a)
{
    Side side;
    if (!sideOf(building, a, side) || !building.town) {
        return false;
    }
    const Database::TownMap& roads = building.town->map.roads();
    const Vector2 n2 = normal(building.plot, 2);
    // Probes from a point 6.025 behind the back corner outwards past the side, to meet a road that
    // runs by the area behind the building.
    const Vector2 s = side.back + kHalfRoad * n2;
    const Crossing crossing = nearestCrossing(roads, s, s + kOneAndAHalf * side.normal, ProbeStep::SkipEdge);
    const Database::RoadSegment* road = roads.presentSegment(crossing.road);
    if (road == nullptr || !isConnectable(road->type())) {
        return false;
    }
    // Written before the fit, so road and edge name the crossing even when the function then
    // returns false.
    plan.road = crossing.road;
    plan.edge = static_cast<std::int16_t>(crossing.edge);
    // The limit line lies 0.025 behind the building's back edge. It starts 20 outside the corner
    // and runs 50 the other way, so it ends 30 past the corner on the building's side.
    const Vector2 p = side.back + 20.0f * side.normal + kEdgeGap * n2;
    const Vector2 q = 50.0f * side.otherSide;
    PlotPose pose{};
    if (!fitPlotAlongRoadEdge(*road, s, crossing.point, crossing.edge, p, q, pose, false)) {
        return false;
    }
    plan.position = pose;
    box.setFromPoseDefault(Database::Pose{pose[0], pose[1], pose[2]});
    return true;
}

bool fitPlotAlongRoadEdge(const Database::RoadSegment& road, Vector2 s, Vector2 x, std::uint16_t edge, Vector2 p,
                          Vector2 q, PlotPose& pose, bool flag)
{
    const auto& points = road.points();
    if (edge + 1u >= points.size()) {
        return false;
    }
    // (h, g) is perpendicular to the edge. It is flipped when it points away from s, so the plot
    // ends up on the side the probe came from. Example: an edge from (0,0) to (10,0) with s at a
    // larger y gives g = -10 and h = 0; the dot product is negative, both flip, and n becomes
    // (0,1).
    float g = points[edge].x - points[edge + 1].x;
    float h = points[edge + 1].y - points[edge].y;
    if (Database::dot(s - x, Vector2{h, g}) < 0.0f) {
        g = -g;
        h = -h;
    }
    const float heading = std::atan2(h, g);
    const float m = std::sqrt(g * g + h * h);
    // Two coinciding points give no direction, and the divisions below would be by zero.
    if (m <= kTinyLength) {
        return false;
    }
    const float c = g / m;
    const float sn = h / m;
    const Vector2 n{sn, c};
    // t is n turned by a quarter turn, one way or the other by the flag. It therefore depends on
    // the side of s too: in the example above it is (-1,0) without the flag and (1,0) with it.
    const Vector2 t = flag ? Vector2{c, -sn} : Vector2{-c, sn};
    const Vector2 a = x + kNear * n;
    const Vector2 far = x + kFarSide * n;
    float s1 = 0.0f;
    float s2 = 0.0f;
    // One ray runs along the plot's front, 4.025 from the road line, the other along its far side
    // at 16.025. Both must meet the limit line, or there is no fit.
    if (!intersectRays(s1, a, kRayLength * t, p, q) || !intersectRays(s2, far, kRayLength * t, p, q)) {
        return false;
    }
    // The nearer hit counts, so that neither front nor far side passes a slanted limit line. With
    // s1 = 0.30 and s2 = 0.25 the plot moves 25 along t; with the flag the reference point stays
    // kRoadWidth short of that.
    const float along = std::min(s1, s2);
    const Vector2 at = a + (flag ? kRayLength * along - kRoadWidth : kRayLength * along) * t;
    pose = {at.x, at.y, heading};
    return true;
}

bool plotBehindWithSidePath(Shared::RoadPlan& plan, const Database::Building& building, Database::CollisionBox& box,
                            std::uint32_t a, bool& blocked)
{
    Side side;
    if (!sideOf(building, a, side) || !building.town) {
        return false;
    }
    const Database::TownMapContents& map = building.town->map;
    const auto& plot = building.plot;
    // The middle of the building's side; a road must pass within 6.025 of it.
    const Vector2 m = a == 0 ? midpoint(corner(plot, 1), corner(plot, 2)) : midpoint(corner(plot, 0), corner(plot, 3));
    const Vector2 f = side.back + kRoadGap * normal(plot, 2) + kNear * side.normal;
    RoadPath path = pathOf(plan);
    // Emptied and stored before the search, so a path left from an earlier attempt is gone even
    // when no road is found. The empty test below relies on this too.
    path.reset();
    store(plan, path);
    const Crossing crossing = nearestCrossing(map.roads(), m, m + kHalfRoad * side.normal, ProbeStep::SkipEdge);
    const Database::RoadSegment* road = map.roads().presentSegment(crossing.road);
    if (road == nullptr || !isConnectable(road->type())) {
        return false;
    }
    const std::uint16_t edge = appendNearestUnlessOn(path, *road, f);
    // No point was appended when the road already serves f; the plot then needs no path and the
    // start ids stay reset.
    if (!path.points.empty()) {
        path.points.push_back(f);
        path.setStart(crossing.road, edge);
        if (!pathIsFree(map, path.points)) {
            path.reset();
            store(plan, path);
            // Tells planPlotBehind to stop, as distinct from finding no road at the side.
            blocked = true;
            return false;
        }
    }
    store(plan, path);
    rearPlot(building, a, side, plan, box);
    return true;
}

bool plotBehindWithFrontPath(const Database::Building& building, Database::CollisionBox& box, Shared::RoadPlan& plan,
                             std::uint32_t a)
{
    Side side;
    if (!sideOf(building, a, side) || !building.town) {
        return false;
    }
    const Database::TownMapContents& map = building.town->map;
    const auto& plot = building.plot;
    const Vector2 n0 = normal(plot, 0);
    const Vector2 f = side.back + kRoadGap * normal(plot, 2) + kNear * side.normal;
    // A point diagonally in front of the front corner, so the probe from f runs along the whole
    // side of the building and beyond its front.
    const Vector2 d = side.front + kNear * side.normal + kOneAndAHalf * n0;
    CrossingFound found;
    if (!probeConnectable(map.roads(), f, d, found)) {
        return false;
    }
    // New points go after those the plan already holds, so the path must come in empty; within
    // planPlotBehind the side path step has emptied it. The plan is not changed on failure.
    RoadPath path = pathOf(plan);
    if (found.found()) {
        // A road crosses the probe, so a single straight piece from the crossing to f is enough.
        Database::CollisionBox piece;
        piece.setFromSegment(f, found.point);
        if (map.isAreaBlocked(piece) || map.hitsNodes(piece)) {
            return false;
        }
        path.points.push_back(found.point);
        path.points.push_back(f);
        path.setStart(found.road, found.edge);
    } else {
        const Database::RoadSegment* road = roadOf(building);
        if (road == nullptr || road->points().size() < 2) {
            return false;
        }
        // With no crossing, the path leaves the building's own road, turns at this point 4.025 in
        // front of the front line, and follows the side to f.
        const Vector2 inner = d - 4.0f * n0;
        const std::uint16_t edge = appendNearestUnlessOn(path, *road, inner);
        path.points.push_back(inner);
        path.points.push_back(f);
        path.setStart(static_cast<std::uint16_t>(building.road), edge);
        if (!pathIsFree(map, path.points)) {
            return false;
        }
    }
    store(plan, path);
    rearPlot(building, a, side, plan, box);
    return true;
}

void planPlotBeside(bool& ok, const Database::Building& building, Database::CollisionBox& box, Shared::RoadPlan& plan,
                    bool flag)
{
    ok = false;
    if (!building.town) {
        return;
    }
    std::uint16_t road = kNone;
    std::uint16_t edge = kNone;
    const bool found = findPlotOnNearbyRoad(building, flag ? 1 : 0, box, road, edge);
    // Set even when no plot was found; road is then kNone.
    plan.road = road;
    plan.edge = static_cast<std::int16_t>(edge);
    if (found) {
        ok = true;
        return;
    }
    // Fallback: a copy of the building's plot moved 12.025 sideways. It stays in box even if the
    // path is refused below, so box counts only when ok is true. The plan's position is not set
    // here.
    box = building.plot;
    const Vector2 move = kRoadGap * normal(building.plot, flag ? 3 : 1);
    box.translate(move.x, move.y);
    const Vector2 n0 = normal(box, 0);
    // g lies before the far front corner of the moved plot and h before the near one, so the path
    // road, h, g runs along the whole front.
    const Vector2 g = corner(box, flag ? 0 : 1) + kNear * n0;
    Vector2 h = corner(box, flag ? 1 : 0) + kNear * n0;
    const Database::RoadSegment* own = roadOf(building);
    const auto closest = own == nullptr ? std::nullopt : own->closestPoint(h);
    if (!closest) {
        return;
    }
    RoadPath path = pathOf(plan);
    if (!closest->onLine) {
        // A point 0.6 off the road (0.36 squared) is moved onto it, which avoids a tiny connecting
        // piece; one 1.5 off (2.25) gets an extra point on the road.
        if (Database::squaredDistance(h, closest->point) < 1.0f) {
            h = closest->point;
        } else {
            path.points.push_back(closest->point);
        }
    }
    path.points.push_back(h);
    path.points.push_back(g);
    // The closest index may be the last point, which starts no edge. With 4 points the edges are 0
    // to 2, so index 3 becomes 2.
    const std::size_t lastEdge = own->points().size() - 2;
    path.setStart(static_cast<std::uint16_t>(building.road),
                  static_cast<std::uint16_t>(std::min<std::size_t>(closest->index, lastEdge)));
    if (!pathIsFree(building.town->map, path.points)) {
        path.points.clear();
        store(plan, path);
        return;
    }
    store(plan, path);
    ok = true;
}

bool findPlotOnNearbyRoad(const Database::Building& building, std::uint32_t mode, Database::CollisionBox& box,
                          std::uint16_t& road, std::uint16_t& edge)
{
    road = kNone;
    if (!building.town) {
        return false;
    }
    const Database::TownMap& roads = building.town->map.roads();
    const auto& plot = building.plot;
    if (mode <= 1) {
        const Vector2 kf = corner(plot, mode == 0 ? 1 : 0);
        const Vector2 vs = normal(plot, mode == 0 ? 1 : 3);
        const Vector2 s = kf + kHalfRoad * vs;
        // The limit line follows the building's side at a distance of 0.025, from 500 in front of
        // the corner to 500 behind it.
        const Vector2 p = kf + kEdgeGap * vs + 500.0f * normal(plot, 0);
        const Vector2 q = 1000.0f * normal(plot, 2);
        const Crossing crossing = nearestCrossing(roads, s, s + kRoadWidth * normal(plot, 0), ProbeStep::NextEdge);
        road = crossing.road;
        edge = crossing.edge;
        if (crossing.road != kNone && fitOnCrossing(roads, crossing, s, p, q, mode == 1, box)) {
            return true;
        }
        road = kNone;
        return false;
    }
    const Vector2 p = corner(plot, 2) + kEdgeGap * normal(plot, 2) + 50.0f * normal(plot, 1);
    const Vector2 q = (kRoadWidth + 100.0f) * normal(plot, 3);
    // Tries both back corners, each probing outwards past its own side, against one limit line
    // just behind the back edge. The first fit wins.
    for (std::size_t i = 0; i < 2; ++i) {
        const Vector2 s = corner(plot, 2 + i) + kHalfRoad * normal(plot, 2);
        const Crossing crossing =
            nearestCrossing(roads, s, s + kRoadWidth * normal(plot, i == 0 ? 1 : 3), ProbeStep::SkipEdge);
        if (crossing.road == kNone) {
            continue;
        }
        road = crossing.road;
        edge = crossing.edge;
        if (fitOnCrossing(roads, crossing, s, p, q, i == 1, box)) {
            return true;
        }
    }
    // A crossing that gave no fit must not be reported; edge may still hold its value, so only
    // road tells.
    road = kNone;
    return false;
}

bool canShareRow(const Shared::TradeSystemData& trade, std::uint8_t rowType, std::uint8_t type)
{
    const auto farm = [&trade](std::uint8_t t) { return (trade.goodsFlags[t] & TradeSystemData::kGoodFarm) != 0; };
    // The farm flag is looked up only after the type is known to be a production type. A farm row
    // takes only its own type; other rows take production types that are no farms and the types
    // listed below.
    if (rowType <= BuildingType::kLastProduction && farm(rowType)) {
        return type == rowType;
    }
    if (type <= BuildingType::kLastProduction) {
        return !farm(type);
    }
    switch (type) {
    case 34: // BLD_TOWN_CHAPEL
    case 36: // BLD_TOWN_FOUNTAIN_BIG
    case 37: // BLD_TOWN_SQUARE
    case 38: // BLD_TOWN_HOSPITAL
    case 39: // BLD_TOWN_SCHOOL
    case 40: // BLD_TOWN_COINAGE
    case 48: // BLD_TRADER_DEPOT
    case 49: // BLD_TRADER_HOUSING
    case 50: // DECO
        return true;
    default:
        return false;
    }
}

} // namespace Shared::DbAccessRoads
