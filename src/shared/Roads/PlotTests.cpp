/*
 * Tests a plot or a planned path against the roads and obstacles of a town map. The plot tests
 * widen the box by a margin, drop roads whose bounds miss it, and then check the remaining roads
 * piece by piece; roadsHitBox and roadEdgeHitsPlot confirm a hit against the box itself. The probe
 * tests walk a line across the road network, shorten it to the crossing found, and pass what is
 * left to pathIsFree. Nothing on the map is changed; results go out through return values and
 * reference parameters.
 */
#include "shared/Roads/PlotTests.h"

#include "database/Geometry/CollisionBox.h"
#include "database/Towns/Town.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadTypes.h"

#include <array>

namespace Shared::DbAccessRoads {

namespace {

constexpr float kMargin = 4.0f;
constexpr float kSideProbe = 8.025f;
constexpr float kCornerProbe = 12.025f;

// The box grown by kMargin on each side, kept as corners and axis-aligned limits for quick tests
// against road lines.
struct Widened {
    std::array<Vector2, 4> corners;
    float minX, maxX, minY, maxY;

    explicit Widened(const Database::CollisionBox& box)
    {
        for (std::size_t i = 0; i < 4; ++i) {
            // Each corner moves along the normals of both edges that meet in it. A corner at (0,0)
            // with normals (-1,0) and (0,-1) goes to (-4,-4), so a 12 by 12 box becomes 20 by 20.
            corners[i] = box.corner(i).point + box.corner(i).normal * kMargin +
                         box.corner((i + 3) % 4).normal * kMargin;
        }
        // Equal growth on each side leaves the same corners outermost, so the extremes of the
        // unwidened box can be reused.
        minX = corners[box.extreme(Database::CollisionBox::MinX)].x;
        maxX = corners[box.extreme(Database::CollisionBox::MaxX)].x;
        minY = corners[box.extreme(Database::CollisionBox::MinY)].y;
        maxY = corners[box.extreme(Database::CollisionBox::MaxY)].y;
    }

    Vector2 edge(std::size_t k) const { return corners[(k + 1) % 4] - corners[k]; }

    bool overlaps(const Database::RoadSegment& segment) const
    {
        const auto& b = segment.bounds();
        return b[Database::RoadSegment::MaxX] >= minX && b[Database::RoadSegment::MinX] <= maxX &&
               b[Database::RoadSegment::MaxY] >= minY && b[Database::RoadSegment::MinY] <= maxY;
    }

