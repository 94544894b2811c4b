/*
 * Combines vectors, measures distances in the float plane and between sea map cells, and
 * intersects segments. The functions keep no state and do not call one another.
 */
#include "database/Geometry/Geometry.h"

#include "core/MathHelpers.h"

#include <cmath>

namespace Database {

Vector2 scaleAdd(Vector2 v, Vector2 base, float s) { return v * s + base; }

void accumulate(Vector2 a, Vector2 b, Vector2& target, float s) { target = target + (a + b) * s; }

float squaredDistance(Vector2 a, Vector2 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float cellDistance(SeaMapCell a, SeaMapCell b)
{
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

std::uint32_t cellDistanceSquared(SeaMapCell a, SeaMapCell b)
{
    // A negative difference wraps, but its square is still right modulo 2^32: -3 becomes
    // 4294967293, whose square wraps to 9.
    const auto dx = static_cast<std::uint32_t>(static_cast<std::int32_t>(a.x) - b.x);
    const auto dy = static_cast<std::uint32_t>(static_cast<std::int32_t>(a.y) - b.y);
    return dx * dx + dy * dy;
}

std::optional<float> segmentsIntersect(Vector2 p, Vector2 d, Vector2 q, Vector2 e)
{
    const float cross = d.x * e.y - d.y * e.x;
    // Zero also covers collinear overlapping segments and a segment of zero length; returning here
    // avoids dividing by zero.
    if (cross == 0.0f) {
        return std::nullopt;
    }
    const Vector2 w = q - p;
    // With p (0,0), d (4,0), q (1,-1), e (0,2): cross is 8, t is 2/8 = 0.25 and u is 4/8 = 0.5.
    const float t = (w.x * e.y - w.y * e.x) / cross;
    const float u = (w.x * d.y - w.y * d.x) / cross;
    // Written as a negated test so that a NaN t or u is rejected too.
    if (!(t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)) {
        return std::nullopt;
    }
    return t;
}

float clampedArcCosine(float c) { return Core::clampedAcos(c); }

} // namespace Database
