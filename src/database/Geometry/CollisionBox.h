#pragma once
#include "database/Geometry/PolygonEdge.h"
#include "database/Geometry/Pose.h"
#include "database/Geometry/Vector2.h"
#include "services/serialization/StoredMembers.h"

#include <array>
#include <cstdint>
#include <span>

namespace Database {

class ConvexPolygon;

// An oriented rectangle on a town map or battle field: four corners running round it (inside to
// the left of each edge), each with the outward unit normal of the edge to the next corner, and
// the indices of the corners that lie furthest out along the axes. Every builder refreshes the
// extreme indices unless it says otherwise.
class CollisionBox {
public:
    // Default footprint of a placed object (map units on each side).
    static constexpr float kDefaultSize = 12.0f;
    // Half the width of a road piece.
    static constexpr float kRoadHalfWidth = 3.5f;

    // Rows of four floats; row 0 holds the x axis, row 3 the translation.
    using Transform = std::array<std::array<float, 4>, 4>;

    enum Extreme : std::uint8_t { MinX, MaxX, MinY, MaxY };

    // Corner 0 at the pose, length along (cos, -sin) of the heading, width along (sin, cos);
    // length and width by the object type's footprint.
    void setFromPose(const Pose& pose, std::uint32_t objectType);
    void setFromPoseDefault(const Pose& pose);
    // A 12 x 12 box behind the pose's position as seen along the unit direction.
    void setFromDirection(Vector2 direction, const Pose& pose);
    // Axis and origin from the x and z elements of the transform's first and translation rows.
    void setFromTransform(const Transform& transform, float length, float width);
    // A box of the given length along the unit direction from start, centred across it.
    void setFromRay(Vector2 direction, Vector2 start, float length, float width);
    // The 7-unit-wide road piece of a straight piece from a to b; the heading stays as it was.
    void setFromSegment(Vector2 a, Vector2 b);

    void translate(float dx, float dy);
    // Moves the two corners of edge i (taken modulo 4) by distance along its normal.
    void pushEdge(std::uint32_t edge, float distance);
    // Moves one side outward by a positive distance (sides 0..3: the edges after corners 1, 3,
    // 2 and 0); the extreme corners stay the same.
    void extendSide(std::uint32_t side, float distance);
    void inflate(float distance);
    Vector2 getCentre() const;
    void updateExtremes();

    bool matchesPose(const Pose& pose) const;
    // Points on the boundary are inside.
    bool containsPoint(Vector2 point) const;
    // Whether one edge has every point on or outside it (true for no points).
    bool separatesPoints(std::span<const Vector2> points) const;
    // Boxes that only touch along an edge or at a corner do not intersect.
    bool intersects(const CollisionBox& other) const;
    bool intersectsPolygon(const ConvexPolygon& polygon) const;

    const PolygonEdge& corner(std::size_t i) const { return m_corners[i]; }
    std::array<Vector2, 4> cornerPoints() const;
    float heading() const { return m_heading; }
    std::uint8_t extreme(Extreme which) const { return m_extremes[which]; }
    float minX() const { return m_corners[m_extremes[MinX]].point.x; }
    float maxX() const { return m_corners[m_extremes[MaxX]].point.x; }
    float minY() const { return m_corners[m_extremes[MinY]].point.y; }
    float maxY() const { return m_corners[m_extremes[MaxY]].point.y; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        StoredMembers::fields(self, v);
    }

private:
    void setCorners(Vector2 c0, Vector2 c1, Vector2 c2, Vector2 c3);
    void setNormals(Vector2 n0, Vector2 n1, Vector2 n2, Vector2 n3);

    std::array<PolygonEdge, 4> m_corners = {};
    float m_heading = 0.0f;
    std::array<std::uint8_t, 4> m_extremes = {}; // min x, max x, min y, max y

public:
    using StoredMembers =
        Serialization::Members<&CollisionBox::m_corners, &CollisionBox::m_heading, &CollisionBox::m_extremes>;
};

} // namespace Database
