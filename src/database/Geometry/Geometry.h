#pragma once
// Plane helpers of the float maps and the sea map. Single precision throughout: every
// difference and product is rounded to float before it is used.
#include "database/Geometry/Vector2.h"
#include "database/SeaMap/SeaMapCell.h"

#include <cstdint>
#include <optional>

namespace Database {

// v * s + b.
Vector2 scaleAdd(Vector2 v, Vector2 base, float s);
// target += (a + b) * s.
void accumulate(Vector2 a, Vector2 b, Vector2& target, float s);

float squaredDistance(Vector2 a, Vector2 b);
// The Euclidean distance of two cells, rounded to float.
float cellDistance(SeaMapCell a, SeaMapCell b);
// In 32-bit unsigned arithmetic (sea maps are far below the size where it wraps).
std::uint32_t cellDistanceSquared(SeaMapCell a, SeaMapCell b);

// Whether the segments p + t d and q + u e meet with t and u in 0..1: then the t of the
// meeting point. Parallel segments never meet.
std::optional<float> segmentsIntersect(Vector2 p, Vector2 d, Vector2 q, Vector2 e);

// 0 for c >= 1, pi for c <= -1, otherwise the arc cosine of c.
float clampedArcCosine(float c);

} // namespace Database
