/*
 * Works out where a town's five wall gates go when the wall grows, and which of the four wall
 * parts bend to follow. Each gate has a track of points leading outward, and wallGatePositions
 * searches along it for the nearest place where the bent wall stays clear of the hull around the
 * built-up area. planWallRing projects given positions back onto the tracks, drops gates that stay
 * put, and returns the moved gates with the resampled parts beside them. Both take their tracks
 * from collectGateTracks and bend copied splines through placeWallGate, so town and tables stay
 * unchanged. Part k runs from gate k to gate k + 1.
 */
#include "shared/Roads/WallPlanning.h"

#include "database/Geometry/ConvexPolygon.h"
#include "database/Geometry/Geometry.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/TownMapData.h"
#include "shared/Roads/InitialRoads.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/SplineSampling.h"
#include "shared/Roads/TownAreas.h"

#include <algorithm>
#include <cmath>

namespace Shared::DbAccessRoads {

namespace {

// The least advance along a track: wallGatePositions raises smaller distances to this, which is
// four track steps.
constexpr float kMinimumDistance = 16.0f;
// Spacing of the candidate gate positions. The factor 0.25 in wallGatePositions is one over this
// value, so the two must change together.
constexpr float kTrackStep = 4.0f;
// Gates nearer than this (squared) to their old position stay where they are.
constexpr float kGateStays = 0.05f;
// Beyond this fraction of a track's last edge, planWallRing treats the gate as standing at the
// outer end.
constexpr float kTrackEnd = 0.999f;

bool hasWall(const Database::Town& town)
{
    return (town.status.flagWord & Database::TownStatus::kWallBuiltFlag) != 0;
}

// In a closed wall part 3 ends at gate 0, so gate 0 bends two parts and gate 4 bends none.
bool closedWall(const Database::Town& town) { return (town.stickyFlags() & Database::Town::kClosedWall) != 0; }

// A quarter turn to the right, normalised.
Vector2 turnedUnit(Vector2 d)
{
    // For example (0, 1) becomes (1, 0). Applied to a track's edge, this gives the direction in
    // which the wall crosses the track.
    Vector2 n{d.y, -d.x};
    normalizeLength(n);
    return n;
}

// Copies point by point into a new spline, so a part handed out by planWallRing never shares its
// spline with the town or the tables. The slot is not carried over; rebuildPart sets it when the
// part is bent.
Core::RefPtr<Database::RoadSpline> wallCopy(const Database::RoadSpline& source)
{
    auto spline = Core::makeRef<Database::RoadSpline>();
    spline->reset(static_cast<std::uint32_t>(source.points().size()), kWallKind);
    for (std::size_t i = 0; i < source.points().size(); ++i) {
        spline->appendPoint(source.points()[i], source.tangents()[i]);
    }
    return spline;
}

// A two-point wall part in the slot, fitted to its chord; one point when there is no end.
void rebuildPart(WallSplines& splines, std::size_t part, Vector2 from, Vector2 fromTangent, bool hasEnd, Vector2 to,
                 Vector2 toTangent)
{
    // A new spline replaces the old one in the list instead of being edited, so whoever still
    // holds the old reference keeps the old shape.
    auto spline = Core::makeRef<Database::RoadSpline>();
    spline->reset(2, kWallKind);
    spline->setSlot(static_cast<std::uint16_t>(part));
    spline->appendPoint(from, fromTangent);
    if (hasEnd) {
        spline->appendPoint(to, toTangent);
    }
    fitWallTangents(*spline);
    splines[part] = spline;
}

// One point of a spline with its tangent. When present is false, the point and tangent are only
// defaults.
struct SplineEnd {
    bool present = false;
    Vector2 point;
    Vector2 tangent;
};

SplineEnd endOf(const Database::RoadSpline* spline, std::size_t i)
{
    if (spline == nullptr || spline->points().size() <= i) {
        return {};
    }
    return {true, spline->points()[i], spline->tangents()[i]};
}

// Moves the start of a part and keeps its far end. The old end has to be read before rebuildPart
// replaces the spline. A part that did not have exactly two points comes out with the new start
// alone.
void startPartAt(WallSplines& splines, std::size_t part, Vector2 p, Vector2 d)
{
    const SplineEnd old = endOf(splines[part].get(), 1);
    const bool twoPoints = splines[part] != nullptr && splines[part]->points().size() == 2;
    rebuildPart(splines, part, p, d, twoPoints, old.point, old.tangent);
}

// The mirror of startPartAt: keeps the old first point and puts the new end after it, so the
// result has two points even if the part had only one.
void endPartAt(WallSplines& splines, std::size_t part, Vector2 p, Vector2 d)
{
    const SplineEnd old = endOf(splines[part].get(), 0);
    rebuildPart(splines, part, old.point, old.tangent, true, p, d);
}

// The building hull: buildings on wall-class roads and the points of the roads a wall path made.
std::vector<Vector2> builtUpPoints(const Database::Town& town)
{
    const Database::TownMap& roads = town.map.roads();
    std::vector<Vector2> points;
    for (const auto& building : town.buildings) {
        // A negative road index means that the building is on no road, so it must be ruled out
        // before the cast to an unsigned id.
        const Database::RoadSegment* road =
            building->road < 0 ? nullptr : roads.presentSegment(static_cast<std::uint16_t>(building->road));
        if (road == nullptr) {
            continue;
        }
        const std::uint32_t type = road->type();
        if ((type >= WallRing0 && type <= WallRoad) || (type >= OuterRing0 && type < OuterRing0 + 3)) {
            points.push_back(building->plot.getCentre());
        }
    }
    // True for just one of the roads that meet at a junction, the one in its first place. It keeps
    // a shared end point from being added once per road: if roads 7 and 9 meet and 7 is named
    // first, only road 7 adds the point.
    const auto namesFirst = [&roads](std::uint16_t junction, std::uint16_t id) {
        const Database::RoadJunction* j = roads.junction(junction);
        return j != nullptr && j->segment(0) == id;
    };
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const Database::RoadSegment* road = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (road == nullptr || road->type() != WallRoad) {
            continue;
        }
        const auto& p = road->points();
        for (std::size_t i = 0; i < p.size(); ++i) {
            // Inner points are added without a test; only the two ends depend on their junctions.
            // An end without a junction is left out.
            if (i == 0 && !namesFirst(road->junctionA(), static_cast<std::uint16_t>(id))) {
                continue;
            }
            if (i + 1 == p.size() && !namesFirst(road->junctionB(), static_cast<std::uint16_t>(id))) {
                continue;
            }
            points.push_back(p[i]);
        }
    }
    return points;
}

// Samples the curve of the part and tests a band of kWallClearance on either side of it, 32 units
// wide in all. The part must hold a spline, as the pointer is dereferenced unchecked.
bool partHits(const WallSplines& splines, std::size_t part, const Database::ConvexPolygon& hull)
{
    std::vector<Vector2> points;
    std::vector<Vector2> normals;
    resampleSpline(*splines[part], points, normals);
    return stripHitsPolygon(points, hull, normals, kWallClearance);
}

// The wall parts that a gate bends, as a bit per part.
unsigned bentParts(std::size_t gate, bool closed)
{
    switch (gate) {
    case 0:
        return closed ? 0b1001u : 0b0001u;
    case 4:
        return closed ? 0u : 0b1000u;
    default:
        // Gates 1 to 3 stand between two parts: gate 1 gives 0b0011 for parts 0 and 1, gate 3
        // gives 0b1100 for parts 2 and 3. This must agree with the parts that placeWallGate
        // rebuilds.
        return 0b11u << (gate - 1);
    }
}

} // namespace

