// The hull of a battle ship: heading and shape, the outline, the hull tests against points,
// segments and shots, two hulls colliding and the push that separates them.
#include "database/Battles/ShipPose.h"
#include "database/Geometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Database::ShipPose;
using Database::ShipShape;
using Database::Vector2;
using Database::Vector4;

// Single precision on purpose: the expectations below repeat sin(h - kPi) and cos(h - kPi) in
// float and compare with plain equality, so a constant of another precision could change the last
// bits.
constexpr float kPi = 3.1415927f;
// Seen from this heading the ship's along-axis is +z and its across-axis +x exactly:
// sin(h + pi) is 0 and cos(h + pi) is 1, so the outline below is exact.
constexpr float kHeadingAlongZ = -kPi;

// A hull 20 long and 8 wide: stern at -10, widest at 0, bow at +10, the deck 2 up and the
// auxiliary points (none unless a test gives them) reaching 10 up.
ShipShape boxShape()
{
    ShipShape shape;
    shape.lengths = {-10.0f, 0.0f, 10.0f};
    // The first half width belongs to the stern, the second to the widest section. The bow is a
    // single point, which is why three lengths go with two half widths.
    shape.halfWidths = {4.0f, 4.0f};
    shape.deckHeight = 2.0f;
    shape.topHeight = 10.0f;
    // Kind 2 in all three slots leaves the ship without auxiliary points, so a shot above the deck
    // has nothing to meet even below topHeight.
    shape.auxKinds = {2, 2, 2};
    return shape;
}

// The shape goes in before the heading, and no outline is computed here. Tests that read the hull
// directly call updateOutline() first; those of projectileHit and collide leave it out and check
// that the call does it.
ShipPose placed(float x, float z, ShipShape shape = boxShape(), float heading = kHeadingAlongZ)
{
    ShipPose pose;
    pose.setShape(shape, 0.05f, 2.0f);
    pose.position = {x, 0.0f, z, 1.0f};
    pose.setHeading(heading);
    return pose;
}

TEST(ShipPoseTest, HeadingSetsTheDirectionAndInvalidatesTheOutline)
{
    ShipPose pose = placed(0.0f, 0.0f);
    // The outline is made valid once so that the first setHeading is seen to clear the flag. Later
    // rounds start with it already at 0 and check the direction.
    pose.updateOutline();
    for (const float h : {0.0f, 0.5f, kPi / 2.0f, -2.0f}) {
        SCOPED_TRACE(h);
        pose.setHeading(h);
        EXPECT_EQ(pose.heading, h);
        EXPECT_EQ(pose.direction, (Vector4{std::sin(h - kPi), 0.0f, std::cos(h - kPi), 0.0f}));
        EXPECT_EQ(pose.outlineValid, 0);
    }
}

