#pragma once
#include "database/Geometry/Vector2.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Database {
class TownMapContents;
}

namespace Shared {

// A point of a ring, with the edge to the next point, the unit normal of that edge (to its
// left) and whether the ring turns the way of that normal at the point.
struct PolygonPoint {
    float x = 0.0f;
    float y = 0.0f;
    float edgeX = 0.0f;
    float edgeY = 0.0f;
    float normalX = 0.0f;
    float normalY = 0.0f;
    std::uint8_t turnFlag = 0;
};

// A closed point ring that may be concave, split into convex pieces that follow it in a chain of
// lists, and turned into blocked areas of a town map. Each list owns the list after it.
class PolygonPointList {
public:
    // Kinds of blocked areas: market, locks, street pieces, sea.
    enum Kind : std::uint8_t { Market = 0, Locks = 1, Streets = 2, Sea = 3 };

    explicit PolygonPointList(std::size_t capacity = 0, std::unique_ptr<PolygonPointList> next = nullptr);
    ~PolygonPointList();
    PolygonPointList(const PolygonPointList&) = delete;
    PolygonPointList& operator=(const PolygonPointList&) = delete;

    // Skipped when it repeats the last point exactly.
    void appendPoint(float x, float y);
    // A convex ring stays (true); a concave one is emptied and its two pieces follow it in the
    // chain; false when no cut was found.
    bool splitConvex();
    // One blocked area of the kind for each list of the chain with more than two points.
    void addBlockedAreas(Database::TownMapContents& map, std::uint32_t kind);
    // Empties the list and frees the lists behind it.
    void clearChain();

    // A new list right behind this one with the points a..b taken cyclically.
    void cutPiece(std::uint16_t a, std::uint16_t b);
    bool splitAtReflexVertex(std::uint8_t reflexFlag);
    bool splitAtDiagonal(std::uint8_t reflexFlag);
    bool diagonalCrossesEdge(Database::Vector2 start, Database::Vector2 direction, std::uint16_t a,
                             std::uint16_t b) const;

    // The whole procedure for one ring: split into convex pieces, blocked areas of the kind added.
    static void blockRing(std::span<const Database::Vector2> ring, Database::TownMapContents& map, std::uint32_t kind);

    const std::vector<PolygonPoint>& points() const { return m_points; }
    PolygonPointList* next() const { return m_next.get(); }

private:
    // Drops a last point that repeats the first, then edges, normals and turn flags.
    void computeEdges();
    Database::Vector2 point(std::size_t i) const { return {m_points[i].x, m_points[i].y}; }
    Database::Vector2 edge(std::size_t i) const { return {m_points[i].edgeX, m_points[i].edgeY}; }
    Database::Vector2 normal(std::size_t i) const { return {m_points[i].normalX, m_points[i].normalY}; }
    std::size_t previous(std::size_t i) const { return i == 0 ? m_points.size() - 1 : i - 1; }
    std::size_t following(std::size_t i) const { return i + 1 == m_points.size() ? 0 : i + 1; }
    void cutBothWays(std::size_t i, std::size_t j);

    std::vector<PolygonPoint> m_points;
    std::unique_ptr<PolygonPointList> m_next;
    bool m_edgesComputed = false;
};

// Whether the segments P + a r and Q + b s meet with a and b in 0..1; touching at an end point
// counts, parallel segments never meet.
bool segmentsCross(Database::Vector2 p, Database::Vector2 r, Database::Vector2 q, Database::Vector2 s);

} // namespace Shared