bool copyWallSplines(const Database::Town& town, const Shared::TownMapData& tables, WallSplines& splines)
{
    splines.clear();
    for (std::size_t k = 0; k < kWallParts; ++k) {
        const Database::RoadSpline* source = town.map.gateSpline(k);
        if (source == nullptr) {
            // The table holds four entries per town in index order: part 2 of town 3 is entry 14.
            // An index past the end counts as a missing spline.
            const std::size_t at = std::size_t{town.index} * kWallParts + k;
            source = at < tables.wallSplines.size() ? tables.wallSplines[at].get() : nullptr;
        }
        if (source == nullptr) {
            // Parts copied so far are dropped, so the caller sees either a full set or none.
            splines.clear();
            return false;
        }
        splines.push_back(wallCopy(*source));
    }
    return true;
}

bool collectGateTracks(const Database::Town& town, const Shared::TownMapData& tables, std::vector<GateTrack>& tracks)
{
    tracks.assign(kWallGates, GateTrack{});
    // The coasts keep their coast numbers, the ring levels their wall ring types.
    tracks[0].number = 0;
    tracks[kWallGates - 1].number = 1;
    for (std::uint32_t level = 0; level < 3; ++level) {
        tracks[level + 1].number = WallRing0 + level;
    }
    const Database::TownMap& roads = town.map.roads();
    // A coast track that comes back empty does not fail here: wallGatePositions skips such a gate,
    // while planWallRing returns false for it.
    coastBetweenGates(town, tables, 0, tracks[0].points, tracks[0].normal);
    coastBetweenGates(town, tables, 1, tracks[4].points, tracks[4].normal);
    for (std::uint32_t level = 0; level < 3; ++level) {
        GateTrack& track = tracks[level + 1];
        // With a ring present at this level, the track follows its polyline, and the normal comes
        // from the last edge because that is where the track ends.
        if (roads.getGateSlot(WallRing0 + level) != kNone) {
            wallRingPolyline(track.points, town, WallRing0 + level, track.segments);
            if (track.points.size() >= 2) {
                track.normal = turnedUnit(track.points.back() - track.points[track.points.size() - 2]);
            }
            continue;
        }
        const std::uint16_t outer = roads.getGateSlot(OuterRing0 + level);
        const Database::RoadSegment* ring = roads.presentSegment(outer);
        if (ring == nullptr || ring->points().empty()) {
            tracks.clear();
            return false;
        }
        // Without a ring the track is the first point of the outer ring road alone. Such a gate
        // has nowhere to slide, and both planning functions put it on that point.
        track.points = {ring->points().front()};
        track.segments = {outer};
        if (ring->points().size() >= 2) {
            track.normal = turnedUnit(ring->points()[1] - ring->points()[0]);
        }
    }
    return true;
}

