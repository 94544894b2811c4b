/*
 * Turns a map direction into a heading, measured from the y axis: (0, 1) gives 0 and (1, 1) gives
 * pi/4.
 */
#include "shared/DirectionAngle.h"

#include <cmath>

namespace Shared {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// Below this |y| the direction counts as lying along the x axis.
constexpr float kFlat = 1.1920929e-7f;

float headingOfNormalised(Database::Vector2 d)
{
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return std::atan2(d.x / length, d.y / length);
}

} // namespace

float directionAngle(Database::Vector2 direction)
{
    // Also catches the zero vector, which would divide by zero below; it gives -pi/2.
    if (std::fabs(direction.y) <= kFlat) {
        return direction.x > 0.0f ? kHalfPi : -kHalfPi;
    }
    return headingOfNormalised(direction);
}

float oppositeDirectionAngle(Database::Vector2 direction)
{
    if (std::fabs(direction.y) <= kFlat) {
        return direction.x > 0.0f ? -kHalfPi : kHalfPi;
    }
    // Not wrapped: the result runs from 0 to 2 pi.
    return headingOfNormalised(direction) + kPi;
}

} // namespace Shared
