// The paths of a siege: the march along the camp's road, the ram's way through the gate and back,
// the timing of a polyline into a walker's path, and the roads they are built from.
#include "database/Battles/TownBattle.h"
#include "database/Battles/TownBattleWalker.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/TownMap/TownMap.h"
#include "database/TownMap/TownMapContents.h"
#include "database/Towns/Town.h"
#include "server/Battles/DbTownBattle.h"
#include "server/Battles/TownBattleFields.h"
#include "server/Battles/TownBattleRoads.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/TownPaths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Server {

namespace TownBattleRoads {

namespace {

// Points nearer than this to the last one kept are left out of a timed path.
constexpr float kLeastStepLength = 1.0f;
// The town map lies within this square about the origin.
constexpr float kMapHalfSize = 768.0f;
// A polyline's segment never takes more steps than this.
constexpr float kMostSegmentSteps = 1.0e6f;

// Left squared so that callers compare it with squared limits and save the root; timeAlong takes
// the root itself where it needs a length.
float squaredDistance(Vector2 a, Vector2 b)
{
    const Vector2 d = a - b;
    return dot(d, d);
}

// A point exactly on the border still counts as inside: x = 768 is on the map, x = 768.5 is not.
bool outsideMap(Vector2 p) { return p.x < -kMapHalfSize || p.x > kMapHalfSize || p.y < -kMapHalfSize || p.y > kMapHalfSize; }

} // namespace

// The town is reached through the camp building, not through the battle's own town link, so it is
// null when the camp is missing or belongs to no town.
Database::Town* campTown(const Database::TownBattle& battle)
{
    const Database::Building* camp = TownBattleFields::camp(battle);
    return camp != nullptr ? camp->town.get() : nullptr;
}

// A default position, which callers test with valid(), comes back when the camp, its town, its
// road number or the road segment is missing. Other methods here rely on that test before they
// dereference the segment.
RoadPosition campRoad(const Database::TownBattle& battle)
{
    const Database::Building* camp = TownBattleFields::camp(battle);
    const Database::Town* town = campTown(battle);
    if (camp == nullptr || town == nullptr || camp->road < 0) {
        return {};
    }
    const auto road = static_cast<std::uint16_t>(camp->road);
    const Database::RoadSegment* segment = town->map.roads().presentSegment(road);
    if (segment == nullptr) {
        return {};
    }
    const std::size_t last = segment->points().size() >= 2 ? segment->points().size() - 2 : 0;
    // The camp's edge is clamped to the segment's last edge. With 5 points the edges run from 0 to
    // 3, so a stored 7 becomes 3, and a negative value becomes 0.
    const std::size_t edge = camp->sect >= 0 ? std::min<std::size_t>(static_cast<std::size_t>(camp->sect), last) : 0;
    return {road, static_cast<std::uint16_t>(edge)};
}

std::uint32_t campRoadKind(const Database::TownBattle& battle)
{
    const RoadPosition road = campRoad(battle);
    const Database::Town* town = campTown(battle);
    // The segment needs no null check here, because campRoad gives a valid position only after it
    // has found the segment present in the same town.
    return road.valid() && town != nullptr ? town->map.roads().presentSegment(road.road)->type() : kNoKind;
}

Vector2 centreOf(const Database::Building& building) { return building.plot.getCentre(); }

Vector2 campCentre(const Database::TownBattle& battle)
{
    const Database::Building* camp = TownBattleFields::camp(battle);
    return camp != nullptr ? centreOf(*camp) : battle.ram().position();
}

// Gives the start point of the camp's road edge, not the building's centre; without a usable road
// it falls back to the centre, and without a camp to the ram's position.
Vector2 campPoint(const Database::TownBattle& battle)
{
    const RoadPosition road = campRoad(battle);
    if (road.valid()) {
        return campTown(battle)->map.roads().presentSegment(road.road)->points()[road.edge];
    }
    return campCentre(battle);
}

std::vector<Vector2> gatePolyline(const Database::Town& town, std::uint32_t kind)
{
    std::vector<Vector2> points;
    std::vector<std::uint16_t> segments;
    Shared::DbAccessRoads::wallRingPolyline(points, town, kind, segments);
    return points;
}

std::vector<Vector2> levelRoad(const Database::Town& town, std::uint32_t kind)
{
    std::vector<Vector2> points;
    // Turns a road kind into a level counted from 0 within its own group, so the first wall ring,
    // main ring and outer ring kinds all give level 0. A kind outside the three groups gives -1
    // and an empty road, which callers must expect.
    const int level = kind >= kOuterRing && kind <= kLastOuterRing ? static_cast<int>(kind - kOuterRing)
                      : kind >= kMainRing && kind < kOuterRing  ? static_cast<int>(kind - kMainRing)
                      : kind >= kWallRing && kind <= kLastWallRing ? static_cast<int>(kind - kWallRing)
                                                                   : -1;
    if (level >= 0) {
        Shared::DbAccessRoads::ringPolylineOfLevel(static_cast<std::uint32_t>(level), town, points);
    }
    return points;
}

RoadPosition roadPositionAt(const Database::Town& town, Vector2 point)
{
    RoadPosition position;
    if (!Shared::DbAccessRoads::nearestRoadPosition(position.road, position.edge, town.map.roads(), point)) {
        // Returns a fresh position rather than the one handed to the search, so that a failed
        // search cannot pass on half-filled fields.
        return {};
    }
    return position;
}

bool roadPath(const Database::Town& town, RoadPosition from, RoadPosition to, std::vector<Vector2>& points)
{
    // Both positions are tested first, so the search never runs with the default position that
    // campRoad or roadPositionAt returns on failure.
    return from.valid() && to.valid() &&
           Shared::DbAccessRoads::findPath(points, town.map.roads(), from.road, from.edge, to.road, to.edge,
                                           Shared::DbAccessRoads::kBattleSet);
}

bool battlePath(const Database::Town& town, Vector2 from, Vector2 to, std::vector<Vector2>& points)
{
    return Shared::DbAccessRoads::findObstacleRoute(town.map, from, to, points);
}

// Tries the road network first, then a route around obstacles, and at last a straight line, so the
// caller gets a way to the target in any case.
std::vector<Vector2> wayTo(const Database::Town& town, Vector2 from, RoadPosition to, Vector2 target)
{
    std::vector<Vector2> way{from};
    if (roadPath(town, roadPositionAt(town, from), to, way)) {
        way.push_back(target);
        return way;
    }
    if (battlePath(town, from, target, way)) {
        return way;
    }
    return {from, target};
}

void shortenAtEnd(std::vector<Vector2>& path, float distance)
{
    // The path is turned round because advanceAlongPath works from its front; the second reversal
    // restores the walking order.
    std::reverse(path.begin(), path.end());
    Shared::DbAccessRoads::advanceAlongPath(distance, path);
    std::reverse(path.begin(), path.end());
}

void shiftInnerPoints(std::vector<Vector2>& path, Vector2 offset)
{
    // The first and last points stay fixed, so a shifted route still joins what comes before it
    // and reaches its goal. Writing the test as i + 1 < size keeps an empty path from wrapping
    // below zero, and a path of two points is left as it is.
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        path[i] = path[i] + offset;
    }
}