// Expects a unit direction, since the gate opening is measured along it. With fewer than four
// parts nothing is changed, and gate numbers above 4 are ignored.
void placeWallGate(Vector2 direction, Vector2 position, const Database::Town& town, std::uint32_t gate,
                   WallSplines& splines)
{
    if (splines.size() < kWallParts) {
        return;
    }
    const Vector2 d = direction;
    if (gate >= 1 && gate <= 3) {
        // Half the opening goes to each side. For gate 2 at (100, 0) with direction (1, 0), part 1
        // ends at (88, 0) and part 2 starts at (112, 0).
        const float half = kGateOpening * 0.5f;
        endPartAt(splines, gate - 1, position - half * d, d);
        startPartAt(splines, gate, position + half * d, d);
    } else if (gate == 4) {
        if (!closedWall(town)) {
            endPartAt(splines, 3, position, d);
        }
    } else if (gate == 0) {
        startPartAt(splines, 0, position, d);
        if (closedWall(town)) {
            endPartAt(splines, 3, position, d);
        }
    }
}

void fitWallTangents(Database::RoadSpline& spline)
{
    if (spline.points().size() != 2) {
        return;
    }
    const float chord = std::sqrt(Database::squaredDistance(spline.points()[0], spline.points()[1]));
    // Written as a negated comparison so that NaN is turned away as well as zero. Coinciding
    // points give no length to scale to.
    if (!(chord > 0.0f)) {
        return;
    }
    std::vector<Vector2> tangents = spline.tangents();
    for (Vector2& t : tangents) {
        const float length = std::sqrt(squaredLength(t));
        // Only the length changes, not the direction: with a chord of 100, the tangent (3, 4) of
        // length 5 is multiplied by 20 and becomes (60, 80). A zero tangent has no direction and
        // stays zero.
        if (length > 0.0f) {
            t = t * (chord / length);
        }
    }
    // Points and slot are copied out first, because the spline is then reset and refilled in
    // place.
    const std::vector<Vector2> points = spline.points();
    const std::uint16_t slot = spline.slot();
    spline.reset(2, spline.kind());
    if (slot != Database::RoadSpline::kNoSlot) {
        spline.setSlot(slot);
    }
    spline.appendPoint(points[0], tangents[0]);
    spline.appendPoint(points[1], tangents[1]);
}

