/*
 * Measures a road given as a chain of points, finds the place on it nearest to a given point, and
 * repairs chains whose neighbouring points lie implausibly far apart. The cached bounds are
 * derived from the points, so updateBounds() has to run after the points change; repairPoints()
 * does so itself when it removes one.
 */
#include "database/RoadSegment.h"

#include "database/Geometry.h"

#include <bit>
#include <cmath>

namespace Database {

namespace {

constexpr float kBoundHigh = std::bit_cast<float>(RoadSegment::kBoundBits);
// Compared with a squared distance, so it means about 0.00035 map units.
constexpr float kOnLine = 1.1920929e-7f;

// Open intervals of the steps between neighbouring points, and of the coordinates themselves.
constexpr float kMinX = -5000.0f;
constexpr float kMaxX = 10000.0f;
constexpr float kMinY = -10000.0f;
constexpr float kMaxY = 5000.0f;

// Both ends are excluded, and NaN counts as outside.
bool inside(float value, float low, float high) { return value > low && value < high; }

} // namespace

RoadSegment::RoadSegment() : m_bounds{kBoundHigh, kBoundHigh, kBoundHigh, kBoundHigh} {}

float RoadSegment::getLength() const
{
    float length = 0.0f;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        length += std::sqrt(squaredDistance(m_points[i], m_points[i - 1]));
    }
    return length;
}

void RoadSegment::updateBounds()
{
    // Each minimum starts high and each maximum low so that the first point replaces them; without
    // points these starting values remain.
    m_bounds = {kBoundHigh, -kBoundHigh, kBoundHigh, -kBoundHigh};
    for (const Vector2 p : m_points) {
        if (p.x < m_bounds[MinX]) {
            m_bounds[MinX] = p.x;
        }
        if (p.x > m_bounds[MaxX]) {
            m_bounds[MaxX] = p.x;
        }
        if (p.y < m_bounds[MinY]) {
            m_bounds[MinY] = p.y;
        }
        if (p.y > m_bounds[MaxY]) {
            m_bounds[MaxY] = p.y;
        }
    }
}

std::optional<RoadSegment::Closest> RoadSegment::closestPoint(Vector2 point) const
{
    if (m_points.size() < 2) {
        return std::nullopt;
    }
    Closest closest;
    float best = kBoundHigh;
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const Vector2 a = m_points[i];
        const Vector2 b = m_points[i - 1];
        const Vector2 piece = b - a;
        // The position of the foot along the piece, 0 at a (point i) and 1 at b (point i - 1). For
        // points (0,0) and (10,0) and the query (4,3), g is 60/100 = 0.6, the foot (4,0) and m 9.
        const float g = dot(point - a, piece) / dot(piece, piece);
        if (g < 0.0f) {
            const float h = squaredDistance(point, a);
            if (h < best) {
                closest.point = a;
                closest.index = static_cast<std::uint16_t>(i);
                best = h;
            }
        } else if (g > 1.0f) {
            // For later pieces b is the a of the piece before, which has already offered a place
            // at least as near. Only point 0 has no such piece, so it is taken here.
            if (i == 1) {
                closest.point = m_points[0];
                closest.index = 0;
                best = squaredDistance(point, m_points[0]);
            }
        } else {
            // A piece of zero length makes g NaN and lands here; m is then NaN as well, the
            // comparison fails and the piece is skipped.
            const Vector2 foot = a + g * piece;
            const float m = squaredDistance(point, foot);
            if (m < best) {
                closest.point = foot;
                // A foot is reported with the index of the piece's lower point, a vertex with its
                // own index.
                closest.index = static_cast<std::uint16_t>(i - 1);
                best = m;
                closest.onLine = m < kOnLine;
            }
        }
    }
    return closest;
}

void RoadSegment::repairPoints()
{
    bool removed = false;
    std::size_t i = 1;
    while (i < m_points.size()) {
        Vector2& previous = m_points[i - 1];
        const Vector2 current = m_points[i];
        bool drop = false;
        // A step that is too large always costs the current point. If the previous coordinate is
        // itself out of range, it first takes the current one: x 20000 followed by 100 leaves one
        // point with x 100.
        if (!inside(current.x - previous.x, kMinX, kMaxX)) {
            if (!inside(previous.x, kMinX, kMaxX)) {
                previous.x = current.x;
            }
            drop = true;
        }
        if (!inside(current.y - previous.y, kMinY, kMaxY)) {
            if (!inside(previous.y, kMinY, kMaxY)) {
                previous.y = current.y;
            }
            drop = true;
        }
        if (drop) {
            // i stays put, so the next point is measured against the same, possibly corrected,
            // previous point.
            m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    if (!removed) {
        return;
    }
    // Point 0 is never erased, so one point is the least that can remain; a second one close by
    // gives closestPoint() the piece it needs.
    if (m_points.size() == 1) {
        m_points.push_back(m_points[0] + Vector2{0.1f, 0.1f});
    }
    updateBounds();
}

} // namespace Database