    // d is the offset from a, not the second end point. Only the outline is tested: a piece wholly
    // inside crosses no edge and gives false.
    bool crossedBy(Vector2 a, Vector2 d) const
    {
        for (std::size_t k = 0; k < 4; ++k) {
            if (edgesCross(a, d, corners[k], edge(k))) {
                return true;
            }
        }
        return false;
    }
};

bool pieceHits(Vector2 a, Vector2 b, const Database::CollisionBox& box)
{
    Database::CollisionBox piece;
    piece.setFromSegment(a, b);
    return piece.intersects(box);
}

// Types that make plotSidesFree fail when a probe meets them; other types count as a road serving
// that side.
bool forbiddenNearPlot(std::uint32_t type)
{
    switch (type) {
    case 0: case 1: case 7: case 8: case 9: case 10: case 12: case 13: case 14: case 18: case 19: case 20:
        return true;
    default:
        return false;
    }
}

bool marginCrossed(const Database::CollisionBox& box, const Database::TownMap& roads, bool streetsOnly)
{
    const Widened widened(box);
    // The decrement sits in the condition so the unsigned counter can run down to 0, and the body
    // is skipped when there are no segments.
    for (std::size_t id = roads.segmentCount(); id-- > 0;) {
        const Database::RoadSegment* segment = roads.segment(static_cast<std::uint16_t>(id));
        if (segment == nullptr || !widened.overlaps(*segment)) {
            continue;
        }
        // Limits the test to the range of types from WallRoad to OuterGateRoad, both included.
        if (streetsOnly && (segment->type() < WallRoad || segment->type() > OuterGateRoad)) {
            continue;
        }
        const auto& points = segment->points();
        // i names the end point of a piece: 4 points give i = 3, 2, 1, while 0 or 1 points give no
        // piece.
        for (std::size_t i = points.size(); i-- > 1;) {
            if (widened.crossedBy(points[i - 1], points[i] - points[i - 1])) {
                return true;
            }
        }
    }
    return false;
}

// A probe every crossing of which is of the class; the nearest is reported.
bool probeRoadsOfClass(const Database::TownMap& roads, Vector2 start, Vector2& end, bool street, std::uint16_t& road,
                       std::uint16_t& edge)
{
    bool ofClass = true;
    end = forEachCrossing(roads, start, end, ProbeStep::SkipEdge, [&](std::uint16_t id, std::uint16_t at, Vector2) {
        // One road of the wrong class ends the walk and fails the probe. road and edge may then
        // hold an earlier crossing, so they count only on success.
        if (!inClass(roads.segment(id)->type(), street)) {
            ofClass = false;
            return false;
        }
        road = id;
        edge = at;
        return true;
    });
    return ofClass;
}

} // namespace

bool roadsCrossPlotMargin(const Database::CollisionBox& box, const Database::TownMapContents& map)
{
    return marginCrossed(box, map.roads(), false);
}

bool streetsCrossPlotMargin(const Database::CollisionBox& box, const Database::TownMap& roads)
{
    return marginCrossed(box, roads, true);
}

bool rectCrossesRoads(const Database::CollisionBox& rectangle, const Database::TownMap& roads)
{
    return streetsCrossPlotMargin(rectangle, roads);
}

bool roadsHitBox(const Database::TownMapContents& map, const Database::CollisionBox& box)
{
    const Widened widened(box);
    Database::CollisionBox wide = box;
    wide.inflate(kMargin);
    const Database::TownMap& roads = map.roads();
    for (std::size_t id = roads.segmentCount(); id-- > 0;) {
        const Database::RoadSegment* segment = roads.segment(static_cast<std::uint16_t>(id));
        if (segment == nullptr || !widened.overlaps(*segment)) {
            continue;
        }
        const auto& points = segment->points();
        for (std::size_t i = points.size(); i-- > 1;) {
            const Vector2 a = points[i - 1];
            const Vector2 b = points[i];
            // Cheap tests first. The start point test catches pieces that lie inside the margin
            // and cross no edge. Coming near is not enough: the piece must also hit the unwidened
            // box.
            if (wide.containsPoint(a) || widened.crossedBy(a, b - a)) {
                if (pieceHits(a, b, box)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Only pieces that cross the widened outline are tested. They are taken from the last one down, so
// if edges 1 and 3 both hit, 3 is reported; edge is -1 when none does.
bool roadEdgeHitsPlot(const Database::RoadSegment& segment, const Database::CollisionBox& box, int& edge)
{
    edge = -1;
    const Widened widened(box);
    if (!widened.overlaps(segment)) {
        return false;
    }
    const auto& points = segment.points();
    for (std::size_t i = points.size(); i-- > 1;) {
        const Vector2 a = points[i - 1];
        const Vector2 b = points[i];
        if (widened.crossedBy(a, b - a) && pieceHits(a, b, box)) {
            edge = static_cast<int>(i - 1);
            return true;
        }
    }
    return false;
}

bool plotSidesFree(const Database::Town& town, const Database::CollisionBox& box)
{
    const Database::TownMap& roads = town.map.roads();
    const auto probeFree = [&roads](Vector2 start, Vector2 end, bool& met) {
        bool free = true;
        forEachCrossing(roads, start, end, ProbeStep::SkipEdge, [&](std::uint16_t id, std::uint16_t, Vector2) {
            if (forbiddenNearPlot(roads.segment(id)->type())) {
                free = false;
                return false;
            }
            met = true;
            return true;
        });
        return free;
    };
    std::array<bool, 4> fronted = {};
    for (std::size_t i = 0; i < 4; ++i) {
        // First pass: a probe of 8.025 straight out from the middle of each side. A forbidden road
        // rejects the plot at once, a permitted one marks the side as fronted.
        const Vector2 middle = midpoint(box.corner(i).point, box.corner((i + 1) % 4).point);
        if (!probeFree(middle, middle + box.corner(i).normal * kSideProbe, fronted[i])) {
            return false;
        }
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (fronted[i]) {
            continue;
        }
        const Vector2 middle = midpoint(box.corner(i).point, box.corner((i + 1) % 4).point);
        // A side without a road is probed again, both ways parallel to it at kClearance, to find
        // forbidden roads that the straight probe missed. Permitted roads met here have no effect.
        const Vector2 s = middle + box.corner(i).normal * kClearance;
        bool met = false;
        if (!probeFree(s, s + box.corner((i + 3) % 4).normal * kCornerProbe, met) ||
            !probeFree(s, s + box.corner((i + 1) % 4).normal * kCornerProbe, met)) {
            return false;
        }
    }
    return true;
}

// Fewer than two points make no piece, so such a path counts as free.
bool pathIsFree(const Database::TownMapContents& map, std::span<const Vector2> points)
{
    for (std::size_t i = points.size(); i-- > 1;) {
        Database::CollisionBox piece;
        piece.setFromSegment(points[i - 1], points[i]);
        if (map.hitsNodes(piece) || map.hitsLots(piece) || map.hitsBlocked(piece) || map.hitsWall(piece)) {
            return false;
        }
    }
    return true;
}

bool probeIsFree(Vector2 start, std::uint16_t& road, std::uint16_t& edge, bool street, Vector2& end,
                 const Database::TownMapContents& map)
{
    // A true result with road still kNone means the probe was free but met no road; edge is then
    // not set.
    road = kNone;
    if (!probeRoadsOfClass(map.roads(), start, end, street, road, edge)) {
        return false;
    }
    const std::array<Vector2, 2> probe = {start, end};
    return pathIsFree(map, probe);
}

bool planRoadSplit(Vector2 start, std::uint16_t& road, std::uint16_t ignored, std::uint16_t& edge, bool street,
                   Vector2& end, const Database::TownMapContents& map)
{
    road = kNone;
    const Database::TownMap& roads = map.roads();
    std::uint16_t id = 0;
    std::uint16_t at = 0;
    Vector2 before = end;
    while (nextRoadCrossing(at, roads, start, end, id)) {
        // Checked before the ignored id, so an ignored road of the wrong class fails the plan as
        // well.
        if (!inClass(roads.segment(id)->type(), street)) {
            return false;
        }
        if (id == ignored) {
            // The crossing with the ignored road has shortened the probe, so the former end is put
            // back and the search goes on with the next road. With the end at 10 and the ignored
            // road at 6, the end returns to 10, and a road at 8 can still be found.
            end = before;
            ++id;
            at = 0;
            continue;
        }
        road = id;
        edge = at;
        before = end;
        // Goes on along the same road past the following edge, now with the shortened probe, so a
        // later hit replaces this one.
        at = static_cast<std::uint16_t>(at + 2);
    }
    // Unlike probeIsFree, this needs a road to split, so meeting none is a failure.
    if (road == kNone) {
        return false;
    }
    const std::array<Vector2, 2> probe = {start, end};
    return pathIsFree(map, probe);
}

} // namespace Shared::DbAccessRoads