// Without a wall the gates go to the starts of their tracks and the distance is not used. With
// one, each gate is searched for on its own. Every false return comes before a gate is written, so
// the array then holds only default points.
bool wallGatePositions(const Database::Town& town, const Shared::TownMapData& tables, float distance,
                       GatePoints& gates)
{
    gates.fill(Vector2{});
    std::vector<GateTrack> tracks;
    if (!hasWall(town)) {
        if (!collectGateTracks(town, tables, tracks)) {
            return false;
        }
        for (std::size_t m = 0; m < kWallGates; ++m) {
            if (!tracks[m].points.empty()) {
                gates[m] = tracks[m].points.front();
            }
        }
        return true;
    }
    WallSplines largest;
    for (std::size_t k = 0; k < kWallParts; ++k) {
        const std::size_t at = std::size_t{town.index} * kWallParts + k;
        const Database::RoadSpline* source = at < tables.outerWallSplines.size() ? tables.outerWallSplines[at].get()
                                                                                 : nullptr;
        // An empty spline stands in for a missing one, so that the search below can dereference
        // each entry.
        largest.push_back(source != nullptr ? wallCopy(*source) : Core::makeRef<Database::RoadSpline>());
    }
    distance = std::max(distance, kMinimumDistance);
    // Turns the distance into a step index, rounding up except for a small remainder: 16 gives 4.9
    // and so step 4, 17 gives 5.15 and so step 5.
    const auto firstStep = static_cast<std::size_t>(distance * 0.25f + 0.9f);
    if (!collectGateTracks(town, tables, tracks)) {
        return false;
    }
    std::vector<Vector2> hull;
    // Fewer than two built-up points give no hull, and then there is nothing to keep clear of and
    // no result.
    if (!convexHull(hull, builtUpPoints(town))) {
        return false;
    }
    Database::ConvexPolygon area;
    area.setFromPoints(hull, false);
    const bool closed = closedWall(town);
    WallSplines working(kWallParts);
    std::vector<Vector2> points;
    std::vector<Vector2> normals;
    for (std::size_t m = 0; m < kWallGates; ++m) {
        const GateTrack& track = tracks[m];
        if (track.points.empty()) {
            continue;
        }
        gates[m] = track.points.back();
        if (track.points.size() < 2) {
            continue;
        }
        resamplePolyline(normals, track.points, points, kTrackStep);
        // The outer end is the fallback. It stays if every tested position hits the hull, or if
        // the first allowed step already lies at or past the end of the track.
        gates[m] = points.back();
        std::size_t lo = firstStep;
        std::size_t hi = points.size() - 1;
        // Binary search for the first clear step. It relies on clearance being lasting: once a
        // position is clear, those further out are taken to be clear too. With 21 points and lo at
        // 4, step 12 is tried first; a hit moves lo to 13 and step 16 follows. The last point is
        // never tested itself.
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            for (std::size_t k = 0; k < kWallParts; ++k) {
                // Each trial starts again from the largest wall, because placeWallGate replaces
                // entries of the working list and would otherwise build on the previous trial. The
                // far ends of the bent parts are therefore those of the largest wall, not the
                // positions found for other gates.
                auto reset = Core::makeRef<Database::RoadSpline>();
                reset->reset(2, kWallKind);
                const auto& source = *largest[k];
                for (std::size_t i = 0; i < std::min<std::size_t>(2, source.points().size()); ++i) {
                    reset->appendPoint(source.points()[i], source.tangents()[i]);
                }
                working[k] = reset;
            }
            placeWallGate(normals[mid], points[mid], town, static_cast<std::uint32_t>(m), working);
            // Only the parts that this gate bends are tested; a hit elsewhere could not be cured
            // by moving it.
            const unsigned tested = bentParts(m, closed);
            bool hits = false;
            for (std::size_t k = 0; k < kWallParts && !hits; ++k) {
                hits = (tested & (1u << k)) != 0 && partHits(working, k, area);
            }
            if (hits || (closed && m == 4)) {
                lo = mid + 1;
                continue;
            }
            gates[m] = points[mid];
            hi = mid;
            if (closed) {
                gates[4] = gates[0];
            }
        }
    }
    return true;
}