TEST(ShipPoseTest, ShapeGivesTheBoundingRadiusAndTheReach)
{
    struct Case {
        const char* name;
        std::array<float, 3> lengths;
        std::array<float, 2> halfWidths;
        float radius;
    };
    // The radius is the largest distance from the ship's position to the stern corner, the widest
    // section's corner or the bow. In the last case these are 5, sqrt(36 + 64) = 10 and 7. The bow
    // at -12 gives 12, so the sign of a length does not matter.
    const Case cases[] = {
        {"the stern corner", {-10.0f, 0.0f, 10.0f}, {4.0f, 4.0f}, std::sqrt(116.0f)},
        {"the bow", {-3.0f, 0.0f, -12.0f}, {4.0f, 4.0f}, 12.0f},
        {"the widest section", {-3.0f, 6.0f, 7.0f}, {4.0f, 8.0f}, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipShape shape = boxShape();
        shape.lengths = c.lengths;
        shape.halfWidths = c.halfWidths;
        ShipPose pose;
        // Both fields start with values setShape must replace; on a fresh pose the checks for 0
        // could pass without any reset.
        pose.collisionCounter = 4;
        pose.outlineValid = 1;
        pose.setShape(shape, 0.1f, 4.0f);
        EXPECT_EQ(pose.shape, shape);
        EXPECT_EQ(pose.radius, c.radius);
        EXPECT_EQ(pose.collisionCounter, 0);
        EXPECT_EQ(pose.outlineValid, 0);
        // Turning radius e = 40: the reach is the chord (2r + e) sin(acos(e / (2r + e))).
        const double e = 40.0;
        // The 40 equals 4.0 / 0.1, the quotient of the last two arguments of setShape. For radius
        // 10 the reach is 60 and its square less e squared is 3600 - 1600 = 2000. The tolerance
        // scales with the larger square because the subtraction cancels leading digits.
        const double reach = 2.0 * c.radius + e;
        EXPECT_NEAR(pose.reachSquared, reach * reach - e * e, 1e-3 * reach * reach);
    }
}

TEST(ShipPoseTest, OutlineVerticesNormalsAndAuxiliaryPoints)
{
    ShipShape shape = boxShape();
    shape.auxOffsets = {-5.0f, 2.0f, 7.0f};
    shape.auxWidths = {6.0f, 3.0f, 1.0f};
    shape.auxKinds = {0, 1, 2};
    ShipPose pose = placed(100.0f, 50.0f, shape);
    // A marker in the slot of kind 2: it must still read (-1, -1) after the update, since points
    // of that kind are not written.
    pose.auxPoints[2].point = {-1.0f, -1.0f};
    pose.updateOutline();
    EXPECT_EQ(pose.outlineValid, 1);

    // The order is stern right, stern left, widest left, bow, widest right, seen with +z ahead and
    // +x to the right. Edge i runs from vertex i to the next, so edge 0 is the stern and edge 4
    // closes the outline. The contacts and hit order tested below rely on this numbering.
    const Vector2 vertices[] = {{104.0f, 40.0f}, {96.0f, 40.0f}, {96.0f, 50.0f}, {100.0f, 60.0f}, {104.0f, 50.0f}};
    // Edge 2 runs from (96, 50) to (100, 60), a vector of (4, 10) with length sqrt(116). Turned
    // outwards and scaled to unit length it is (-10, 4) / sqrt(116), which gives n and m; edge 3
    // mirrors it.
    const float n = 10.0f / std::sqrt(116.0f);
    const float m = 4.0f / std::sqrt(116.0f);
    const Vector2 normals[] = {{0.0f, -1.0f}, {-1.0f, 0.0f}, {-n, m}, {n, m}, {1.0f, 0.0f}};
    for (std::size_t i = 0; i < ShipPose::kHullPoints; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pose.hull[i].point, vertices[i]);
        EXPECT_FLOAT_EQ(pose.hull[i].normal.x, normals[i].x);
        EXPECT_FLOAT_EQ(pose.hull[i].normal.y, normals[i].y);
    }
    // A cross piece centred on the axis, an along-ship piece towards the stern; kind 2 ends.
    EXPECT_EQ(pose.auxPoints[0].point, (Vector2{97.0f, 45.0f}));
    // A cross piece of width 6 at offset -5 starts half its width to the side, at x = 100 - 3 and
    // z = 50 - 5, and its vector spans the full width.
    EXPECT_EQ(pose.auxPoints[0].vector, (Vector2{6.0f, 0.0f}));
    EXPECT_EQ(pose.auxPoints[1].point, (Vector2{100.0f, 52.0f}));
    EXPECT_EQ(pose.auxPoints[1].vector, (Vector2{0.0f, -3.0f}));
    EXPECT_EQ(pose.auxPoints[2].point, (Vector2{-1.0f, -1.0f}));
}

TEST(ShipPoseTest, OutlineTurnsWithTheHeading)
{
    for (const float h : {0.0f, 0.7f, 2.0f, -2.5f}) {
        SCOPED_TRACE(h);
        ShipPose pose = placed(30.0f, -20.0f, boxShape(), h);
        pose.updateOutline();
        // The bow lies ahead along the direction.
        EXPECT_NEAR(pose.hull[3].point.x, 30.0f + 10.0f * pose.direction.x, 1e-4);
        EXPECT_NEAR(pose.hull[3].point.y, -20.0f + 10.0f * pose.direction.z, 1e-4);
        for (std::size_t i = 0; i < ShipPose::kHullPoints; ++i) {
            const Vector2 normal = pose.hull[i].normal;
            EXPECT_NEAR(Database::dot(normal, normal), 1.0f, 1e-6);
            for (const auto& vertex : pose.hull) {
                // In a convex hull no vertex lies in front of an edge, so the offset from the
                // edge's start has no positive part along the outward normal. A normal pointing
                // inwards would fail here; the tolerance covers rounding of the turned vertices.
                EXPECT_LE(Database::dot(normal, vertex.point - pose.hull[i].point), 1e-4)
                    << "edge " << i << " faces out";
            }
        }
    }
}