std::vector<Vector2> columnTrack(const Database::Town& town, const std::vector<Vector2>& path, float width,
                                 float lateral)
{
    std::vector<Vector2> track;
    // The negated comparison also catches a width that is not a number. In these cases the path
    // comes back unshifted, without the lateral offset.
    if (path.size() < 2 || !(width > 0.0f)) {
        return path;
    }
    Shared::DbAccessRoads::Corridor corridor;
    corridor.width = width;
    Shared::DbAccessRoads::buildCorridor(town.map, path, corridor);
    Shared::DbAccessRoads::corridorPath(track, lateral, corridor);
    // The corridor's entries start their edges; the path's end closes the track.
    const Shared::DbAccessRoads::CorridorEntry& last = corridor.entries.back();
    const Vector2 u = last.direction;
    // The normal is picked by the sign of lateral and scaled by its size. For a direction of (0,
    // 1), a lateral of 2 moves the end to (2, 0) from the path's end and -2 moves it to (-2, 0).
    const Vector2 n = lateral > 0.0f ? Vector2{u.y, -u.x} : Vector2{-u.y, u.x};
    track.push_back(path.back() + std::fabs(lateral) * n);
    return track;
}

Vector2 headingOf(const Database::TownBattleWalker& walker)
{
    const auto& ahead = walker.pendingPoints();
    if (!ahead.empty()) {
        // The heading points at the last pending point, not at the next one, so on a bent path it
        // is the overall direction of the way left. With no way left, or a goal at the walker's
        // own place, the stored direction is used and no division by zero can occur.
        const Vector2 d = ahead.back().position - walker.position();
        const float length = std::sqrt(dot(d, d));
        if (length > 0.0f) {
            return d * (1.0f / length);
        }
    }
    return walker.direction();
}

