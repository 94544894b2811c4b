/*
 * Checks the camera's axes, projections, frustum planes, unprojection and moves against values
 * worked out by hand. Tests set public fields such as position, target and mode directly, and the
 * matrices do not follow by themselves. After such a change applyMode renews the projection,
 * updateView the view, and computeFrustumPlanes derives the planes from both, in that order.
 */
#include "render/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Render::Camera;
using Render::Vector4;

void expectVector(const Vector4& v, float x, float y, float z, float w, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
    EXPECT_NEAR(v.w, w, tolerance);
}

TEST(CameraTest, ADefaultCameraLooksFromOneUnitBackAtTheOrigin)
{
    Camera camera;
    // The eye is at (0, 0, 1) and the target at the origin, so the direction is -z. The right
    // vector is up × direction, which gives -x.
    expectVector(camera.getViewDirection(), 0, 0, -1, 0);
    expectVector(camera.getRightVector(), -1, 0, 0, 0);
    expectVector(camera.getUpVector(), 0, 1, 0, 0);
    EXPECT_EQ(camera.inverseDirty, 0);
    EXPECT_EQ(camera.viewProjectionDirty, 0);
    EXPECT_EQ(camera.frustumDirty, 0);
    // The eye sits at the view space origin.
    const auto& v = camera.view;
    const Vector4 p = camera.position;
    // A row vector times the view matrix, with the translation in elements 12 to 14.
    EXPECT_NEAR(p.x * v[0] + p.y * v[4] + p.z * v[8] + v[12], 0.0f, 1e-6f);
    EXPECT_NEAR(p.x * v[2] + p.y * v[6] + p.z * v[10] + v[14], 0.0f, 1e-6f);
}