TEST(ShipPoseTest, ContainsPointCountsTheBoundaryInside)
{
    ShipPose pose = placed(0.0f, 0.0f);
    pose.updateOutline();
    struct Case {
        float x;
        float z;
        bool inside;
    };
    // The points (1, 7) and (3, 7) probe the slanted bow: at z = 7 the half width has shrunk to 4
    // * (10 - 7) / 10 = 1.2, so 1 is inside and 3 is not, although both fit within the widest
    // section.
    const Case cases[] = {{0.0f, 0.0f, true},  {-4.0f, -5.0f, true}, {0.0f, 10.0f, true}, {1.0f, 7.0f, true},
                          {-4.5f, -5.0f, false}, {0.0f, 10.5f, false}, {3.0f, 7.0f, false}, {0.0f, -10.5f, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(pose.containsPoint(c.x, c.z), c.inside) << c.x << ", " << c.z;
    }
}

TEST(ShipPoseTest, SegmentsIntersect)
{
    struct Case {
        const char* name;
        Vector2 p, d, q, e;
        std::optional<float> t;
    };
    // The segments are p + t * d and q + s * e, and the result is t, the fraction along the first.
    // Both fractions must lie in 0 to 1, ends included. Crossing at x = 1 on a length of 4 gives
    // 0.25; the last case would need t = 1.25. Parallel directions have no single crossing, so
    // even overlapping collinear segments give none.
    const Case cases[] = {
        {"crossing", {0, 0}, {4, 0}, {1, -1}, {0, 2}, 0.25f},
        {"meeting at the end", {0, 0}, {4, 0}, {4, -1}, {0, 2}, 1.0f},
        {"meeting at the other's end", {0, 0}, {4, 0}, {2, 0}, {0, 2}, 0.5f},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 0}, std::nullopt},
        {"collinear and overlapping", {0, 0}, {4, 0}, {2, 0}, {4, 0}, std::nullopt},
        {"short of the other", {0, 0}, {4, 0}, {1, 1}, {0, 2}, std::nullopt},
        {"beyond the end", {0, 0}, {4, 0}, {5, -1}, {0, 2}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Database::segmentsIntersect(c.p, c.d, c.q, c.e), c.t);
    }
}

TEST(ShipPoseTest, SegmentHitsTheFirstHullEdgeInEdgeOrder)
{
    ShipPose pose = placed(0.0f, 0.0f);
    pose.updateOutline();
    // The four numbers are a start and a displacement, not two end points: from x = -10 the left
    // side at x = -4 is reached after 6 of 20, which is 0.3.
    EXPECT_EQ(pose.segmentHitsHull(-10.0f, -5.0f, 20.0f, 0.0f), 0.3f);
    // From the other side edge 4 is met first, but edge 1 comes first in edge order.
    EXPECT_EQ(pose.segmentHitsHull(10.0f, -5.0f, -20.0f, 0.0f), 0.7f);
    EXPECT_EQ(pose.segmentHitsHull(10.0f, -5.0f, 5.0f, 0.0f), std::nullopt);
    EXPECT_EQ(pose.segmentHitsHull(-1.0f, -5.0f, 2.0f, 0.0f), std::nullopt) << "inside";
}