// The offset's x counts to the right of the heading and its y along it. With heading (1, 0), right
// is (0, -1), so an offset of (2, -5) becomes (-5, -2): five behind and two to the right.
Vector2 turnInto(Vector2 offset, Vector2 heading)
{
    const Vector2 right{heading.y, -heading.x};
    return right * offset.x + heading * offset.y;
}

namespace {

// The timed points of the polyline walked in the order the index runs.
template <class Index>
void timeAlong(Database::TownBattleWalker& walker, std::span<const Vector2> polyline, Index index, std::size_t count,
               float speed, std::uint32_t start, DbTownBattle::Rounding rounding)
{
    // An empty polyline leaves the walker's present path untouched; it does not clear it.
    if (count == 0) {
        return;
    }
    std::vector<Database::TownBattleWalker::PathPoint> path;
    Vector2 kept = polyline[index(0)];
    std::uint32_t step = start;
    path.push_back({kept, step});
    for (std::size_t i = 1; i < count; ++i) {
        const Vector2 point = polyline[index(i)];
        // Measured from the last point kept, not from the previous point, so a run of tiny
        // segments adds up until it is long enough to be kept.
        const float squared = squaredDistance(point, kept);
        if (squared < kLeastStepLength * kLeastStepLength) {
            continue;
        }
        // A speed of zero or below would divide by zero; it gets the largest step count instead.
        float steps = speed > 0.0f ? std::sqrt(squared) / speed : kMostSegmentSteps;
        // The rounding decides the pace of short segments: a length of 5 at speed 2 is 2.5 steps,
        // which becomes 3 with Nearest and 2 otherwise.
        steps = rounding == DbTownBattle::Rounding::Nearest ? std::floor(steps + 0.5f) : std::trunc(steps);
        // At least one step is added per kept point, so the steps in the path rise strictly and no
        // two points fall on the same step.
        step += TownBattleFields::wholeSteps(steps, kMostSegmentSteps);
        path.push_back({point, step});
        kept = point;
    }
    walker.setPath(path);
}

} // namespace

} // namespace TownBattleRoads

using namespace TownBattleRoads;

void DbTownBattle::timePath(Database::TownBattleWalker& walker, std::span<const Vector2> polyline, float speed,
                            std::uint32_t start, Rounding rounding)
{
    timeAlong(walker, polyline, [](std::size_t i) { return i; }, polyline.size(), speed, start, rounding);
}

// Walks the polyline from its last point to its first without copying it; setUp uses this to bring
// the ram in along a road that is listed from the town outward.
void DbTownBattle::timePathBackward(Database::TownBattleWalker& walker, std::span<const Vector2> polyline,
                                    float speed, std::uint32_t start, Rounding rounding)
{
    const std::size_t n = polyline.size();
    timeAlong(walker, polyline, [n](std::size_t i) { return n - 1 - i; }, n, speed, start, rounding);
}

void DbTownBattle::timePathFrom(Database::TownBattleWalker& walker, std::span<const Vector2> polyline,
                                std::size_t first, float speed, std::uint32_t start, Rounding rounding)
{
    // A first index at or past the end gives a count of 0, which keeps the subtraction from
    // wrapping and leaves the walker's path unchanged.
    const std::size_t n = first < polyline.size() ? polyline.size() - first : 0;
    timeAlong(walker, polyline, [first](std::size_t i) { return first + i; }, n, speed, start, rounding);
}

