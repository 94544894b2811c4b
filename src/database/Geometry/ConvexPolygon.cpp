/*
 * Holds a convex polygon as edges, each a start point with a normal, and answers point, polygon
 * and segment queries on it. It is built either edge by edge with addEdge and a final close, or in
 * one go by setFromPoints; both end in a closed state that refuses further edges. The queries rely
 * on outward normals and on the bounds computed at closing.
 */
#include "database/Geometry/ConvexPolygon.h"

#include <bit>
#include <cmath>

namespace Database {

namespace {

const float kBoundHigh = std::bit_cast<float>(ConvexPolygon::kBoundBits);

float cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

} // namespace

bool ConvexPolygon::addEdge(const PolygonEdge& edge)
{
    if (m_winding == Closed || m_winding == ClosedNegated) {
        return false;
    }
    if (!m_edges.empty()) {
        const Vector2 last = m_edges.back().normal;
        // The sign of the cross product tells which way the outline bends: normals (0, 1) then
        // (-1, 0) give +1. The first bend fixes the direction, a later opposite one is refused
        // with nothing changed, and parallel normals (0) are accepted either way.
        const float turn = last.x * edge.normal.y - last.y * edge.normal.x;
        if (turn > 0.0f) {
            if (m_winding == TurnsOtherWay) {
                return false;
            }
            m_winding = TurnsOneWay;
        } else if (turn < 0.0f) {
            if (m_winding == TurnsOneWay) {
                return false;
            }
            m_winding = TurnsOtherWay;
        }
    }
    m_edges.push_back(edge);
    return true;
}

void ConvexPolygon::close()
{
    // Edges from (0, 0) to (10, 0) to (10, 10) with normals (0, 1) and (-1, 0) turn one way and
    // point inward; negating them gives the outward normals the queries need.
    const bool negate = m_winding == TurnsOneWay;
    if (negate) {
        for (PolygonEdge& edge : m_edges) {
            edge.normal = -edge.normal;
        }
    }
    updateBounds();
    updateArea();
    m_winding = negate ? ClosedNegated : Closed;
}

void ConvexPolygon::setFromPoints(std::span<const Vector2> points, bool computeArea)
{
    if (points.size() < 3) {
        return;
    }
    m_edges.clear();
    m_edges.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vector2 d = points[(i + 1) % points.size()] - points[i];
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // The normal lies to the right of the edge: (0, 0) to (10, 0) gives (0, -1). It is outward
        // only if the inside is on the left, and neighbouring points must differ because the
        // length divides.
        m_edges.push_back({points[i], Vector2{d.y / length, -d.x / length}});
    }
    updateBounds();
    if (computeArea) {
        updateArea();
    }
    m_winding = ClosedNegated;
}

void ConvexPolygon::updateBounds()
{
    m_minX = kBoundHigh;
    m_minY = kBoundHigh;
    m_maxX = -kBoundHigh;
    m_maxY = -kBoundHigh;
    for (auto it = m_edges.rbegin(); it != m_edges.rend(); ++it) {
        const Vector2 p = it->point;
        if (p.x < m_minX) {
            m_minX = p.x;
        }
        if (p.x > m_maxX) {
            m_maxX = p.x;
        }
        if (p.y < m_minY) {
            m_minY = p.y;
        }
        if (p.y > m_maxY) {
            m_maxY = p.y;
        }
    }
}

void ConvexPolygon::updateArea()
{
    m_area = 0.0f;
    // Also keeps the unsigned size - 1 below from wrapping round for an empty polygon.
    if (m_edges.size() < 3) {
        return;
    }
    const Vector2 origin = m_edges[0].point;
    float sum = 0.0f;
    for (std::size_t k = m_edges.size() - 1; k >= 2; --k) {
        // Sums doubled triangle areas in a fan from vertex 0; the absolute value makes the
        // direction of travel irrelevant. A 10 by 10 square gives 100 + 100, halved to 100.
        sum += std::fabs(cross(m_edges[k - 1].point - origin, m_edges[k].point - origin));
    }
    m_area = sum * 0.5f;
}

// Swapping with an empty vector gives the storage back as well.
void ConvexPolygon::clear() { std::vector<PolygonEdge>().swap(m_edges); }

std::vector<Vector2> ConvexPolygon::vertices() const
{
    std::vector<Vector2> points;
    points.reserve(m_edges.size());
    for (const PolygonEdge& edge : m_edges) {
        points.push_back(edge.point);
    }
    return points;
}

bool ConvexPolygon::containsPoint(Vector2 point) const
{
    for (const PolygonEdge& edge : m_edges) {
        if (dot(edge.normal, point - edge.point) > 0.0f) {
            return false;
        }
    }
    return true;
}

bool ConvexPolygon::separatesPoints(std::span<const Vector2> points) const
{
    for (const PolygonEdge& edge : m_edges) {
        bool allOutside = true;
        for (const Vector2 p : points) {
            // Strict, so points on an edge do not count as outside and polygons that only touch
            // can intersect.
            if (!(dot(edge.normal, p - edge.point) > 0.0f)) {
                allOutside = false;
                break;
            }
        }
        if (allOutside) {
            return true;
        }
    }
    return false;
}

bool ConvexPolygon::intersects(const ConvexPolygon& other) const
{
    if (!(m_maxX >= other.m_minX && other.m_maxX >= m_minX && m_maxY >= other.m_minY && other.m_maxY >= m_minY)) {
        return false;
    }
    return !separatesPoints(other.vertices()) && !other.separatesPoints(vertices());
}

bool ConvexPolygon::intersectsSegment(Vector2 start, Vector2 d) const
{
    if (m_edges.empty()) {
        return false;
    }
    // Straddle test: does the line through start along d have vertices on both sides?
    const auto side = [&](Vector2 v) { return d.x * (v.y - start.y) - d.y * (v.x - start.x); };
    // Chosen so that a positive product means a vertex lies across the line from the last one.
    const float sign = side(m_edges.back().point) > 0.0f ? -1.0f : 1.0f;
    bool straddles = false;
    for (std::size_t i = m_edges.size() - 1; i-- > 0;) {
        if (sign * side(m_edges[i].point) > 0.0f) {
            straddles = true;
            break;
        }
    }
    if (!straddles) {
        return false;
    }
    const Vector2 end = start + d;
    for (const PolygonEdge& edge : m_edges) {
        // The line may cross the polygon while the segment stops short. On the square from (0, 0)
        // to (10, 10), start (12, 5) with d = (5, 0) has both ends beyond the edge x = 10, by 2
        // and 7, so it misses.
        if (dot(edge.normal, start - edge.point) > 0.0f && dot(edge.normal, end - edge.point) > 0.0f) {
            return false;
        }
    }
    return true;
}

} // namespace Database
