/*
 * Builds oriented rectangles from poses, directions, transforms, rays and road segments, and tests
 * them against points, other boxes and convex polygons. The builders share one layout: they set
 * four corners and the matching outward normals, then refresh the indices of the extreme corners.
 * The bounds are read through those indices, so they follow the corners as long as the indices
 * still name the outermost ones. The overlap tests compare bounds first and then look for an edge
 * of either shape that has the whole other shape beyond it.
 */
#include "database/Geometry/CollisionBox.h"

#include "database/Geometry/ConvexPolygon.h"
#include "database/Geometry/Geometry.h"

#include <cmath>

namespace Database {

namespace {

struct Footprint {
    float length;
    float width;
};

// Length and width of a placed object by its type (the building types of the rule tables).
Footprint footprintOf(std::uint32_t objectType)
{
    switch (objectType) {
    case 19:
        return {5.2f, 5.2f};
    case 20:
    case 30:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
        return {8.0f, 8.0f};
    case 21:
        return {4.0f, 4.0f};
    case 23:
        return {24.0f, 16.0f};
    case 24:
        return {24.0f, 40.0f};
    case 25:
        return {24.0f, 24.0f};
    case 26:
    case 27:
    case 28:
    case 29:
    case 33:
    case 47:
        return {16.0f, 16.0f};
    case 35:
        return {2.0f, 2.0f};
    case 41:
        return {24.0f, 8.0f};
    default:
        // Types without a case of their own, such as 0 or 22, get the 12 by 12 default.
        return {CollisionBox::kDefaultSize, CollisionBox::kDefaultSize};
    }
}

} // namespace

void CollisionBox::setCorners(Vector2 c0, Vector2 c1, Vector2 c2, Vector2 c3)
{
    m_corners[0].point = c0;
    m_corners[1].point = c1;
    m_corners[2].point = c2;
    m_corners[3].point = c3;
}

void CollisionBox::setNormals(Vector2 n0, Vector2 n1, Vector2 n2, Vector2 n3)
{
    m_corners[0].normal = n0;
    m_corners[1].normal = n1;
    m_corners[2].normal = n2;
    m_corners[3].normal = n3;
}

void CollisionBox::setFromPose(const Pose& pose, std::uint32_t objectType)
{
    const Footprint size = footprintOf(objectType);
    const float s = std::sin(pose.heading);
    const float c = std::cos(pose.heading);
    // With heading 0 at (10, 10) and type 23 (24 by 16) the corners are (10, 10), (34, 10), (34,
    // 26) and (10, 26), and edge 0 has the normal (0, -1).
    const Vector2 c0{pose.x, pose.y};
    const Vector2 c1{pose.x + c * size.length, pose.y - s * size.length};
    const Vector2 c2 = c1 + Vector2{s * size.width, c * size.width};
    const Vector2 c3{pose.x + s * size.width, pose.y + c * size.width};
    setCorners(c0, c1, c2, c3);
    setNormals({-s, -c}, {c, -s}, {s, c}, {-c, s});
    m_heading = pose.heading;
    updateExtremes();
}

void CollisionBox::setFromPoseDefault(const Pose& pose) { setFromPose(pose, 0); }

void CollisionBox::setFromDirection(Vector2 u, const Pose& pose)
{
    m_heading = pose.heading;
    // The box extends against u: for u = (1, 0) and a pose at (20, 20) the corners are (20, 20),
    // (20, 32), (8, 32) and (8, 20). Edge 0 is the front one, with u as its normal, so u must have
    // unit length.
    const Vector2 n1{-u.y, u.x};
    const Vector2 c0{pose.x, pose.y};
    const Vector2 c1 = c0 + kDefaultSize * n1;
    const Vector2 c2 = c1 - kDefaultSize * u;
    const Vector2 c3 = c0 - kDefaultSize * u;
    setCorners(c0, c1, c2, c3);
    setNormals(u, n1, -u, {u.y, -u.x});
    updateExtremes();
}

void CollisionBox::setFromTransform(const Transform& transform, float length, float width)
{
    const float m0 = transform[0][0];
    const float m2 = transform[0][2];
    const Vector2 origin{transform[3][0], transform[3][2]};
    // A quarter turn of the x axis (m0, m2). The normals are taken from these elements unscaled,
    // so the axis must have unit length in x and z.
    const Vector2 across{-m2, m0};
    m_heading = clampedArcCosine(m0);
    const Vector2 c1 = origin + length * Vector2{m0, m2};
    setCorners(origin, c1, c1 + width * across, origin + width * across);
    setNormals({m2, -m0}, {m0, m2}, across, {-m0, -m2});
    updateExtremes();
}

void CollisionBox::setFromRay(Vector2 u, Vector2 start, float length, float width)
{
    m_heading = 0.0f;
    const float half = width * 0.5f;
    const Vector2 side{u.y, -u.x};
    const Vector2 c3 = start + half * side;
    const Vector2 c2 = start - half * side;
    // Edge 0 is the far end, so pushing it lengthens the ray. For u = (1, 0), start (0, 0), length
    // 10 and width 4 the corners are (10, -2), (10, 2), (0, 2) and (0, -2).
    setCorners(c3 + length * u, c2 + length * u, c2, c3);
    setNormals(u, {-u.y, u.x}, -u, side);
    updateExtremes();
}

void CollisionBox::setFromSegment(Vector2 a, Vector2 b)
{
    const Vector2 along = b - a;
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    Vector2 u{0.0f, 0.0f};
    // When a and b coincide, u stays zero instead of dividing by zero, and all four corners fall
    // on a.
    if (length > 0.0f) {
        u = Vector2{along.x / length, along.y / length};
    }
    const Vector2 side{u.y, -u.x};
    const Vector2 c0 = a + kRoadHalfWidth * side;
    const Vector2 c3 = a - kRoadHalfWidth * side;
    setCorners(c0, c0 + along, c3 + along, c3);
    setNormals(side, u, {-u.y, u.x}, -u);
    updateExtremes();
}

void CollisionBox::translate(float dx, float dy)
{
    // All corners shift alike, so the extreme indices stay right without a refresh.
    for (PolygonEdge& corner : m_corners) {
        corner.point = corner.point + Vector2{dx, dy};
    }
}

void CollisionBox::pushEdge(std::uint32_t edge, float distance)
{
    const std::uint32_t i = edge % 4;
    const Vector2 offset = distance * m_corners[i].normal;
    m_corners[i].point = m_corners[i].point + offset;
    // An edge owns its start corner and shares the next, so edge 3 wraps round to corner 0. The
    // edge stays parallel to itself, which keeps every normal valid; a negative distance pulls it
    // inward.
    m_corners[(i + 1) % 4].point = m_corners[(i + 1) % 4].point + offset;
    updateExtremes();
}

void CollisionBox::extendSide(std::uint32_t side, float distance)
{
    // Written as a negation so that a NaN distance is turned away along with zero and negative
    // ones.
    if (!(distance > 0.0f)) {
        return;
    }
    // Side 0 is edge 1, side 1 edge 3, side 2 edge 2, side 3 edge 0.
    static constexpr std::uint32_t kEdgeOfSide[4] = {1, 3, 2, 0};
    if (side >= 4) {
        return;
    }
    const std::uint32_t i = kEdgeOfSide[side];
    // Moving a side outward leaves the edge directions as they were, so the same corners stay
    // extreme, and the bounds pick up their new coordinates through the old indices.
    const Vector2 offset = distance * m_corners[i].normal;
    m_corners[i].point = m_corners[i].point + offset;
    m_corners[(i + 1) % 4].point = m_corners[(i + 1) % 4].point + offset;
}

void CollisionBox::inflate(float distance)
{
    const Vector2 n0 = m_corners[0].normal;
    const Vector2 n1 = m_corners[1].normal;
    const Vector2 n2 = m_corners[2].normal;
    const Vector2 n3 = m_corners[3].normal;
    // Corner k lies between edges k - 1 and k, so it moves along both their normals. Each side
    // thereby moves out by distance: a 12 by 12 box inflated by 1 becomes 14 by 14.
    m_corners[0].point = m_corners[0].point + distance * (n0 + n3);
    m_corners[1].point = m_corners[1].point + distance * (n0 + n1);
    m_corners[2].point = m_corners[2].point + distance * (n1 + n2);
    m_corners[3].point = m_corners[3].point + distance * (n2 + n3);
    updateExtremes();
}

Vector2 CollisionBox::getCentre() const
{
    const Vector2 sum = m_corners[0].point + m_corners[1].point + m_corners[2].point + m_corners[3].point;
    return sum * 0.25f;
}

void CollisionBox::updateExtremes()
{
    m_extremes = {0, 0, 0, 0};
    for (std::uint8_t k = 1; k < 4; ++k) {
        const Vector2 p = m_corners[k].point;
        // Strict comparisons let the lowest index win a tie. For corners (10, 10), (34, 10), (34,
        // 26), (10, 26) the indices become 0, 1, 0, 2.
        if (p.x < m_corners[m_extremes[MinX]].point.x) {
            m_extremes[MinX] = k;
        }
        if (p.x > m_corners[m_extremes[MaxX]].point.x) {
            m_extremes[MaxX] = k;
        }
        if (p.y < m_corners[m_extremes[MinY]].point.y) {
            m_extremes[MinY] = k;
        }
        if (p.y > m_corners[m_extremes[MaxY]].point.y) {
            m_extremes[MaxY] = k;
        }
    }
}

bool CollisionBox::matchesPose(const Pose& pose) const
{
    // Exact comparison works because setFromPose stores the position and heading unchanged; moving
    // corner 0 afterwards, as translate and inflate do, ends the match.
    return m_corners[0].point.x == pose.x && m_corners[0].point.y == pose.y && m_heading == pose.heading;
}

bool CollisionBox::containsPoint(Vector2 point) const
{
    for (const PolygonEdge& corner : m_corners) {
        if (dot(corner.normal, point - corner.point) > 0.0f) {
            return false;
        }
    }
    return true;
}

bool CollisionBox::separatesPoints(std::span<const Vector2> points) const
{
    for (const PolygonEdge& corner : m_corners) {
        bool allOutside = true;
        for (const Vector2 p : points) {
            // A distance of 0 counts as outside here, which is why shapes that merely touch come
            // out as separated.
            if (!(dot(corner.normal, p - corner.point) >= 0.0f)) {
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

std::array<Vector2, 4> CollisionBox::cornerPoints() const
{
    return {m_corners[0].point, m_corners[1].point, m_corners[2].point, m_corners[3].point};
}

bool CollisionBox::intersects(const CollisionBox& other) const
{
    // Touching bounds pass this quick check and are left to the edge tests. Boxes of 12 by 12 at
    // (0, 0) and (12, 0) with heading 0 pass it, then edge 1 of the first separates them.
    if (!(maxX() >= other.minX() && other.maxX() >= minX() && maxY() >= other.minY() && other.maxY() >= minY())) {
        return false;
    }
    if (separatesPoints(other.cornerPoints())) {
        return false;
    }
    // Both directions are needed, since the separating edge may belong to either box.
    return !other.separatesPoints(cornerPoints());
}

bool CollisionBox::intersectsPolygon(const ConvexPolygon& polygon) const
{
    if (!(maxX() >= polygon.minX() && polygon.maxX() >= minX() && maxY() >= polygon.minY() &&
          polygon.maxY() >= minY())) {
        return false;
    }
    // The polygon's own test is strict, unlike the box's, so a box corner resting midway along a
    // slanted polygon edge still intersects, while contact along a whole box edge does not.
    if (polygon.separatesPoints(cornerPoints())) {
        return false;
    }
    return !separatesPoints(polygon.vertices());
}

} // namespace Database
