// Convex polygons of the town maps: built edge by edge or from points, and their tests against
// points, other polygons and segments.
#include "database/Geometry/ConvexPolygon.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace {

using Database::ConvexPolygon;
using Database::PolygonEdge;
using Database::Vector2;

// The square's edges in the given order of corners, each with the left-hand normal (-dy, dx)
// of its direction.
std::vector<PolygonEdge> squareEdges(const std::vector<Vector2>& corners)
{
    std::vector<PolygonEdge> edges;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // The modulo takes the last corner back to the first, so four corners give four edges.
        // From (0, 0) to (2, 0) the normal is (0, 1), which points into the counter-clockwise
        // square; from (0, 0) to (0, 2) it is (-1, 0), which points out of the clockwise one.
        const Vector2 d = corners[(i + 1) % corners.size()] - corners[i];
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        edges.push_back({corners[i], Vector2{-d.y / length, d.x / length}});
    }
    return edges;
}

const std::vector<Vector2> kCounterClockwise = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
const std::vector<Vector2> kClockwise = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};

TEST(ConvexPolygon, SquareClosesWithOutwardNormalsEitherWayRound)
{
    struct Case {
        const char* what;
        const std::vector<Vector2>& corners;
        std::int32_t winding;
    };
    // Only the counter-clockwise corners bring inward normals, so that case has to close with its
    // normals negated.
    for (const Case& c : {Case{"counter-clockwise", kCounterClockwise, ConvexPolygon::ClosedNegated},
                          Case{"clockwise", kClockwise, ConvexPolygon::Closed}}) {
        SCOPED_TRACE(c.what);
        ConvexPolygon square;
        for (const PolygonEdge& edge : squareEdges(c.corners)) {
            ASSERT_TRUE(square.addEdge(edge));
        }
        square.close();
        EXPECT_EQ(square.winding(), c.winding);
        EXPECT_EQ(square.area(), 4.0f);
        EXPECT_EQ(square.minX(), 0.0f);
        EXPECT_EQ(square.maxY(), 2.0f);
        // (1, 1) is the centre, so a positive product means the normal leads away from it, whether
        // or not closing flipped it.
        for (const PolygonEdge& edge : square.edges()) {
            EXPECT_GT(Database::dot(edge.normal, edge.point - Vector2{1.0f, 1.0f}), 0.0f) << "normal points in";
        }
        EXPECT_TRUE(square.containsPoint(Vector2{1.0f, 1.0f}));
        EXPECT_TRUE(square.containsPoint(Vector2{2.0f, 1.0f})); // on an edge
        EXPECT_FALSE(square.containsPoint(Vector2{2.5f, 1.0f}));
        // Nothing more after closing.
        EXPECT_FALSE(square.addEdge(PolygonEdge{}));
        EXPECT_EQ(square.edges().size(), 4u);
    }
}

TEST(ConvexPolygon, EdgeTurningTheOtherWayIsRefused)
{
    ConvexPolygon polygon;
    const std::vector<PolygonEdge> edges = squareEdges(kCounterClockwise);
    ASSERT_TRUE(polygon.addEdge(edges[0]));
    ASSERT_TRUE(polygon.addEdge(edges[1]));
    EXPECT_EQ(polygon.winding(), ConvexPolygon::TurnsOneWay);
    const std::vector<PolygonEdge> other = squareEdges(kClockwise);
    // Edge 1 of the clockwise square runs along (2, 0) after (0, 2): the cross product is 0 * 0 -
    // 2 * 2 = -4, against +4 for the first turn. The refused edge must leave the two stored ones
    // alone.
    EXPECT_FALSE(polygon.addEdge(other[1])); // turns clockwise after a counter-clockwise turn
    EXPECT_EQ(polygon.edges().size(), 2u);
    EXPECT_TRUE(polygon.addEdge(edges[1])); // no turn at all
}

TEST(ConvexPolygon, FromPointsAndBounds)
{
    ConvexPolygon polygon;
    const std::vector<Vector2> two = {{0, 0}, {1, 1}};
    // Two points enclose nothing, so no edge is kept.
    polygon.setFromPoints(two, true);
    EXPECT_TRUE(polygon.edges().empty());
    EXPECT_EQ(polygon.winding(), ConvexPolygon::NoTurn);

    const std::vector<Vector2> triangle = {{0, 0}, {4, 0}, {0, 3}};
    // With false the area stays 0 until updateArea is called, which then gives 4 * 3 / 2 = 6; the
    // edges and bounds are ready at once.
    polygon.setFromPoints(triangle, false);
    EXPECT_EQ(polygon.winding(), ConvexPolygon::ClosedNegated);
    EXPECT_EQ(polygon.area(), 0.0f);
    EXPECT_EQ(polygon.edges()[0].normal, (Vector2{0.0f, -1.0f}));
    EXPECT_EQ(polygon.maxX(), 4.0f);
    polygon.updateArea();
    EXPECT_EQ(polygon.area(), 6.0f);

    polygon.clear();
    EXPECT_TRUE(polygon.edges().empty());
    polygon.updateBounds();
    // The two patterns differ only in the sign bit, so an empty polygon has its minimum far above
    // its maximum.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(polygon.minX()), 0x7EFFFFEEu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(polygon.maxX()), 0xFEFFFFEEu);
    EXPECT_TRUE(polygon.containsPoint(Vector2{1e6f, 1e6f})); // empty: every point
    // Without edges there is no line that could separate anything.
    EXPECT_FALSE(polygon.separatesPoints(triangle));
}

TEST(ConvexPolygon, PolygonsAndSegments)
{
    ConvexPolygon square;
    square.setFromPoints(kCounterClockwise, true);
    ConvexPolygon overlapping;
    overlapping.setFromPoints(std::vector<Vector2>{{1, 1}, {3, 1}, {3, 3}, {1, 3}}, true);
    ConvexPolygon touching;
    touching.setFromPoints(std::vector<Vector2>{{2, 0}, {4, 0}, {4, 2}, {2, 2}}, true);
    ConvexPolygon apart;
    apart.setFromPoints(std::vector<Vector2>{{5, 0}, {6, 0}, {6, 1}}, true);
    EXPECT_TRUE(square.intersects(overlapping));
    EXPECT_TRUE(square.intersects(touching)); // separation between polygons is strict
    EXPECT_FALSE(square.intersects(apart));
    // No point lies on the inner side of an edge when there are no points, so the empty list
    // counts as separated.
    EXPECT_TRUE(square.separatesPoints({}));

    struct Case {
        const char* what;
        Vector2 start;
        // Offset from the start, not an end point: (-1, 1) with (4, 0) ends at (3, 1).
        Vector2 d;
        bool meets;
    };
    const Case cases[] = {
        {"through the middle", {-1, 1}, {4, 0}, true},
        {"ending inside", {-1, 1}, {2, 0}, true},
        {"line misses", {-1, 3}, {4, 0}, false},
        {"short of the polygon", {-3, 1}, {2, 0}, false},
        {"beyond the polygon", {3, 1}, {2, 0}, false},
        {"diagonal", {-1, -1}, {4, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(square.intersectsSegment(c.start, c.d), c.meets);
    }
    // An empty polygon contains every point yet meets no segment, so the two tests can't stand in
    // for each other.
    EXPECT_FALSE(ConvexPolygon().intersectsSegment(Vector2{0, 0}, Vector2{1, 1}));
}

} // namespace
