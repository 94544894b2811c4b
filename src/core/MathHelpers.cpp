/*
 * Stateless float helpers for vectors, angles and map cells. Both distance functions share one
 * integer sum of squares, which becomes a float only once it is complete.
 */
#include "core/MathHelpers.h"

#include <cmath>

namespace Core {

namespace {
constexpr float kPi = 3.1415927f;

// Summed in 32 bits; sea maps are far smaller than the 46341 cells where that would wrap.
std::uint32_t squaredDistance(MapPoint a, MapPoint b)
{
    // Taking the smaller from the larger keeps the unsigned difference from wrapping: 3 and 7 give
    // 4 either way round.
    const std::uint32_t dx = a.x > b.x ? a.x - b.x : b.x - a.x;
    const std::uint32_t dy = a.y > b.y ? a.y - b.y : b.y - a.y;
    return dx * dx + dy * dy;
}
} // namespace

float vectorLength2(const float v[2])
{
    const float squared = v[0] * v[0] + v[1] * v[1];
    if (squared == 0.0f) {
        return 0.0f;
    }
    return 1.0f / (1.0f / std::sqrt(squared));
}

void normalize2(float v[2])
{
    const float inverse = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1]);
    v[0] *= inverse;
    v[1] *= inverse;
}

float clampedAcos(float x)
{
    // NaN fails both comparisons and so reaches std::acos, which returns NaN.
    if (x >= 1.0f || x <= -1.0f) {
        return x > 0.0f ? 0.0f : kPi;
    }
    return std::acos(x);
}

bool mapPointsDiffer(MapPoint a, MapPoint b)
{
    return a.x != b.x || a.y != b.y;
}

float mapDistance(MapPoint a, MapPoint b)
{
    return std::sqrt(static_cast<float>(squaredDistance(a, b)));
}

float mapDistanceSquared(MapPoint a, MapPoint b)
{
    return static_cast<float>(squaredDistance(a, b));
}

} // namespace Core
