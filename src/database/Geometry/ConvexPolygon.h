#pragma once
#include "database/Geometry/PolygonEdge.h"
#include "database/Geometry/Vector2.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Database {

// A closed convex polygon of a town map: its vertices in order, each with the outward normal of
// the edge that starts at it (the last edge runs back to vertex 0), bounds, the turn direction
// seen while it was built and its area.
class ConvexPolygon {
public:
    enum Winding : std::int32_t {
        NoTurn = 0,     // no turn seen yet
        TurnsOneWay = 1,
        TurnsOtherWay = 2,
        Closed = 3,        // closed with the normals as added
        ClosedNegated = 4, // closed with the normals negated, or built from a point list
    };

    // Bounds before a recomputation: 1.70141e38, not half of the largest float.
    static constexpr std::uint32_t kBoundBits = 0x7EFFFFEE;

    // Appends an edge while the turn direction stays the same; false (nothing appended) after
    // close() or for an edge that turns the other way.
    bool addEdge(const PolygonEdge& edge);
    // Finishes an incrementally built polygon: normals made outward, bounds and area computed.
    void close();
    // Rebuilds the polygon from at least three points; fewer leave it as it is. Points given
    // counter-clockwise (inside to the left) get outward normals.
    void setFromPoints(std::span<const Vector2> points, bool computeArea);
    void updateBounds();
    void updateArea();
    // Frees the edges.
    void clear();

    // Boundary points are inside; an empty polygon contains every point.
    bool containsPoint(Vector2 point) const;
    // Whether one edge has every point strictly outside it: false without edges, otherwise true
    // for no points.
    bool separatesPoints(std::span<const Vector2> points) const;
    bool intersects(const ConvexPolygon& other) const;
    // Whether the segment from start along d meets the polygon.
    bool intersectsSegment(Vector2 start, Vector2 d) const;

    const std::vector<PolygonEdge>& edges() const { return m_edges; }
    std::vector<Vector2> vertices() const;
    float minX() const { return m_minX; }
    float maxX() const { return m_maxX; }
    float minY() const { return m_minY; }
    float maxY() const { return m_maxY; }
    std::int32_t winding() const { return m_winding; }
    float area() const { return m_area; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.m_edges, self.m_minX, self.m_maxX, self.m_minY, self.m_maxY, self.m_winding, self.m_area);
    }

private:
    std::vector<PolygonEdge> m_edges;
    float m_minX = 0.0f;
    float m_maxX = 0.0f;
    float m_minY = 0.0f;
    float m_maxY = 0.0f;
    std::int32_t m_winding = NoTurn;
    float m_area = 0.0f;
};

} // namespace Database