TEST(ShipPoseTest, ProjectileHits)
{
    ShipShape masted = boxShape();
    masted.auxOffsets = {0.0f, 0.0f, 0.0f};
    masted.auxWidths = {6.0f, 0.0f, 0.0f};
    masted.auxKinds = {0, 2, 2};
    struct Case {
        const char* name;
        ShipShape shape;
        float height; // of the ship's position
        Vector4 a;
        Vector4 b;
        ShipPose::Hit hit;
        Vector4 point;
    };
    using Hit = ShipPose::Hit;
    // The shot runs from a to b, with the deck at y = 2 and the masted ship's cross piece from x =
    // -3 to 3 up to y = 10. Falling beside the deck, it passes y = 2 at x = -4.67, outside the
    // hull, then meets the side x = -4 at 0.8 of the way, where y = 4 - 0.8 * 3 = 1.6. Rising
    // beside the ship, it is already at y = 3 there and misses.
    const Case cases[] = {
        {"falling onto the deck", boxShape(), 0.0f, {1, 8, 2, 1}, {1, -2, 2, 1}, Hit::Hull, {1, 2, 2, 1}},
        {"above the deck past a ship without auxiliary points", boxShape(), 0.0f, {-20, 5, 0, 1}, {5, 5, 0, 1},
         Hit::None, {}},
        {"through the cross piece", masted, 0.0f, {1, 5, -20, 1}, {1, 5, 5, 1}, Hit::Aux, {1, 5, 0, 1}},
        {"over the cross piece", masted, 0.0f, {1, 12, -20, 1}, {1, 12, 5, 1}, Hit::None, {}},
        {"falling through the cross piece before the deck", masted, 0.0f, {1, 8, -4, 1}, {1, 0, 4, 1}, Hit::Aux,
         {1, 4, 0, 1}},
        {"low through the side", boxShape(), 0.0f, {-20, 1, -5, 1}, {-3, 1, -5, 1}, Hit::Hull, {-4, 1, -5, 1}},
        {"ending outside the bounding circle", boxShape(), 0.0f, {-20, 1, -5, 1}, {20, 1, -5, 1}, Hit::None, {}},
        {"a ship whose top is under water", boxShape(), -20.0f, {1, -12, 2, 1}, {1, -22, 2, 1}, Hit::None, {}},
        {"falling beside the deck into the side", boxShape(), 0.0f, {-8, 4, -5, 1}, {-3, 1, -5, 1}, Hit::Hull,
         {-4, 1.6f, -5, 1}},
        {"rising through the side", boxShape(), 0.0f, {-5, 1, -5, 1}, {-1, 3, -5, 1}, Hit::Hull, {-4, 1.5f, -5, 1}},
        {"rising beside the ship", boxShape(), 0.0f, {-6, 1, -5, 1}, {-2, 5, -5, 1}, Hit::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipPose pose = placed(0.0f, 0.0f, c.shape);
        pose.position.y = c.height;
        const ShipPose::ProjectileHit result = pose.projectileHit(c.a, c.b);
        EXPECT_EQ(result.hit, c.hit);
        if (c.hit != Hit::None) {
            EXPECT_FLOAT_EQ(result.point.x, c.point.x);
            EXPECT_FLOAT_EQ(result.point.y, c.point.y);
            EXPECT_FLOAT_EQ(result.point.z, c.point.z);
        }
    }
}

TEST(ShipPoseTest, DeckHitLiesExactlyAtDeckHeight)
{
    ShipPose pose = placed(0.0f, 0.0f);
    pose.position.y = 0.3f;
    const ShipPose::ProjectileHit result = pose.projectileHit({0.7f, 9.1f, 1.3f, 1.0f}, {0.2f, -3.7f, 2.9f, 1.0f});
    EXPECT_EQ(result.hit, ShipPose::Hit::Hull);
    // Plain equality asks for a y taken from the ship's height plus the deck height; one
    // interpolated along the shot could differ in the last bits.
    EXPECT_EQ(result.point.y, 0.3f + 2.0f);
    EXPECT_EQ(pose.outlineValid, 1);
}

TEST(ShipPoseTest, CollidingHullsGiveTheirCrossings)
{
    ShipPose a = placed(0.0f, 0.0f);
    ShipPose b = placed(6.0f, 0.0f);
    const std::vector<ShipPose::Contact> contacts = a.collide(b);
    EXPECT_EQ(a.outlineValid, 1);
    EXPECT_EQ(b.outlineValid, 1);
    ASSERT_EQ(contacts.size(), 3u);
    // Contacts come in the order of a's edges. The middle one is where a's right bow edge, x = 4 -
    // 0.4z, meets b's left bow edge, x = 2 + 0.4z: z = 2.5 and x = 3. The two stern edges overlap
    // on one line and add no contact of their own.
    const ShipPose::Contact expected[] = {{2.0f, -10.0f, 0, 1}, {3.0f, 2.5f, 3, 2}, {4.0f, -10.0f, 4, 0}};
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(contacts[i].x, expected[i].x);
        EXPECT_EQ(contacts[i].z, expected[i].z);
        EXPECT_EQ(contacts[i].edge, expected[i].edge);
        EXPECT_EQ(contacts[i].otherEdge, expected[i].otherEdge);
    }

    // Bounding circles that only touch: no contact, and the outlines are not computed.
    ShipPose c = placed(0.0f, 0.0f);
    ShipPose d = placed(c.radius + c.radius, 0.0f);
    EXPECT_TRUE(c.collide(d).empty());
    EXPECT_EQ(c.outlineValid, 0);
}

