#pragma once
#include "database/Geometry/Vector2.h"

#include <cstdint>
#include <span>

namespace Database {
class RoadSegment;
}

namespace Shared {

// out = b + (a - b) t.
void interpolatePoint(Database::Vector2 a, Database::Vector2 b, Database::Vector2& out, float t);

namespace DbAccessRoads {

using Database::Vector2;

float cross(Vector2 a, Vector2 b);
float squaredLength(Vector2 v);
Vector2 midpoint(Vector2 a, Vector2 b);

// Divides v by its length; the length.
float normalizeLength(Vector2& v);
// Where p projects on the line from start to end, 0 at start and 1 at end.
float projectionParameter(Vector2 end, Vector2 start, Vector2 p);
// Crossing of P + sD and Q + uE: false with t = 0.5 unless u lies in 0..1 and the directions
// are not parallel; otherwise t = s and whether s lies in 0..1.
bool intersectRays(float& t, Vector2 p, Vector2 d, Vector2 q, Vector2 e);
// The same test without a parameter; collinear segments count as crossing.
bool edgesCross(Vector2 p, Vector2 d, Vector2 q, Vector2 e);
// Edge i of the segment against start + t direction; t along the given direction.
bool crossRoadEdge(std::size_t i, float& t, const Database::RoadSegment& segment, Vector2 start, Vector2 direction);
// Edge i of the point list against start + s direction; t along edge i.
bool crossPathEdge(std::span<const Vector2> points, float& t, std::size_t i, Vector2 start, Vector2 direction);

} // namespace DbAccessRoads
} // namespace Shared