// Both output lists are cleared first. They stay empty when the function gives up before a gate is
// compared, so callers should use them only after a true result.
bool planWallRing(const Database::Town& town, const Shared::TownMapData& tables, const GatePoints& gates,
                  std::vector<WallPart>& parts, std::vector<WallGate>& moved)
{
    parts.clear();
    moved.clear();
    WallSplines splines;
    std::vector<GateTrack> tracks;
    if (!copyWallSplines(town, tables, splines) || !collectGateTracks(town, tables, tracks)) {
        return false;
    }
    const Database::TownMap& roads = town.map.roads();
    bool gap = false;
    // The filled slots must form an unbroken run from the first one. A filled slot after an empty
    // one means that the wall has a hole, and no plan is made.
    for (const auto& slot : roads.slotTableA()) {
        if (slot[0] == kNone) {
            gap = true;
        } else if (gap) {
            return false;
        }
    }
    const bool walled = hasWall(town);
    // Old positions exist only if the wall's first part has a road segment. Without the comparison
    // every gate counts as moved and all four parts are returned.
    const bool compare = walled && roads.slotTableA()[0][0] != kNone;
    GatePoints old{};
    if (compare) {
        const Database::RoadSegment* first = roads.presentSegment(roads.slotTableA()[0][0]);
        const Database::RoadSegment* last = roads.presentSegment(roads.slotTableA()[kWallParts - 1][0]);
        // A wall without its last part has no old gate 4 to compare with.
        if (first == nullptr || first->points().empty() || last == nullptr || last->points().empty()) {
            return false;
        }
        old[0] = first->points().front();
        for (std::size_t n = 1; n <= 3; ++n) {
            // The middle gates stand at the start of their tracks, so the first point is the old
            // position.
            const auto& p = tracks[n].points;
            if (!p.empty()) {
                old[n] = p.size() < 2 ? p.back() : p.front();
            }
        }
        old[4] = last->points().back();
    }
    for (std::uint32_t level = 0; level < 3; ++level) {
        // All three outer ring roads are required up front, because a gate at the outer end of its
        // track is reported on one of them.
        if (roads.getGateSlot(OuterRing0 + level) == kNone) {
            return false;
        }
    }
    std::vector<bool> gateMoved(kWallGates, false);
    for (std::size_t n = 0; n < kWallGates; ++n) {
        const GateTrack& track = tracks[n];
        WallGate gate;
        gate.gate = static_cast<std::uint8_t>(n);
        bool atEnd = track.points.size() < 2;
        if (!atEnd) {
            Database::RoadSegment line;
            line.setPoints(0, track.points);
            Vector2 normal;
            Vector2 point;
            std::uint16_t edge = 0;
            float t = 0.0f;
            if (!projectOnRoad(normal, line, gates[n], point, edge, t, true)) {
                return false;
            }
            // The last edge of a track with 10 points is number 8, so edge + 2 equals the point
            // count there. A gate this close to the end is treated as standing on the end point
            // itself.
            atEnd = edge + 2u == track.points.size() && t > kTrackEnd;
            if (!atEnd) {
                gate.position = point;
                gate.direction = normal;
                // Turns an edge number of the whole track into one within a single segment by
                // taking off the edges of the segments before it. With segments of 5 and 4 points,
                // edge 5 lies past the first one's 4 edges and becomes edge 1 of the second.
                std::size_t rest = edge;
                for (const std::uint16_t id : track.segments) {
                    const Database::RoadSegment* piece = roads.presentSegment(id);
                    const std::size_t edges = piece == nullptr || piece->points().empty() ? 0
                                                                                          : piece->points().size() - 1;
                    if (rest < edges) {
                        gate.segment = static_cast<std::int16_t>(id);
                        break;
                    }
                    rest -= edges;
                }
                // Coast tracks list no segments, so there the segment stays -1 and the index
                // counts along the whole coast.
                gate.index = static_cast<std::uint16_t>(rest);
            }
        }
        if (atEnd) {
            if (track.points.empty()) {
                return false;
            }
            gate.position = track.points.back();
            gate.direction = track.normal;
            gate.index = 0;
            gate.segment = n == 0 || n == 4 ? std::int16_t{-1}
                                            : static_cast<std::int16_t>(roads.getGateSlot(OuterRing0 + n - 1));
        }
        // The limit is a squared distance, so a shift of up to about 0.22 units counts as staying.
        if (compare && Database::squaredDistance(gate.position, old[n]) <= kGateStays) {
            continue;
        }
        gateMoved[n] = true;
        moved.push_back(gate);
    }
    if (moved.empty()) {
        return false;
    }
    // All moved gates are placed before any part is read, since two gates can bend the same part:
    // gates 1 and 2 both change part 1.
    for (const WallGate& gate : moved) {
        placeWallGate(gate.direction, gate.position, town, gate.gate, splines);
    }
    for (std::size_t k = 0; k < kWallParts; ++k) {
        if (!gateMoved[k] && !gateMoved[k + 1]) {
            continue;
        }
        WallPart part;
        part.part = static_cast<std::uint8_t>(k);
        part.spline = splines[k];
        std::vector<Vector2> normals;
        resampleSpline(*part.spline, part.points, normals);
        parts.push_back(std::move(part));
    }
    return true;
}

