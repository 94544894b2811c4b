#pragma once
#include "core/MapPoint.h"

namespace Core {

// Length of a 2-component vector as 1 / (1 / sqrt(x*x + y*y)); a zero vector gives 0.
float vectorLength2(const float v[2]);
// Scales both components by 1 / sqrt(x*x + y*y); callers pass non-zero vectors.
void normalize2(float v[2]);
// Arc cosine that clamps: 0 for x >= 1, pi for x <= -1.
float clampedAcos(float x);

bool mapPointsDiffer(MapPoint a, MapPoint b);
// The squares are summed in 32-bit integers.
float mapDistance(MapPoint a, MapPoint b);
float mapDistanceSquared(MapPoint a, MapPoint b);

} // namespace Core
