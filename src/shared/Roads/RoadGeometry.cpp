/*
 * Holds the plane geometry for road tests: vector helpers and crossings of lines and edges. The
 * crossing tests share crossLines, which gives both line parameters, and differ in which one they
 * report and which one must lie in 0..1 before it is reported.
 */
#include "shared/Roads/RoadGeometry.h"

#include "database/TownMap/RoadSegment.h"

#include <cmath>

namespace Shared {

// The parameter weighs the first point: t = 1 gives a and t = 0 gives b.
void interpolatePoint(Database::Vector2 a, Database::Vector2 b, Database::Vector2& out, float t)
{
    out.x = b.x + (a.x - b.x) * t;
    out.y = b.y + (a.y - b.y) * t;
}

namespace DbAccessRoads {

namespace {

constexpr float kMissed = 0.5f;

bool inUnit(float value) { return value >= 0.0f && value <= 1.0f; }

// Parameters of the crossing of the lines P + sD and Q + uE; false for parallel lines.
struct LineCrossing {
    float s = 0.0f;
    float u = 0.0f;
};

// Crossing P + sD = Q + uE with E removes u, with D removes s. For P (0,0), D (4,0), Q (1,-2), E
// (0,8), c is 32 and both parameters are 8 / 32 = 0.25, the point (1,0).
bool crossLines(LineCrossing& out, Vector2 p, Vector2 d, Vector2 q, Vector2 e)
{
    const float c = cross(d, e);
    if (c == 0.0f) {
        return false;
    }
    const Vector2 v = q - p;
    out.s = cross(v, e) / c;
    out.u = cross(v, d) / c;
    return true;
}

} // namespace

float cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

float squaredLength(Vector2 v) { return v.x * v.x + v.y * v.y; }

Vector2 midpoint(Vector2 a, Vector2 b) { return (a + b) * 0.5f; }

// The vector must not be zero, as it has no direction to keep.
float normalizeLength(Vector2& v)
{
    const float length = std::sqrt(squaredLength(v));
    v.x /= length;
    v.y /= length;
    return length;
}

float projectionParameter(Vector2 end, Vector2 start, Vector2 p)
{
    const Vector2 along = end - start;
    return dot(p - start, along) / squaredLength(along);
}

bool intersectRays(float& t, Vector2 p, Vector2 d, Vector2 q, Vector2 e)
{
    LineCrossing at;
    if (!crossLines(at, p, d, q, e) || !inUnit(at.u)) {
        t = kMissed;
        return false;
    }
    t = at.s;
    return inUnit(at.s);
}

bool edgesCross(Vector2 p, Vector2 d, Vector2 q, Vector2 e)
{
    LineCrossing at;
    if (!crossLines(at, p, d, q, e)) {
        // Parallel lines count only when they coincide; the gap between two collinear segments is
        // not looked at.
        return cross(d, e) == 0.0f && cross(q - p, d) == 0.0f;
    }
    return inUnit(at.s) && inUnit(at.u);
}

// When the line meets the edge outside the given direction's range, the result is false but t
// still holds the true parameter, not 0.5.
bool crossRoadEdge(std::size_t i, float& t, const Database::RoadSegment& segment, Vector2 start, Vector2 direction)
{
    const auto& points = segment.points();
    LineCrossing at;
    if (i + 1 >= points.size() || !crossLines(at, start, direction, points[i], points[i + 1] - points[i]) ||
        !inUnit(at.u)) {
        t = kMissed;
        return false;
    }
    t = at.s;
    return inUnit(at.s);
}

// The roles are swapped against crossRoadEdge: the ray must reach the edge's line, and t tells
// where along the edge. A false result with t above 1 means beyond the edge's end, below 0 before
// its start.
bool crossPathEdge(std::span<const Vector2> points, float& t, std::size_t i, Vector2 start, Vector2 direction)
{
    LineCrossing at;
    if (i + 1 >= points.size() || !crossLines(at, start, direction, points[i], points[i + 1] - points[i]) ||
        !inUnit(at.s)) {
        t = kMissed;
        return false;
    }
    t = at.u;
    return inUnit(at.u);
}

} // namespace DbAccessRoads
} // namespace Shared
