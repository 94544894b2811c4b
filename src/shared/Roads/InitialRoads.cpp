/*
 * Lays the roads a new town starts with, adding segments to the town's road map and cutting the
 * ones already there where a new line meets them. createInitialRoads sets the order: main rings,
 * plot roads, town wall, outer wall; later steps join or cut what earlier ones laid. Splines are
 * sampled into points and the stretches between them probed for crossings, so that junctions fall
 * on segment ends. Slots in the road map hand the first segment of a type on to later steps. The
 * two coast functions lay nothing and only measure the coast against the gate splines.
 */
#include "shared/Roads/InitialRoads.h"

#include "core/Report.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Geometry.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/TownMapData.h"
#include "shared/Roads/PolygonPointList.h"
#include "shared/Roads/RoadBoxes.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/SplineSampling.h"

#include <array>
#include <cmath>
#include <deque>

namespace Shared::DbAccessRoads {

namespace {

// How many sample steps a ring's first probe reaches backwards in search of a road to start from.
constexpr float kStretch = 20.0f;
constexpr float kLotReach = 6.0f;
constexpr float kConnectorFrom = 64.0f;     // squared: a connector for ends more than 8 away
constexpr float kNearStart = 0.0001f;       // squared: 0.01
constexpr float kConnectorDone = 36.0f;     // squared: 6
constexpr std::size_t kConnectorPasses = 63;
constexpr float kSameCoastPoint = 0.2f;     // squared
constexpr std::size_t kGates = 4;
constexpr int kNoIntersectionLine = 1188;
constexpr int kWrongTypeLine = 1182;
constexpr const char* kWallFunction = "Shared::DbAccessRoads::createInitialWall";

using Points = std::vector<Vector2>;

// A split puts the piece it cuts off at the end of the list, so right after one this is that
// piece's id.
std::uint16_t lastId(const Database::TownMap& roads) { return static_cast<std::uint16_t>(roads.segmentCount() - 1); }

// The split works on a copy of the edge index, so the caller's edge stays as it was. A caller that
// must know whether a segment was added compares segmentCount before and after.
void splitAt(Database::TownMap& roads, std::uint16_t road, std::uint16_t edge, Vector2 point)
{
    std::size_t index = edge;
    roads.splitSegment(road, index, point);
}

// The first piece of a type claims the type's slot and later pieces leave it alone, so the slot
// keeps naming the piece at the ring's start however many follow.
std::uint16_t layPiece(Database::TownMap& roads, std::uint32_t type, const Points& piece)
{
    const std::uint16_t id = roads.addSegment(type, piece);
    if (id != kNone && roads.getGateSlot(type) == kNone) {
        roads.setGateSlot(type, id);
    }
    return id;
}

// The point `distance` past `through` on the line coming from `from`: (0,0), (10,0) and 6 give
// (16,0).
Vector2 beyond(Vector2 from, Vector2 through, float distance)
{
    Vector2 d = through - from;
    normalizeLength(d);
    return through + d * distance;
}

// The probe's last crossing (the nearest to start), every crossing visited with edge + 2.
bool nearestCrossing(const Database::TownMap& roads, Vector2 start, Vector2& end, std::uint16_t& road,
                     std::uint16_t& edge)
{
    bool found = false;
    // Returning true keeps the probe going, so road and edge end up naming the same crossing as
    // the returned end point.
    end = forEachCrossing(roads, start, end, ProbeStep::SkipEdge, [&](std::uint16_t id, std::uint16_t at, Vector2) {
        road = id;
        edge = at;
        found = true;
        return true;
    });
    return found;
}

// Works in two phases. The first walks the samples until one can be linked back to an existing
// road, which is split there to give the ring its start. The second goes from sample to sample,
// splits every road it crosses and lays one piece per stretch between crossings. If no road is met
// in the first phase, nothing is laid, so the map must already hold a road near the ring.
void layRing(Database::TownMap& roads, const Database::RoadSpline& spline, std::uint32_t type)
{
    Points samples;
    sampleSpline(samples, spline);
    Vector2 c = samples.front();
    std::size_t next = 1;
    Vector2 start;
    bool met = false;
    for (; next < samples.size() && !met; ++next) {
        const Vector2 m = samples[next];
        std::uint16_t road = kNone;
        std::uint16_t edge = kNone;
        Vector2 end = c;
        if (!nearestCrossing(roads, m, end, road, edge)) {
            // The plain step met nothing, so the same direction is tried at 20 times the length.
            // With c at (10,0) and m at (12,0) the probe runs from (12,0) to (-28,0), which
            // bridges a gap between the spline's start and the road.
            end = m + (c - m) * kStretch;
            if (!nearestCrossing(roads, m, end, road, edge)) {
                c = m;
                continue;
            }
        }
        splitAt(roads, road, edge, end);
        start = end;
        met = true;
        --next; // the sample is still to be reached
    }
    if (!met) {
        return;
    }
    // A work queue rather than an index, because crossings found on the way are put in front of
    // the samples still to come.
    std::deque<Vector2> pending(samples.begin() + static_cast<std::ptrdiff_t>(next), samples.end());
    Points piece = {start};
    while (!pending.empty()) {
        const Vector2 v = pending.front();
        pending.pop_front();
        // A repeated point would give an edge without length.
        if (v == piece.back()) {
            continue;
        }
        const Vector2 from = piece.back();
        Vector2 end = v;
        std::uint16_t road = 0;
        std::uint16_t edge = 0;
        bool crossed = false;
        std::vector<Vector2> farther;
        while (nextRoadCrossing(edge, roads, from, end, road)) {
            // A piece starts on a road that was just split, so the probe finds that joint again.
            // It is no new crossing: the end goes back to the nearest real one found so far, or to
            // v, and the search moves on.
            if (piece.size() == 1 && end == piece.front()) {
                end = farther.empty() ? v : farther.back();
                edge = static_cast<std::uint16_t>(edge + 2);
                continue;
            }
            if (crossed && !farther.empty() && end == farther.back()) {
                // The same point again, on a piece that an earlier split made.
                edge = static_cast<std::uint16_t>(edge + 2);
                continue;
            }
            const std::size_t before = roads.segmentCount();
            splitAt(roads, road, edge, end);
            farther.push_back(end);
            crossed = true;
            // After a real split, the edges behind the cut belong to the new segment at the end of
            // the list, which the probe reaches later, so it goes on with the next road from edge
            // 0. Without a new segment the same road is searched further.
            if (roads.segmentCount() != before) {
                ++road;
                edge = 0;
            } else {
                edge = static_cast<std::uint16_t>(edge + 2);
            }
        }
        // Every crossing but the nearest is still to be reached, the nearest first.
        for (std::size_t i = 0; i + 1 < farther.size(); ++i) {
            pending.push_front(farther[i]);
        }
        // Here `end` is the nearest crossing, or v itself when nothing was crossed. A crossing
        // closes the piece, and the next one starts at the same point, so both share the junction.
        piece.push_back(end);
        if (crossed) {
            layPiece(roads, type, piece);
            piece = {end};
        }
    }
    if (piece.size() > 1) {
        layPiece(roads, type, piece);
    }
}

// The tables are flat with four gates per town: town 3, gate 2 is entry 14. A town beyond the
// table gives null, which callers pass through usable().
const Database::RoadSpline* gateSpline(const Shared::TownMapData& tables, const Database::Town& town,
                                       std::uint32_t kind, std::size_t gate)
{
    const auto& list = kind == kWallKind ? tables.wallSplines : tables.outerWallSplines;
    const std::size_t at = std::size_t{town.index} * kGates + gate;
    return at < list.size() ? list[at].get() : nullptr;
}

bool usable(const Database::RoadSpline* spline) { return spline != nullptr && spline->points().size() >= 2; }

const char* wallName(std::uint32_t kind) { return kind == kWallKind ? "STREET_WALL" : "STREET_MAXWALL"; }

// The end point of the wall gate: the attached gate spline's, else the town's.
const Database::RoadSpline* wallGate(const Database::Town& town, const Shared::TownMapData& tables, std::size_t gate)
{
    const Database::RoadSpline* attached = town.map.gateSpline(gate);
    return attached != nullptr ? attached : gateSpline(tables, town, kWallKind, gate);
}

struct Projection {
    Vector2 point;
    std::uint16_t edge = 0;
};

// The samples are copied into a temporary segment so that the road projection can be used on a
// coast line. False only means fewer than two samples; the distance to the coast is not limited.
bool projectOnCoast(const Points& coast, Vector2 point, Projection& out)
{
    if (coast.size() < 2) {
        return false;
    }
    Database::RoadSegment line;
    line.points() = coast;
    Vector2 normal;
    float t = 0.0f;
    projectOnRoad(normal, line, point, out.point, out.edge, t, true);
    return true;
}

// The edge direction turned clockwise: (1,0) gives (0,-1). The edge must have a point after it, so
// it is at most the number of points less two.
Vector2 rightNormal(const Points& coast, std::size_t edge)
{
    Vector2 d = coast[edge + 1] - coast[edge];
    Vector2 n{d.y, -d.x};
    normalizeLength(n);
    return n;
}

} // namespace

// Each pass looks for the road nearest to the current start, splits it, lays the stretch up to it
// and goes on from there. It ends when the way to the target is clear, when a junction lies within
// 6 of the target, or after 63 passes, which bounds the work if crossings keep turning up.
void connectPoints(Vector2 from, Database::TownMapContents& map, Vector2 to)
{
    Database::TownMap& roads = map.roads();
    Vector2 start = from;
    for (std::size_t pass = 0; pass < kConnectorPasses; ++pass) {
        Vector2 end = to;
        std::uint16_t road = 0;
        std::uint16_t edge = 0;
        std::uint16_t hitRoad = kNone;
        std::uint16_t hitEdge = kNone;
        Vector2 kept = to;
        while (nextRoadCrossing(edge, roads, start, end, road)) {
            // From the second pass on, the start lies on the road just split, and the first point
            // may lie on one too. A hit within 0.01 of the start is dropped and the end restored,
            // or the piece would have no length.
            if (Database::squaredDistance(end, start) <= kNearStart) {
                end = kept;
            } else {
                hitRoad = road;
                hitEdge = edge;
                kept = end;
            }
            edge = static_cast<std::uint16_t>(edge + 2);
        }
        if (hitRoad == kNone) {
            roads.addSegment(PlotRoad, Points{start, to});
            return;
        }
        // The split waits until the probe is finished, since it changes the segments that the
        // probe is walking through.
        splitAt(roads, hitRoad, hitEdge, kept);
        roads.addSegment(PlotRoad, Points{start, kept});
        // This near the target the junction serves as the end, and the short remainder is not
        // laid.
        if (Database::squaredDistance(kept, to) < kConnectorDone) {
            return;
        }
        start = kept;
    }
}

// Settles the joints at both ends first, then walks the inner samples and closes a piece at each
// road crossed. A spline with fewer than two samples lays nothing.
void addLotRoad(Database::TownMapContents& map, const Database::RoadSpline& spline)
{
    Database::TownMap& roads = map.roads();
    Points samples;
    sampleSpline(samples, spline);
    if (samples.size() < 2) {
        return;
    }
    Points piece = {samples.front()};
    {
        Vector2 end = beyond(samples[1], samples[0], kLotReach);
        std::uint16_t road = kNone;
        std::uint16_t edge = kNone;
        if (nearestCrossing(roads, samples[1], end, road, edge)) {
            splitAt(roads, road, edge, end);
            // The probe goes only 6 past the first sample, so a crossing more than 8 away lies on
            // the side of the second sample. The plot road then starts at that crossing, and the
            // connector covers the stretch out to the first sample that it would lose.
            if (Database::squaredDistance(samples[0], end) > kConnectorFrom) {
                connectPoints(end, map, samples[0]);
            }
            piece.front() = end;
        }
    }
    {
        // Only the reach beyond the last sample is searched: a probe from the sample before it
        // would find the start joint's road again on a plot road of two samples.
        const std::size_t n = samples.size();
        Vector2 end = beyond(samples[n - 2], samples[n - 1], kLotReach);
        std::uint16_t road = kNone;
        std::uint16_t edge = kNone;
        if (nearestCrossing(roads, samples[n - 1], end, road, edge)) {
            samples[n - 1] = end;
            splitAt(roads, road, edge, end);
        }
    }
    std::size_t i = 1;
    // Stops before the last sample, whose joint was settled above. After a crossing i stays put,
    // so the same sample is tried again from the new junction.
    while (i + 1 < samples.size()) {
        const Vector2 b = samples[i];
        Vector2 end = b;
        std::uint16_t road = 0;
        std::uint16_t edge = 0;
        std::uint16_t hitRoad = kNone;
        std::uint16_t hitEdge = kNone;
        // The variant that passes over the start is needed because each new piece begins on the
        // road just split.
        while (nextRoadCrossingPastStart(edge, roads, piece.back(), end, road)) {
            hitRoad = road;
            hitEdge = edge;
            edge = static_cast<std::uint16_t>(edge + 2);
        }
        if (hitRoad == kNone) {
            piece.push_back(b);
            ++i;
            continue;
        }
        splitAt(roads, hitRoad, hitEdge, end);
        piece.push_back(end);
        roads.addSegment(PlotRoad, piece);
        piece = {end};
    }
    piece.push_back(samples.back());
    roads.addSegment(PlotRoad, piece);
}

// For each pair of neighbouring gates, cuts the ring between them and gives the part behind the
// cut the ring type of the next stage; then lays the gate roads. The outer wall cuts rings of the
// WallRing types, which the town wall's cuts create, so kWallKind has to run first.
int createInitialWall(Database::Town& town, const Shared::TownMapData& tables, std::uint32_t kind)
{
    if (kind != kWallKind && kind != kOuterWallKind) {
        return 0;
    }
    Database::TownMap& roads = town.map.roads();
    const std::uint32_t firstRing = kind == kWallKind ? MainRing0 : WallRing0;
    const std::uint32_t firstNew = kind == kWallKind ? WallRing0 : OuterRing0;
    for (std::size_t gate = 0; gate + 1 < kGates; ++gate) {
        const Database::RoadSpline* a = gateSpline(tables, town, kind, gate);
        const Database::RoadSpline* b = gateSpline(tables, town, kind, gate + 1);
        if (!usable(a) || !usable(b)) {
            continue;
        }
        // Road 0, the market ring, is never cut.
        std::uint16_t road = 1;
        std::uint16_t edge = 0;
        // The probe runs from the end of one gate's spline to the start of the next one's, and
        // only the first crossing it reports is used.
        Vector2 end = b->points().front();
        if (!nextRoadCrossing(edge, roads, a->points().back(), end, road)) {
            Core::raiseErrorF(kGateDataError, __FILE__, kNoIntersectionLine, kWallFunction,
                              "invalid townroad.ini data for town %u! No road split can be done for gate %u of "
                              "wall type %s (no intersection found)",
                              unsigned{town.index}, static_cast<unsigned>(gate), wallName(kind));
        }
        const Database::RoadSegment* ring = roads.presentSegment(road);
        // Only the three ring types of the stage inside this wall may be cut.
        if (ring == nullptr || ring->type() < firstRing || ring->type() > firstRing + 2) {
            Core::raiseErrorF(kGateDataError, __FILE__, kWrongTypeLine, kWallFunction,
                              "invalid townroad.ini data for town %u! No road split can be done for gate %u of "
                              "wall type %s (no intersection with intersect type found)",
                              unsigned{town.index}, static_cast<unsigned>(gate), wallName(kind));
        }
        // The level is kept across the change of stage: for the town wall, MainRing0 + 1 becomes
        // WallRing0 + 1.
        const std::uint32_t newType = ring->type() - firstRing + firstNew;
        std::size_t index = edge;
        if (roads.splitSegment(road, index, end)) {
            const std::uint16_t tail = lastId(roads);
            roads.setSegmentType(tail, newType);
            if (roads.getGateSlot(newType) == kNone) {
                roads.setGateSlot(newType, tail);
            }
        }
    }
    // Outer gate roads are laid in every case, town-wall ones only when the town has a gate spline
    // attached. The wall kind serves as the road type too.
    if (kind == kOuterWallKind || town.map.gateSpline(0) != nullptr) {
        const std::size_t field = kind == kWallKind ? 0 : 2;
        for (std::size_t gate = 0; gate < kGates; ++gate) {
            const Database::RoadSpline* spline = gateSpline(tables, town, kind, gate);
            if (!usable(spline)) {
                continue;
            }
            Points points;
            Points normals;
            resampleSpline(*spline, points, normals);
            const std::uint16_t id = roads.addSegment(kind, points);
            // Field 0 holds the town wall's gate road and field 2 the outer wall's;
            // checkPathCollisions reads both to tell gate roads from others. A slot already filled
            // keeps its road.
            std::uint16_t& slot = roads.slotTableA()[gate][field];
            if (slot == kNone) {
                slot = id;
            }
        }
    }
    if (kind == kOuterWallKind) {
        for (std::uint32_t level = 0; level < 3; ++level) {
            // The slots of the outer rings were filled by the cuts above, so this has to follow
            // them. A level without a ring is passed over.
            const Database::RoadSegment* ring = roads.presentSegment(roads.getGateSlot(OuterRing0 + level));
            if (ring == nullptr || ring->points().size() < 2) {
                continue;
            }
            Vector2 d = ring->points()[1] - ring->points()[0];
            normalizeLength(d);
            Database::CollisionBox box;
            alignToRoad({d.y, -d.x}, box, ring->points()[0], level + 1);
            const auto corners = box.cornerPoints();
            PolygonPointList::blockRing(corners, town.map, PolygonPointList::Locks);
        }
    }
    return 1;
}

// The order matters: plot roads join the rings, and the walls cut them. Segment ids follow the
// order of laying, so a change here also changes the ids.
void createInitialRoads(Database::Town& town, const Shared::TownMapData& tables)
{
    Database::TownMap& roads = town.map.roads();
    for (std::uint32_t k = 0; k < 3; ++k) {
        const Database::RoadSpline* spline = tables.spline(town.index, Shared::TownMapData::kMain0 + k);
        if (usable(spline)) {
            layRing(roads, *spline, MainRing0 + k);
        }
    }
    if (town.index < tables.predefLots.size()) {
        for (const auto& lot : tables.predefLots[town.index]) {
            if (lot) {
                addLotRoad(town.map, *lot);
            }
        }
    }
    createInitialWall(town, tables, kWallKind);
    createInitialWall(town, tables, kOuterWallKind);
}

// The result runs from the first coast sample to the gate's projection, with the normal of the
// edge it falls on. Gate 0 is measured by its spline's first point and gate 3 by its last. On
// false the list is empty and the normal untouched.
bool coastToWallGate(const Database::Town& town, const Shared::TownMapData& tables, std::uint32_t coast,
                     std::vector<Vector2>& points, Vector2& normal)
{
    points.clear();
    const Database::RoadSpline* line = tables.spline(town.index, coast == 0 ? Shared::TownMapData::kCoast0
                                                                            : Shared::TownMapData::kCoast1);
    const Database::RoadSpline* gate = wallGate(town, tables, coast == 0 ? 0 : 3);
    if (line == nullptr || !usable(gate)) {
        return false;
    }
    Points coastPoints;
    sampleSpline(coastPoints, *line);
    Projection at;
    if (!projectOnCoast(coastPoints, coast == 0 ? gate->points().front() : gate->points().back(), at)) {
        return false;
    }
    normal = rightNormal(coastPoints, at.edge);
    // A gate within about 0.45 of the coast's start gives one point instead of a tiny edge.
    if (at.edge == 0 && Database::squaredDistance(at.point, coastPoints.front()) < kSameCoastPoint) {
        points = {at.point};
    } else {
        // Takes the samples up to the start of the hit edge, then the projection: a hit on edge 2
        // gives samples 0, 1 and 2 and the projected point.
        points.assign(coastPoints.begin(), coastPoints.begin() + at.edge + 1);
        points.push_back(at.point);
    }
    return !points.empty();
}

// Projects both gates on the same sampled coast as coastToWallGate, so the stretch normally begins
// where that one ends. It fails when the outer gate falls on an earlier edge than the wall gate;
// the normal is that of the outer gate's edge.
bool coastBetweenGates(const Database::Town& town, const Shared::TownMapData& tables, std::uint32_t coast,
                       std::vector<Vector2>& points, Vector2& normal)
{
    points.clear();
    const std::size_t g = coast == 0 ? 0 : 3;
    const Database::RoadSpline* line = tables.spline(town.index, coast == 0 ? Shared::TownMapData::kCoast0
                                                                            : Shared::TownMapData::kCoast1);
    const Database::RoadSpline* wall = wallGate(town, tables, g);
    const Database::RoadSpline* outer = gateSpline(tables, town, kOuterWallKind, g);
    if (line == nullptr || !usable(wall) || !usable(outer)) {
        return false;
    }
    Points coastPoints;
    sampleSpline(coastPoints, *line);
    Projection n1;
    Projection n2;
    if (!projectOnCoast(coastPoints, coast == 0 ? wall->points().front() : wall->points().back(), n1) ||
        !projectOnCoast(coastPoints, coast == 0 ? outer->points().front() : outer->points().back(), n2) ||
        n2.edge < n1.edge) {
        return false;
    }
    normal = rightNormal(coastPoints, n2.edge);
    if (n1.edge == n2.edge && Database::squaredDistance(n1.point, n2.point) < kSameCoastPoint) {
        points = {n2.point};
    } else {
        points = {n1.point};
        // Adds the samples strictly between the two projections: edges 1 and 3 give samples 2 and
        // 3. On a shared edge the range is empty and two points remain.
        points.insert(points.end(), coastPoints.begin() + n1.edge + 1, coastPoints.begin() + n2.edge + 1);
        points.push_back(n2.point);
    }
    return !points.empty();
}

} // namespace Shared::DbAccessRoads