TEST(CameraTest, ProjectionsFollowTheirFormulasAndHandedness)
{
    Camera camera;
    camera.setPerspective(90.0f, 1.0f, 1.0f, 11.0f);
    // Half of 90 degrees has a cotangent of 1, and the aspect is 1. With near 1 and far 11 the
    // depth scale is 11 / (11 - 1) = 1.1 and the offset -1 × 1.1 = -1.1.
    EXPECT_NEAR(camera.projection[0], 1.0f, 1e-6f);
    EXPECT_NEAR(camera.projection[5], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(camera.projection[10], 1.1f);
    EXPECT_EQ(camera.projection[11], 1.0f);
    EXPECT_FLOAT_EQ(camera.projection[14], -1.1f);
    EXPECT_EQ(camera.projection[15], 0.0f);
    EXPECT_EQ(camera.viewProjectionDirty, 1);

    camera.handedness = 1;
    camera.setPerspective(90.0f, 1.0f, 1.0f, 11.0f);
    // The other handedness flips the signs of elements 10 and 11 but not of 14, and turns the
    // right vector round.
    EXPECT_EQ(camera.projection[11], -1.0f);
    EXPECT_FLOAT_EQ(camera.projection[10], -1.1f);
    EXPECT_FLOAT_EQ(camera.projection[14], -1.1f);
    expectVector(camera.getRightVector(), 1, 0, 0, 0);

    Camera ortho1;
    ortho1.mode = 1;
    ortho1.orthoLeft = -4.0f;
    ortho1.orthoRight = 4.0f;
    ortho1.applyMode();
    Camera ortho2;
    ortho2.mode = 2;
    ortho2.orthoLeft = -4.0f;
    ortho2.orthoRight = 4.0f;
    ortho2.applyMode();
    EXPECT_EQ(ortho1.projection, ortho2.projection);
    // The width is 8, and 2 / 8 = 0.25.
    EXPECT_FLOAT_EQ(ortho1.projection[0], 0.25f);
    EXPECT_EQ(ortho1.projection[15], 1.0f);
}

TEST(CameraTest, FrustumPlanesHoldPointsInsideAndRejectPointsOutside)
{
    Camera camera;
    camera.position = Vector4{0, 0, -10, 1};
    camera.applyMode();
    camera.updateView();
    camera.computeFrustumPlanes();
    // The planes face inwards: a point is inside unless some plane gives it a negative value, and
    // a point lying on a plane counts as inside.
    auto inside = [&camera](float x, float y, float z) {
        for (const Vector4& plane : camera.frustumPlanes) {
            if (plane.x * x + plane.y * y + plane.z * z + plane.w < 0.0f) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(inside(0, 0, 0));
    EXPECT_FALSE(inside(0, 0, -11)) << "behind the eye";
    EXPECT_FALSE(inside(0, 0, 1000)) << "past the far plane";
    EXPECT_FALSE(inside(100, 0, 0)) << "far to the side";
    for (const Vector4& plane : camera.frustumPlanes) {
        // With normals of length 1 a plane's value is a true distance.
        EXPECT_NEAR(std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z), 1.0f, 1e-5f);
    }
}

TEST(CameraTest, UnprojectOfTheCentreAtTheNearDepthLiesOnTheViewAxis)
{
    Camera camera;
    camera.position = Vector4{3, 4, 5, 1};
    camera.target = Vector4{3, 0, 0, 1};
    camera.applyMode();
    camera.updateView();
    // (400, 300) is the middle of an 800 x 600 view.
    const Vector4 point = camera.unproject(400, 300, camera.nearDistance, 800, 600);
    EXPECT_FLOAT_EQ(point.w, 1.0f);
    const Vector4 d = camera.getViewDirection();
    const Vector4 offset{point.x - camera.position.x, point.y - camera.position.y, point.z - camera.position.z, 0};
    // The offset from the eye is parallel to the view direction.
    const float cx = offset.y * d.z - offset.z * d.y;
    const float cy = offset.z * d.x - offset.x * d.z;
    const float cz = offset.x * d.y - offset.y * d.x;
    EXPECT_NEAR(cx, 0.0f, 1e-4f);
    EXPECT_NEAR(cy, 0.0f, 1e-4f);
    EXPECT_NEAR(cz, 0.0f, 1e-4f);
    // The direction has length 1, so this product is the distance along it.
    EXPECT_NEAR(offset.x * d.x + offset.y * d.y + offset.z * d.z, camera.nearDistance, 1e-3f);
}

TEST(CameraTest, MovesShiftTheEyeAndTarget)
{
    Camera camera;
    camera.dolly(1.0f, false, true);
    expectVector(camera.position, 0, 0, 0, 1);

    Camera fixedStep;
    fixedStep.position = Vector4{0, 0, 10, 1};
    fixedStep.dolly(2.0f, true, false);
    expectVector(fixedStep.position, 0, 0, 8, 1);
    // Eye and target both move by 2, so the distance between them stays 10.
    expectVector(fixedStep.target, 0, 0, -2, 1);

    Camera panned;
    panned.position = Vector4{0, 0, 2, 1};
    panned.pan(1.0f, 0.5f, true, true);
    // The eye is 2 from the target and the steps come out doubled: 1 becomes 2 along the right
    // vector, which is -x, and 0.5 becomes 1 upwards.
    expectVector(panned.position, -2, 1, 2, 1);
    expectVector(panned.target, -2, 1, 0, 1);

    Camera orbiting;
    orbiting.orbit(Vector4{0, 2, 0, 0}, static_cast<float>(M_PI) / 2.0f, true);
    // The axis has length 2, yet the result is an exact quarter turn about y, from (0, 0, 1) to
    // (1, 0, 0). The next orbit goes on from there about z and takes the up vector along.
    expectVector(orbiting.position, 1, 0, 0, 1);
    expectVector(orbiting.up, 0, 1, 0, 0);
    orbiting.orbit(Vector4{0, 0, 1, 0}, static_cast<float>(M_PI) / 2.0f, false);
    expectVector(orbiting.position, 0, 1, 0, 1);
    expectVector(orbiting.up, -1, 0, 0, 0);

    Camera turning;
    turning.rotateAroundEye(Vector4{0, 1, 0, 0}, static_cast<float>(M_PI), true);
    // The eye stays at (0, 0, 1); the half turn takes the target's offset from -1 to +1 in z,
    // hence 2.
    expectVector(turning.target, 0, 0, 2, 1);
}

TEST(CameraTest, DegenerateInputsLeaveVectorsUnscaledInsteadOfDividingByZero)
{
    Camera camera;
    camera.target = camera.position;
    // Eye and target coincide, so the direction stays zero instead of becoming NaN, and the dolly
    // below moves nowhere.
    expectVector(camera.getViewDirection(), 0, 0, 0, 0);
    camera.dolly(3.0f, false, false);
    expectVector(camera.position, 0, 0, 1, 1);

    Camera parallel;
    parallel.up = Vector4{0, 0, 1, 0};
    // Up lies along the view direction, so their cross product is zero, and the up vector derived
    // from it is zero too.
    expectVector(parallel.getRightVector(), 0, 0, 0, 0);
    expectVector(parallel.getUpVector(), 0, 0, 0, 0);
}

} // namespace