// A Graham scan: the points are sorted by angle about the lowest one and then walked, dropping
// each that does not make a left turn. The list is taken by value because the pivot is removed
// from it. Points that coincide or lie on one line still return true, with a hull that has no
// area.
bool convexHull(std::vector<Vector2>& hull, std::vector<Vector2> points)
{
    hull.clear();
    if (points.size() < 2) {
        return false;
    }
    std::size_t lowest = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // The strict comparison keeps the first of several equally low points as the pivot.
        if (points[i].y < points[lowest].y) {
            lowest = i;
        }
    }
    const Vector2 pivot = points[lowest];
    points[lowest] = points.back();
    points.pop_back();
    // Angle about the pivot from 0 to pi; a point level with the pivot on its left is at pi.
    const auto atPi = [pivot](Vector2 p) { return p.y == pivot.y && p.x < pivot.x; };
    std::stable_sort(points.begin(), points.end(), [&](Vector2 a, Vector2 b) {
        const bool aPi = atPi(a);
        const bool bPi = atPi(b);
        // Points at angle 0 and at pi lie on one line with the pivot, so their cross product is
        // zero and cannot order them. Those at pi are therefore sent to the end explicitly.
        if (aPi != bPi) {
            return bPi;
        }
        const float c = cross(b - pivot, a - pivot);
        if (c != 0.0f && !aPi) {
            return c < 0.0f;
        }
        // Along the same ray the nearer point comes first, so that the scan can drop it once the
        // farther one arrives.
        return squaredLength(a - pivot) < squaredLength(b - pivot);
    });
    hull.push_back(pivot);
    for (const Vector2 p : points) {
        // Zero is dropped as well, which removes points in the middle of an edge. With (0, 0), (2,
        // 0), (1, 1), (2, 2) and (0, 2), the point (1, 1) is added and then removed when (2, 2)
        // turns right after it.
        while (hull.size() >= 2 && cross(hull.back() - hull[hull.size() - 2], p - hull.back()) <= 0.0f) {
            hull.pop_back();
        }
        hull.push_back(p);
    }
    return true;
}

bool stripHitsPolygon(const std::vector<Vector2>& points, const Database::ConvexPolygon& polygon,
                      const std::vector<Vector2>& normals, float halfWidth)
{
    // Each point needs its own normal. Lists that do not match, or that hold no edge, report no
    // hit.
    if (points.size() < 2 || normals.size() != points.size()) {
        return false;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Both ends of an edge use the normal of its first point, so each piece is a
        // parallelogram. An edge from (0, 0) to (8, 0) with normal (0, 1) and half width 16 covers
        // y from -16 to 16.
        const Vector2 n = halfWidth * normals[i - 1];
        const std::vector<Vector2> quad = {points[i - 1] - n, points[i] - n, points[i] + n, points[i - 1] + n};
        Database::ConvexPolygon strip;
        strip.setFromPoints(quad, false);
        if (strip.intersects(polygon)) {
            return true;
        }
    }
    return false;
}

} // namespace Shared::DbAccessRoads
