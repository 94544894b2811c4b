/*
 * Angle and vector arithmetic for the sea battle, working in the x-z plane with y as height.
 */
#include "shared/SeaBattle/SeaBattleGeometry.h"

#include <cmath>

namespace Shared {

float asinClamped(float x)
{
    if (std::fabs(x) >= 1.0f) {
        // Rounding can push a ratio slightly past 1, where asin would give NaN.
        return std::copysign(kBattlePi / 2.0f, x);
    }
    return std::asin(x);
}

float headingAngle(const Database::Vector4& direction)
{
    // The direction (0, 0, 1) gives pi, and (0, 0, -1) gives 2 pi, which wraps to 0.
    return wrapHeading(std::atan2(direction.x, direction.z) + kBattlePi);
}

float wrapHeading(float angle)
{
    // One correction is enough only for angles from -2 pi up to below 4 pi.
    if (angle >= kBattleTwoPi) {
        return angle - kBattleTwoPi;
    }
    if (angle < 0.0f) {
        return angle + kBattleTwoPi;
    }
    return angle;
}

Database::Vector4 turnedAboutVertical(const Database::Vector4& v, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    return {v.x * c + v.z * s, v.y, v.z * c - v.x * s, v.w};
}

Database::Vector4 operator+(const Database::Vector4& a, const Database::Vector4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

Database::Vector4 operator-(const Database::Vector4& a, const Database::Vector4& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

Database::Vector4 operator*(const Database::Vector4& v, float f) { return {v.x * f, v.y * f, v.z * f, v.w * f}; }

float length3(const Database::Vector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

} // namespace Shared
