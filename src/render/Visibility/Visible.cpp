/*
 * Answers volume and ray tests for box and mesh entries. worldBox turns an object-space box into a
 * world-aligned one, and the plane test, the box ray test and the box growth all start from it. A
 * mesh uses its data's bounds the same way, and goes on to its triangles only when a ray passes
 * that box. Changes of transform or box are stored first and then passed to the owner's update, so
 * the owner sees the new values.
 */
#include "render/Visibility/Visible.h"

#include "render/Visibility/Base.h"
#include "render/Visibility/MeshData.h"

#include <cmath>
#include <vector>

namespace Visibility {

namespace {

const anim::Transform& transformOf(const anim::Transform* transform)
{
    static const anim::Transform identity;
    return transform != nullptr ? *transform : identity;
}

// The box test of a world box against the planes, in order; outside at the first plane the box
// lies wholly behind.
bool insideVolume(const Vector4& c, const Vector4& h, const Planes& planes)
{
    for (const Vector4& n : planes) {
        const float s = n.x * c.x + n.y * c.y + n.z * c.z + n.w;
        // r is the box's reach along the plane normal and s the signed distance of its centre.
        // With n = (1, 0, 0, 2), centre x -3 and half extent 1, s is -1 and r is 1: the box
        // touches the plane and passes. A box outside the volume but wholly behind no single plane
        // passes too.
        const float r = std::fabs(n.x) * h.x + std::fabs(n.y) * h.y + std::fabs(n.z) * h.z;
        if (s < -r) {
            return false;
        }
    }
    return true;
}

// The scratch array of the mesh test's world-space vertices, reused from call to call.
std::vector<Vector4>& scratchVertices()
{
    thread_local std::vector<Vector4> vertices;
    return vertices;
}

} // namespace

Visible::~Visible()
{
    // The owner may hold only a plain pointer to this entry, as List does, so the entry takes
    // itself out.
    if (m_owner != nullptr) {
        m_owner->remove(this);
    }
}

void Visible::setTransform(const anim::Transform* transform)
{
    m_transform = transform;
    if (m_owner != nullptr) {
        m_owner->update(this);
    }
}

void Visible::worldBox(const Aabb& local, Vector4& centre, Vector4& halfExtent) const
{
    const anim::Transform& t = transformOf(m_transform);
    const Vector4 c = (local.min + local.max) * 0.5f;
    const Vector4 e = (local.max - local.min) * 0.5f;
    centre = t.rotateVector(c) + t.translation();
    halfExtent = {};
    for (int i = 0; i < 3; ++i) {
        const Vector4& axis = t.axis(i);
        // Absolute values make the result enclose the rotated box whatever the signs. A quarter
        // turn about z takes half extents (1, 2, 3) to (2, 1, 3).
        halfExtent.x += std::fabs(axis.x) * e[i];
        halfExtent.y += std::fabs(axis.y) * e[i];
        halfExtent.z += std::fabs(axis.z) * e[i];
    }
}

bool Visible::boxInsideVolume(const Aabb& local, const Planes& planes) const
{
    Vector4 c;
    Vector4 h;
    worldBox(local, c, h);
    return insideVolume(c, h, planes);
}

bool Visible::intersectsBox(const Aabb& local, const Ray& ray, Vector4& hitPoint) const
{
    Vector4 c;
    Vector4 h;
    worldBox(local, c, h);
    const Vector4& o = ray.origin;
    const Vector4& d = ray.direction;
    const Vector4 s = c - o;
    float tNear = -kHuge;
    float tFar = kHuge;
    for (int i = 0; i < 3; ++i) {
        float tLo = -kHuge;
        float tHi = kHuge;
        // A ray parallel to this pair of faces has no crossing to divide for. It misses unless its
        // origin lies strictly between them; otherwise the axis sets no limit.
        if (std::fabs(d[i]) <= kEpsilon) {
            if (std::fabs(s[i]) >= h[i]) {
                return false;
            }
        } else {
            const float t1 = (s[i] - h[i]) / d[i];
            const float t2 = (s[i] + h[i]) / d[i];
            // A negative direction component swaps the two crossings, hence the sorting. Origin 0,
            // direction 1, centre 5 and half extent 1 give 4 and 6.
            tLo = std::fmin(t1, t2);
            tHi = std::fmax(t1, t2);
        }
        tNear = std::fmax(tNear, tLo);
        tFar = std::fmin(tFar, tHi);
    }
    // The ray is inside the box only where the three intervals overlap; a negative tFar puts the
    // whole box behind the origin.
    if (tFar < tNear || tFar < 0.0f) {
        return false;
    }
    hitPoint = o + d * tNear;
    return true;
}

void Visible::extendByBox(const Aabb& local, Aabb& box) const
{
    Vector4 c;
    Vector4 h;
    worldBox(local, c, h);
    box.min = anim::minimum4(box.min, c - h);
    box.max = anim::maximum4(box.max, c + h);
}

bool BasicAabbVisible::intersectsVolume(const Planes& planes) const { return boxInsideVolume(m_bounds, planes); }

bool BasicAabbVisible::intersectsRay(const Ray& ray, Vector4& hitPoint) const
{
    return intersectsBox(m_bounds, ray, hitPoint);
}

void BasicAabbVisible::extendAabb(Aabb& box) const { extendByBox(m_bounds, box); }

void BasicAabbVisible::setAabb(const Aabb& box)
{
    m_bounds = box;
    if (owner() != nullptr) {
        owner()->update(this);
    }
}

BasicMeshVisible::~BasicMeshVisible() = default;

bool BasicMeshVisible::intersectsVolume(const Planes& planes) const
{
    return m_meshData && boxInsideVolume(m_meshData->bounds(), planes);
}

bool BasicMeshVisible::intersectsRay(const Ray& ray, Vector4& hitPoint) const
{
    if (!m_meshData) {
        return false;
    }
    const MeshData& data = *m_meshData;
    Vector4 boxHit;
    // The box test spares the transform of every vertex for rays that miss; its hit point is
    // discarded.
    if (!intersectsBox(data.bounds(), ray, boxHit)) {
        return false;
    }
    const std::uint32_t vertexCount = data.vertexCount();
    if (vertexCount == 0) {
        return false;
    }
    const anim::Transform& t = transformOf(transform());
    const std::vector<float>& positions = data.positions();
    const std::size_t step = data.stride() / 4;
    std::vector<Vector4>& world = scratchVertices();
    // Clearing keeps the capacity, so later meshes on this thread seldom allocate.
    world.clear();
    world.reserve(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const float* p = positions.data() + v * step;
        Vector4 q = t.rotateVector({p[0], p[1], p[2], 1.0f}) + t.translation();
        q.w = 0.0f;
        world.push_back(q);
    }

    const Vector4& o = ray.origin;
    const Vector4& d = ray.direction;
    const std::vector<std::uint16_t>& indices = data.indices();
    // One or two indices left over at the end form no triangle and are ignored: 7 indices give 2
    // triangles.
    for (std::size_t i = 0; i + 3 <= indices.size(); i += 3) {
        // setIndices and setPositions check nothing against each other, so the indices are checked
        // before world is read.
        if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount || indices[i + 2] >= vertexCount) {
            continue;
        }
        const Vector4& a = world[indices[i]];
        const Vector4 e1 = world[indices[i + 1]] - a;
        const Vector4 e2 = world[indices[i + 2]] - a;
        // Möller–Trumbore test with the division put off: u, v and tp are all still multiplied by
        // det. For det 2, u 0.5, v 1 and tp 4, u + v is 1.5, within det, and the hit lies at 4 / 2
        // = 2 along the direction.
        const Vector4 pv = anim::cross3(d, e2);
        const float det = anim::dot3(e1, pv);
        if (det < kEpsilon && det > -kEpsilon) {
            continue; // parallel to the ray
        }
        const Vector4 s = o - a;
        const float u = anim::dot3(s, pv);
        const Vector4 q = anim::cross3(s, e1);
        const float v = anim::dot3(d, q);
        const float tp = anim::dot3(e2, q);
        // A negative det, from a triangle facing the other way, flips the sign of all three
        // values, so every comparison is mirrored.
        if (det >= kEpsilon) {
            if (u < 0.0f || u > det || v < 0.0f || u + v > det || tp < 0.0f) {
                continue;
            }
        } else if (u > 0.0f || u < det || v > 0.0f || u + v < det || tp > 0.0f) {
            continue;
        }
        hitPoint = o + d * (tp / det);
        world.clear();
        return true;
    }
    world.clear();
    return false;
}

void BasicMeshVisible::extendAabb(Aabb& box) const
{
    if (m_meshData) {
        extendByBox(m_meshData->bounds(), box);
    }
}

// setMeshData leaves the owner uninformed, so a caller that swaps the data uses this to have the
// new bounds taken into account.
void BasicMeshVisible::invalidate()
{
    if (owner() != nullptr) {
        owner()->update(this);
    }
}

void BasicMeshVisible::setMeshData(MeshData* data) { m_meshData = data; }

} // namespace Visibility
