/*
 * Checks headings in radians, measured from the positive y axis towards positive x, together with
 * their opposites.
 */
#include "shared/DirectionAngle.h"

#include <gtest/gtest.h>

namespace {

using Database::Vector2;

TEST(DirectionAngle, HeadingsOfDirections)
{
    struct Case {
        Vector2 d;
        float heading;
        float opposite;
    };
    // With no real y part the opposite is the negated heading; otherwise it is the heading plus
    // pi, even past pi, as for {0, -3}. The zero vector counts as {-1, 0}.
    const Case cases[] = {
        {{1, 0}, 1.5707964f, -1.5707964f},
        {{-1, 0}, -1.5707964f, 1.5707964f},
        {{0, 0}, -1.5707964f, 1.5707964f},
        {{5, 1e-8f}, 1.5707964f, -1.5707964f}, // no y part to speak of
        {{0, 1}, 0.0f, 3.1415927f},
        {{0, -3}, 3.1415927f, 6.2831855f},
        {{2, 2}, 0.7853982f, 3.926991f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d.x << ", " << c.d.y);
        EXPECT_FLOAT_EQ(Shared::directionAngle(c.d), c.heading);
        EXPECT_FLOAT_EQ(Shared::oppositeDirectionAngle(c.d), c.opposite);
    }
    EXPECT_EQ(Shared::directionAngle(Vector2{1, 0}), 1.5707964f);
    EXPECT_EQ(Shared::directionAngle(Vector2{0, 1}), 0.0f);
    EXPECT_EQ(Shared::oppositeDirectionAngle(Vector2{0, 1}), 3.1415927f);
}

} // namespace