TEST(ShipPoseTest, PenetrationOfTheVerticesInsideTheOtherHull)
{
    ShipPose a = placed(0.0f, 0.0f);
    ShipPose b = placed(6.0f, 0.0f);
    a.updateOutline();
    b.updateOutline();
    // Vertices (4, -10) and (4, 0) of a lie in b (the first on its boundary).
    EXPECT_EQ(a.penetration(b, {2.0f, 0.0f}, {1.0f, 0.0f}), 2.0f);
    EXPECT_EQ(a.penetration(b, {0.0f, 0.0f}, {0.0f, 1.0f}), 10.0f);
    ShipPose far = placed(60.0f, 0.0f);
    far.updateOutline();
    EXPECT_EQ(a.penetration(far, {0.0f, 0.0f}, {1.0f, 0.0f}), 0.0f);
}

TEST(ShipPoseTest, PushMovesTheShipOffTheContactAndTurnsIt)
{
    struct Case {
        const char* name;
        Vector2 contact;
        Vector2 normal;
        float factor;
        Vector2 moved;  // the new position
        float turn;     // added to the heading
        float result;
    };
    // The normal is turned against the direction from ship to contact, and the ship moves along it
    // by factor times their dot product without sign. Off the axis that direction is (0.6, 0.8)
    // and the normal becomes (-1, 0), so x moves by -2 * 0.6 = -1.2. The turn uses the contact's
    // distance of 5. The result is the ship's direction before the turn, dotted with the normal
    // used.
    const Case cases[] = {
        {"at the bow, the normal pointing back", {0, 10}, {0, -1}, 0.5f, {0, -0.5f}, 0.0f, -1.0f},
        {"at the bow, the normal turned to point back", {0, 10}, {0, 1}, 0.5f, {0, -0.5f}, 0.0f, -1.0f},
        {"off the axis", {3, 4}, {1, 0}, 2.0f, {-1.2f, 0}, std::atan2(2.0f * (0.8f * -1.0f), 5.0f), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipPose pose = placed(0.0f, 0.0f);
        pose.updateOutline();
        const float result = pose.push(c.contact.x, c.contact.y, c.normal.x, c.normal.y, c.factor);
        EXPECT_FLOAT_EQ(result, c.result);
        EXPECT_FLOAT_EQ(pose.position.x, c.moved.x);
        EXPECT_FLOAT_EQ(pose.position.z, c.moved.y);
        EXPECT_FLOAT_EQ(pose.heading, kHeadingAlongZ + c.turn);
        EXPECT_EQ(pose.direction, (Vector4{std::sin(pose.heading - kPi), 0.0f, std::cos(pose.heading - kPi), 0.0f}));
        EXPECT_EQ(pose.collisionCounter, ShipPose::kCollisionCount);
        EXPECT_EQ(pose.outlineValid, 0);
    }
}

TEST(ShipPoseTest, PushAtTheShipsOwnPositionLeavesThePoseAsItWas)
{
    ShipPose pose = placed(5.0f, 7.0f);
    pose.updateOutline();
    const ShipPose before = pose;
    // A contact at the ship's own position gives a vector of zero length, from which neither a
    // side nor a turn can be derived. The pose must stay whole, counter and valid outline
    // included, and the normal is not turned round.
    const float result = pose.push(5.0f, 7.0f, 0.0f, 1.0f, 0.5f);
    EXPECT_EQ(result, 1.0f) << "the direction along the normal as given";
    EXPECT_EQ(pose.position, before.position);
    EXPECT_EQ(pose.heading, before.heading);
    EXPECT_EQ(pose.direction, before.direction);
    EXPECT_EQ(pose.collisionCounter, before.collisionCounter);
    EXPECT_EQ(pose.outlineValid, 1);
}

} // namespace
