// The kit math of the scenes: quaternions, transforms and translation-rotation-scale transforms in
// the row-vector form of the kit's matrices.
#include "platform/animation/QsTransform.h"
#include "platform/animation/Quaternion.h"
#include "platform/animation/Transform.h"
#include "platform/kit/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using anim::QsTransform;
using anim::Quaternion;
using anim::Transform;
using anim::Vector4;

constexpr float kPi = std::numbers::pi_v<float>;

// Compares x, y and z and leaves w out, so a point with w 1 can be held against a literal with w
// 0; where w matters for a point, the test checks it by itself.
void expectNear(const Vector4& actual, const Vector4& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// p × m for a point (w 1).
Vector4 throughMatrix(const Vector4& p, const kit::Matrix4& m)
{
    Vector4 q;
    for (int column = 0; column < 4; ++column) {
        // The translation row (elements 12 to 14) is added unscaled, which is what w 1 means: with
        // a matrix that moves x by 10, the point (1, 2, 3) gives 1 * 1 + 10 = 11 in column 0.
        q[column] = p.x * m[column] + p.y * m[4 + column] + p.z * m[8 + column] + m[12 + column];
    }
    return q;
}

TEST(Quaternions, TurnVectorsAboutTheirAxisRightHanded)
{
    struct Case {
        Vector4 axis;
        float angle;
        Vector4 vector;
        Vector4 turned;
    };
    // Right-handed here means that a quarter turn about z takes x to y, and one about y takes x to
    // -z.
    const Case cases[] = {
        {{0, 0, 1, 0}, kPi / 2, {1, 0, 0, 0}, {0, 1, 0, 0}},
        {{0, 1, 0, 0}, kPi / 2, {1, 0, 0, 0}, {0, 0, -1, 0}},
        {{1, 0, 0, 0}, kPi, {0, 1, 2, 0}, {0, -1, -2, 0}},
        {{0, 0, 5, 0}, kPi / 2, {1, 0, 0, 0}, {0, 1, 0, 0}}, // the axis is normalised
        {{0, 0, 0, 0}, 1.0f, {3, 4, 5, 0}, {3, 4, 5, 0}},    // no axis, no turn
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::fromAxisAngle(c.axis, c.angle);
        expectNear(q.rotate(c.vector), c.turned);
        // The rows are the images of the axes: a vector through them turns alike.
        Vector4 rows[3];
        q.toRows(rows[0], rows[1], rows[2]);
        const Transform t(rows[0], rows[1], rows[2], {});
        expectNear(t.rotateVector(c.vector), c.turned);
        // And back to the same rotation (either sign).
        const Quaternion back = Quaternion::fromRows(rows[0], rows[1], rows[2]);
        expectNear(back.rotate(c.vector), c.turned);
    }
}

TEST(Quaternions, AProductTurnsByTheRightFactorFirstAndInterpolationTakesTheShortWay)
{
    const Quaternion a = Quaternion::fromAxisAngle({0, 0, 1, 0}, kPi / 2);
    const Quaternion b = Quaternion::fromAxisAngle({0, 1, 0, 0}, kPi / 2);
    const Vector4 x{1, 0, 0, 0};
    // b takes x to -z and a, about z, leaves it there; in the other order x would end at y, so the
    // check tells the two orders apart.
    expectNear((a * b).rotate(x), a.rotate(b.rotate(x)));

    // Half way between no turn and a quarter turn is an eighth turn, also against the other
    // sign of the end.
    const Quaternion quarter = a;
    // The same rotation with all four components negated. Blended without a sign correction it
    // would go the long way round and end the half step at -135 degrees instead of 45.
    const Quaternion negated{quarter.v * -1.0f};
    const Vector4 eighth{std::cos(kPi / 4), std::sin(kPi / 4), 0, 0};
    expectNear(anim::interpolate(Quaternion::identity(), quarter, 0.5f).rotate(x), eighth);
    expectNear(anim::interpolate(Quaternion::identity(), negated, 0.5f).rotate(x), eighth);

    Quaternion inverse;
    ASSERT_TRUE(a.invert(inverse, anim::kInverseTolerance));
    expectNear((inverse * a).v, Quaternion::identity().v);
    Quaternion kept = a;
    EXPECT_FALSE((Quaternion{{0, 0, 0, 0}}).invert(kept, anim::kInverseTolerance));
    EXPECT_EQ(kept, a) << "a failed inversion leaves the output";

    Quaternion zero{{0, 0, 0, 0}};
    zero.normalise();
    EXPECT_EQ(zero, Quaternion::identity());
}

TEST(Transforms, ComposeInTheKitsOrderAndMatchTheirMatrices)
{
    const Transform turn = [] {
        Vector4 rows[3];
        Quaternion::fromAxisAngle({0, 1, 0, 0}, kPi / 2).toRows(rows[0], rows[1], rows[2]);
        return Transform(rows[0], rows[1], rows[2], {0, 0, 0, 0});
    }();
    const Transform move({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 0});
    const Transform scale({2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, -1, 0, 0});
    const Vector4 p{1, 2, 3, 1};

    // (a * b) applies a first, as kit::multiply4 does.
    expectNear((turn * move).transformPoint(p), move.transformPoint(turn.transformPoint(p)));
    // The move comes first: (1, 2, 3) becomes (11, 2, 3), and the quarter turn about y takes x to
    // -z and z to x, giving (3, 2, -11). Turning first would give (13, 2, -1).
    expectNear((move * turn).transformPoint(p), {3, 2, -11, 1});
    for (const Transform& t : {turn, move, scale, turn * move * scale}) {
        expectNear(throughMatrix(p, t.toMatrix()), t.transformPoint(p));
        EXPECT_EQ(Transform::fromMatrix(t.toMatrix()), t);
        EXPECT_EQ(t.transformPoint(p).w, 1.0f);
    }
    expectNear(throughMatrix(p, kit::multiply4(turn.toMatrix(), move.toMatrix())), (turn * move).transformPoint(p));
}

TEST(Transforms, InvertUnderATolerance)
{
    // A quarter turn about y that also scales x and z by 2, with determinant 4: the transpose of
    // the rows alone would not invert it.
    const Transform t({0, 0, -2, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {5, -3, 7, 0});
    Transform inverse;
    ASSERT_TRUE(t.invert(inverse, anim::kInverseTolerance));
    const Vector4 p{1, 2, 3, 1};
    expectNear(inverse.transformPoint(t.transformPoint(p)), p);
    expectNear((t * inverse).transformPoint(p), p);

    struct Case {
        float determinant; // scale of the z row
        float tolerance;
        bool inverts;
    };
    // The other rows are unit axes, so the z scale is the determinant itself. It has to lie above
    // the tolerance to invert: 1.1920929e-7 fails and 2e-7 passes under the strict one, and 5e-7,
    // which the strict one would accept, fails under the loose one.
    const Case cases[] = {
        {1e-8f, anim::kInverseTolerance, false},
        {1.1920929e-7f, anim::kInverseTolerance, false}, // at the tolerance: singular
        {2e-7f, anim::kInverseTolerance, true},
        {5e-7f, anim::kLooseInverseTolerance, false},
        {2e-6f, anim::kLooseInverseTolerance, true},
    };
    for (const Case& c : cases) {
        const Transform flat({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, c.determinant, 0}, {1, 1, 1, 0});
        Transform out = Transform::identity();
        out.setTranslation({9, 9, 9, 0});
        const Transform before = out;
        EXPECT_EQ(flat.invert(out, c.tolerance), c.inverts) << c.determinant;
        if (!c.inverts) {
            EXPECT_EQ(out, before) << "a singular transform leaves the output";
        }
    }
}

TEST(QsTransforms, ComposeInvertInterpolateAndNormalise)
{
    QsTransform a;
    a.translation = {1, 2, 3, 0};
    a.rotation = Quaternion::fromAxisAngle({0, 0, 1, 0}, kPi / 2);
    a.scale = {2, 2, 2, 1};
    QsTransform b;
    b.translation = {-4, 0, 1, 0};
    b.rotation = Quaternion::fromAxisAngle({1, 0, 0, 0}, kPi / 3);
    b.scale = {0.5f, 0.5f, 0.5f, 1};
    const Vector4 p{1, -1, 2, 1};

    // Here the left factor applies first, unlike the product of two quaternions, where the right
    // one does. The scales are uniform: an uneven scale followed by a turn can need a shear, which
    // translation, rotation and scale cannot hold.
    expectNear((a * b).transformPoint(p), b.transformPoint(a.transformPoint(p)));
    expectNear(a.toTransform().transformPoint(p), a.transformPoint(p));
    expectNear(throughMatrix(p, a.toMatrix()), a.transformPoint(p));

    QsTransform inverse;
    ASSERT_TRUE(a.invert(inverse, anim::kInverseTolerance));
    expectNear(inverse.transformPoint(a.transformPoint(p)), p, 1e-4f);
    QsTransform flat = a;
    flat.scale.y = 1e-9f;
    QsTransform kept = b;
    EXPECT_FALSE(flat.invert(kept, anim::kInverseTolerance));
    EXPECT_EQ(kept, b);

    // Translation and scale go half way from the identity's 0 and 1: (1, 2, 3) gives (0.5, 1, 1.5)
    // and scale 2 gives (1 + 2) / 2 = 1.5. The rotation must also keep unit length.
    const QsTransform half = anim::interpolate(QsTransform::identity(), a, 0.5f);
    expectNear(half.translation, {0.5f, 1, 1.5f, 0});
    expectNear(half.scale, {1.5f, 1.5f, 1.5f, 0});
    expectNear(half.rotation.rotate({1, 0, 0, 0}), {std::cos(kPi / 4), std::sin(kPi / 4), 0, 0});
    EXPECT_NEAR(anim::length4(half.rotation.v), 1.0f, 1e-6f);

    QsTransform scaled = a;
    // Three times too long, the quaternion still has its direction, so normalise must give back
    // the old rotation.
    scaled.rotation.v = scaled.rotation.v * 3.0f;
    scaled.normalise();
    expectNear(scaled.rotation.v, a.rotation.v);
}

} // namespace
