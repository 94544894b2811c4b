/*
 * Checks the float helpers on inputs with known results: acos clamped to its domain, 2D vector
 * length and normalization, and distances between map points.
 */
#include "core/MathHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MathHelpers, ClampedAcos)
{
    EXPECT_EQ(Core::clampedAcos(1.0f), 0.0f);
    // Plain acos is NaN outside [-1, 1]; clamping 2 to 1 first gives acos(1) = 0.
    EXPECT_EQ(Core::clampedAcos(2.0f), 0.0f);
    EXPECT_EQ(Core::clampedAcos(-1.0f), 3.1415927f);
    EXPECT_EQ(Core::clampedAcos(-2.0f), 3.1415927f);
    EXPECT_FLOAT_EQ(Core::clampedAcos(0.0f), 1.5707964f);
}

TEST(MathHelpers, VectorLengthAndNormalize)
{
    float v[2] = {3.0f, 4.0f};
    EXPECT_FLOAT_EQ(Core::vectorLength2(v), 5.0f);
    float zero[2] = {0.0f, 0.0f};
    EXPECT_EQ(Core::vectorLength2(zero), 0.0f);
    Core::normalize2(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.8f);
}

TEST(MathHelpers, MapPoints)
{
    const Core::MapPoint a{10, 20};
    const Core::MapPoint b{13, 24};
    EXPECT_TRUE(Core::mapPointsDiffer(a, b));
    EXPECT_TRUE(Core::mapPointsDiffer(a, Core::MapPoint{10, 21}));
    EXPECT_FALSE(Core::mapPointsDiffer(a, a));
    // 3 * 3 + 4 * 4 = 25, and the distance below is its root, 5, with the points swapped.
    EXPECT_EQ(Core::mapDistanceSquared(a, b), 25.0f);
    EXPECT_EQ(Core::mapDistance(b, a), 5.0f);
    // Unsigned coordinates: differences in either direction.
    EXPECT_EQ(Core::mapDistanceSquared(Core::MapPoint{0, 0}, Core::MapPoint{40000, 0}), 1.6e9f);
}

} // namespace