// best is a squared distance and works both ways: only a point nearer than it counts, and it is
// lowered to the distance found. Callers can therefore pass the same variable through several
// polylines; -1 means that none here was nearer. On a tie the earlier point stays.
int DbTownBattle::nearestPointIndex(std::span<const Vector2> polyline, Vector2 point, float& best)
{
    int found = -1;
    for (std::size_t i = 0; i < polyline.size(); ++i) {
        const float squared = squaredDistance(polyline[i], point);
        if (squared < best) {
            best = squared;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// The points run from the road's near end outward, so the arriving column walks them backward and
// the one that gives up walks them forward. False means that town, world or road kind is missing;
// true with no points means that the road itself is empty.
bool DbTownBattle::approachPath(const Database::TownBattle& battle, float depth, std::vector<Vector2>& points)
{
    points.clear();
    const Database::Town* town = campTown(battle);
    const std::uint32_t kind = campRoadKind(battle);
    if (town == nullptr || town->getWorld() == nullptr || kind == kNoKind) {
        return false;
    }
    // A camp on a wall ring is served by the outer road of the same level; other kinds are used as
    // they are.
    const std::uint32_t gateKind = kind >= kWallRing && kind <= kLastWallRing ? kind + kOuterFromWall : kind;
    const std::vector<Vector2> road = gatePolyline(*town, gateKind);
    if (road.empty()) {
        return true;
    }
    // The march starts beyond the town map, and far enough out for the whole column.
    std::size_t start = road.size() - 1;
    for (std::size_t i = 0; i < road.size(); ++i) {
        // Both conditions must hold. With a depth of 60, a point off the map but only 50 from the
        // road's front is passed over; if no point fits, the whole road is taken.
        if (outsideMap(road[i]) && squaredDistance(road[i], road.front()) > depth * depth) {
            start = i;
            break;
        }
    }
    points.assign(road.begin(), road.begin() + static_cast<std::ptrdiff_t>(start) + 1);
    return true;
}

// The road is walked from the point nearest to the camp down to index 0. An empty road gives an
// index of -1 and skips the loop, and the camp point is then added, so a true result has at least
// two points.
bool DbTownBattle::ramEntryPath(const Database::TownBattle& battle, std::vector<Vector2>& points)
{
    points.clear();
    const Database::Town* town = campTown(battle);
    const std::uint32_t kind = campRoadKind(battle);
    if (town == nullptr || kind == kNoKind) {
        return false;
    }
    // The road of the gate's level from the gate inward to the market.
    const std::vector<Vector2> road = levelRoad(*town, kind);
    float best = std::numeric_limits<float>::max();
    const int gate = nearestPointIndex(road, campPoint(battle), best);
    points.push_back(battle.ram().position());
    for (int i = gate; i >= 0; --i) {
        points.push_back(road[static_cast<std::size_t>(i)]);
    }
    if (points.size() < 2) {
        points.push_back(campPoint(battle));
    }
    return true;
}

bool DbTownBattle::ramRetreatPath(const Database::TownBattle& battle, std::vector<Vector2>& points)
{
    points.clear();
    const Database::Town* town = campTown(battle);
    const std::uint32_t kind = campRoadKind(battle);
    if (town == nullptr || kind == kNoKind) {
        return false;
    }
    // The gate's road walked outward from the point nearest to the ram.
    const std::vector<Vector2> road = levelRoad(*town, kind);
    const Vector2 ram = battle.ram().position();
    float best = std::numeric_limits<float>::max();
    const int from = nearestPointIndex(road, ram, best);
    points.push_back(ram);
    // Starts one past the nearest point, since the ram already stands by it: index 3 of 6 points
    // gives points 4 and 5. An empty road skips the loop.
    for (std::size_t i = from < 0 ? road.size() : static_cast<std::size_t>(from) + 1; i < road.size(); ++i) {
        points.push_back(road[i]);
    }
    // False when no road point lies further out, so the caller leaves the ram's path alone.
    return points.size() >= 2;
}

} // namespace Server
