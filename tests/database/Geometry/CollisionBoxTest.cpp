// Oriented rectangles of the town maps: the builders, the footprints by object type and the
// separating-edge overlap tests.
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/ConvexPolygon.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Database::CollisionBox;
using Database::ConvexPolygon;
using Database::Pose;
using Database::Vector2;

// A quarter turn as a float. It is not exactly half of pi, so a cosine that should be 0 comes out
// slightly off and is compared with a tolerance.
constexpr float kHalfPi = 1.5707964f;

float length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The invariants every builder keeps: unit outward normals, the inside to the left of each
// edge, and the extreme indices of the current corners.
void expectWellFormed(const CollisionBox& box)
{
    const Vector2 centre = box.getCentre();
    for (std::size_t i = 0; i < 4; ++i) {
        const Vector2 from = box.corner(i).point;
        const Vector2 to = box.corner((i + 1) % 4).point;
        const Vector2 n = box.corner(i).normal;
        EXPECT_NEAR(length(n), 1.0f, 1e-5f) << i;
        // The product grows with the length of the edge, up to 40 here, hence the wider tolerance
        // than for the normal's length.
        EXPECT_NEAR(Database::dot(n, to - from), 0.0f, 1e-3f) << i;
        // The centre must lie strictly behind each edge, so a normal that points inward fails. So
        // does a box collapsed to a point, which is why the test for zero length does not call
        // this function.
        EXPECT_LT(Database::dot(n, centre - from), 0.0f) << i;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const Vector2 p = box.corner(i).point;
        EXPECT_LE(box.minX(), p.x);
        EXPECT_GE(box.maxX(), p.x);
        EXPECT_LE(box.minY(), p.y);
        EXPECT_GE(box.maxY(), p.y);
    }
}

TEST(CollisionBox, PoseGivesTheFootprintOfTheObjectType)
{
    struct Case {
        std::uint32_t type;
        float length;
        float width;
    };
    const Case cases[] = {{24, 24, 40}, {22, 12, 12}, {31, 12, 12}, {36, 12, 12}, {19, 5.2f, 5.2f}, {41, 24, 8},
                          {23, 24, 16}, {45, 8, 8},   {47, 16, 16}, {35, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CollisionBox box;
        box.setFromPose(Pose{10.0f, 20.0f, 0.0f}, c.type);
        // Heading 0: the length runs along +x, the width along +y.
        EXPECT_EQ(box.corner(0).point, (Vector2{10.0f, 20.0f}));
        // Exact comparison works at heading 0, where the sine is 0 and the cosine 1.
        EXPECT_EQ(box.corner(1).point, (Vector2{10.0f + c.length, 20.0f}));
        EXPECT_EQ(box.corner(2).point, (Vector2{10.0f + c.length, 20.0f + c.width}));
        EXPECT_EQ(box.corner(3).point, (Vector2{10.0f, 20.0f + c.width}));
        expectWellFormed(box);
        EXPECT_TRUE(box.matchesPose(Pose{10.0f, 20.0f, 0.0f}));
    }

    // Turned by a quarter: the length runs along -y.
    CollisionBox turned;
    // Type 24 is 24 long and 40 wide. After the quarter turn corner 1 lies at (0, -24) and corner
    // 3 at (40, 0), so the length points down and the width to the right.
    turned.setFromPose(Pose{0.0f, 0.0f, kHalfPi}, 24);
    EXPECT_NEAR(turned.corner(1).point.x, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(turned.corner(1).point.y, -24.0f);
    EXPECT_FLOAT_EQ(turned.corner(3).point.x, 40.0f);
    EXPECT_EQ(turned.heading(), kHalfPi);
    expectWellFormed(turned);
    // The position is the same and the heading differs, which is enough for no match.
    EXPECT_FALSE(turned.matchesPose(Pose{0.0f, 0.0f, 0.0f}));
}

TEST(CollisionBox, EveryBuilderKeepsTheInvariants)
{
    // Has length 1, as 0.36 + 0.64 = 1, so distances along it need no scaling.
    const Vector2 u{0.6f, 0.8f};
    CollisionBox fromDirection;
    fromDirection.setFromDirection(u, Pose{5.0f, 5.0f, 0.3f});
    // The heading is copied from the pose and not worked out from the direction.
    EXPECT_EQ(fromDirection.heading(), 0.3f);
    expectWellFormed(fromDirection);
    // The corner starts at x = 5 and the side is 12 long: 5 - 7.2 = -2.2.
    EXPECT_FLOAT_EQ(fromDirection.corner(3).point.x, 5.0f - 12.0f * 0.6f);

    CollisionBox fromRay;
    fromRay.setFromRay(u, Vector2{1.0f, 1.0f}, 10.0f, 4.0f);
    expectWellFormed(fromRay);
    // The box reaches 10 along the ray from its start, so 5 lies inside and 11 beyond the far
    // side.
    EXPECT_TRUE(fromRay.containsPoint(Vector2{1.0f, 1.0f} + 5.0f * u));
    EXPECT_FALSE(fromRay.containsPoint(Vector2{1.0f, 1.0f} + 11.0f * u));

    CollisionBox fromTransform;
    CollisionBox::Transform transform = {};
    // The z of the transform becomes the y of the map. The position (3, 0, 4) gives the point (3,
    // 4), and a length of 6 along z puts corner 1 at (3, 10). A quarter turn here means a length
    // along +y, whereas setFromPose turns it to -y.
    transform[0] = {0.0f, 0.0f, 1.0f, 0.0f}; // x axis along +z
    transform[3] = {3.0f, 0.0f, 4.0f, 1.0f};
    fromTransform.setFromTransform(transform, 6.0f, 2.0f);
    EXPECT_FLOAT_EQ(fromTransform.heading(), kHalfPi);
    EXPECT_EQ(fromTransform.corner(1).point, (Vector2{3.0f, 10.0f}));
    expectWellFormed(fromTransform);

    CollisionBox road;
    // The segment is the middle line of the box, which extends 3.5 to either side of it. Corner 0
    // lies to the right of the start and corner 2 to the left of the end.
    road.setFromSegment(Vector2{0.0f, 0.0f}, Vector2{10.0f, 0.0f});
    expectWellFormed(road);
    EXPECT_EQ(road.corner(0).point, (Vector2{0.0f, -3.5f}));
    EXPECT_EQ(road.corner(2).point, (Vector2{10.0f, 3.5f}));
}

TEST(CollisionBox, SegmentOfZeroLengthCollapsesToItsPoint)
{
    CollisionBox box;
    // Gives the box a heading and a size first, so that the test can tell what the empty segment
    // overwrites and what it leaves.
    box.setFromPose(Pose{1.0f, 1.0f, 0.7f}, 0);
    // Two equal points have no direction. The normals become zero instead of the result of a
    // division by the length 0.
    box.setFromSegment(Vector2{4.0f, 5.0f}, Vector2{4.0f, 5.0f});
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(box.corner(i).point, (Vector2{4.0f, 5.0f}));
        EXPECT_EQ(box.corner(i).normal, (Vector2{0.0f, 0.0f}));
    }
    EXPECT_EQ(box.heading(), 0.7f); // left as it was
}

TEST(CollisionBox, MovingSidesAndCorners)
{
    CollisionBox box;
    box.setFromPoseDefault(Pose{0.0f, 0.0f, 0.0f});
    box.translate(1.0f, 2.0f);
    EXPECT_EQ(box.corner(0).point, (Vector2{1.0f, 2.0f}));
    // The default footprint is 12 by 12, so the centre lies 6 from corner 0 both ways: (1 + 6, 2 +
    // 6).
    EXPECT_EQ(box.getCentre(), (Vector2{7.0f, 8.0f}));

    // Moves corners 1 and 2 from x = 13 to 16; the left side stays.
    box.extendSide(0, 3.0f); // the right side
    EXPECT_EQ(box.corner(1).point, (Vector2{16.0f, 2.0f}));
    EXPECT_EQ(box.corner(2).point, (Vector2{16.0f, 14.0f}));
    box.extendSide(0, -3.0f); // not positive: nothing
    box.extendSide(4, 3.0f);  // no such side
    EXPECT_EQ(box.corner(1).point, (Vector2{16.0f, 2.0f}));

    // The edge number wraps round at 4, unlike the side number of extendSide, which is ignored
    // from 4 on. The bottom moves from y = 2 to 0.
    box.pushEdge(4, 2.0f); // edge 0, the bottom, outward
    EXPECT_EQ(box.corner(0).point, (Vector2{1.0f, 0.0f}));
    EXPECT_EQ(box.corner(1).point, (Vector2{16.0f, 0.0f}));

    // Moves all four edges outward by 1: x from 1..16 to 0..17, y from 0..14 to -1..15.
    box.inflate(1.0f);
    EXPECT_EQ(box.corner(0).point, (Vector2{0.0f, -1.0f}));
    EXPECT_EQ(box.corner(2).point, (Vector2{17.0f, 15.0f}));
    expectWellFormed(box);
    // The result is a corner's index, not a coordinate. Corners 0 and 3 share the smallest x, and
    // corners 2 and 3 the largest y; the lower index is reported.
    EXPECT_EQ(box.extreme(CollisionBox::MinX), 0);
    EXPECT_EQ(box.extreme(CollisionBox::MaxY), 2);
}

TEST(CollisionBox, OverlapCountsTouchingAsApart)
{
    CollisionBox a;
    a.setFromPoseDefault(Pose{0.0f, 0.0f, 0.0f});
    struct Case {
        const char* what;
        Pose other;
        bool intersects;
    };
    // Both boxes measure 12 by 12, so an offset of 12 leaves them with a common edge or corner and
    // no common area, which counts as apart. In the last case the turned box has its leftmost
    // corner at (11, 6), inside the other one.
    const Case cases[] = {
        {"equal boxes", Pose{0.0f, 0.0f, 0.0f}, true},
        {"overlapping", Pose{6.0f, 6.0f, 0.0f}, true},
        {"sharing one edge line", Pose{12.0f, 0.0f, 0.0f}, false},
        {"touching at a corner", Pose{12.0f, 12.0f, 0.0f}, false},
        {"far apart", Pose{40.0f, 0.0f, 0.0f}, false},
        // Bounds overlap, but the turned box's edge separates them.
        {"turned beside the corner", Pose{14.0f, 12.0f, 0.7853982f}, false},
        {"turned into the corner", Pose{11.0f, 6.0f, 0.7853982f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionBox b;
        b.setFromPoseDefault(c.other);
        // The separating edge may belong to either box, so the answer has to be the same from both
        // sides.
        EXPECT_EQ(a.intersects(b), c.intersects);
        EXPECT_EQ(b.intersects(a), c.intersects);
    }
}

TEST(CollisionBox, BoundaryPointsAreInsideAndSeparationNeedsEveryPoint)
{
    CollisionBox box;
    box.setFromPoseDefault(Pose{0.0f, 0.0f, 0.0f});
    // A point on the edge counts as inside here, although separatesPoints below accepts a point on
    // the same edge as being outside.
    EXPECT_TRUE(box.containsPoint(Vector2{12.0f, 6.0f}));
    EXPECT_TRUE(box.containsPoint(Vector2{0.0f, 0.0f}));
    EXPECT_FALSE(box.containsPoint(Vector2{12.5f, 6.0f}));

    const std::vector<Vector2> right = {{12.0f, 1.0f}, {20.0f, 3.0f}};
    const std::vector<Vector2> straddling = {{11.0f, 1.0f}, {20.0f, 3.0f}};
    // The right edge at x = 12 has both points on or beyond it. With 11 in place of 12 one point
    // falls behind that edge, and no other edge has both in front.
    EXPECT_TRUE(box.separatesPoints(right));
    EXPECT_FALSE(box.separatesPoints(straddling));
    // Without points there is nothing that could lie on the inner side, so the answer is true.
    EXPECT_TRUE(box.separatesPoints({}));
}

TEST(CollisionBox, OverlapWithAPolygon)
{
    CollisionBox box;
    box.setFromPoseDefault(Pose{0.0f, 0.0f, 0.0f});
    ConvexPolygon triangle;
    // The corner (10, 10) lies within the box, so no edge of either shape can separate them.
    const std::vector<Vector2> inside = {{10.0f, 10.0f}, {20.0f, 10.0f}, {20.0f, 20.0f}};
    triangle.setFromPoints(inside, true);
    EXPECT_TRUE(box.intersectsPolygon(triangle));

    // The bounds overlap, the hypotenuse separates.
    ConvexPolygon beside;
    const std::vector<Vector2> cornerwise = {{13.0f, 11.0f}, {25.0f, 11.0f}, {25.0f, 23.0f}};
    beside.setFromPoints(cornerwise, true);
    EXPECT_FALSE(box.intersectsPolygon(beside));

    ConvexPolygon touching;
    // The shapes meet at (12, 0) alone. All three points have an x of at least 12, so the box's
    // right edge separates them, just as touching boxes count as apart.
    const std::vector<Vector2> edge = {{12.0f, 0.0f}, {20.0f, 0.0f}, {20.0f, 12.0f}};
    touching.setFromPoints(edge, true);
    EXPECT_FALSE(box.intersectsPolygon(touching)); // the box's edge line holds the polygon's edge
}

} // namespace
