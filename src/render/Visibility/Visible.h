#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Transform.h"
#include "render/Visibility/Geometry.h"
#include "render/Visibility/MeshData.h"

#include <cstdint>

namespace Visibility {

class Base;

// A culling entry: one object's transform and bounds, answering the volume and ray tests of the
// culling structures. Made through a structure's factory, registered with its add, moved with
// setTransform (or setAabb, invalidate); it leaves its structure when removed or destroyed.
class Visible : public Core::ReferencedObject {
public:
    ~Visible() override;

    // Not counted: the scene object the entry stands for.
    virtual Core::ReferencedObject* userData() const { return m_userData; }
    virtual void setUserData(Core::ReferencedObject* userData) { m_userData = userData; }
    // Not owned; read at every test. None reads as the identity.
    virtual const anim::Transform* transform() const { return m_transform; }
    // Stores the pointer, then lets the owner re-bin the entry.
    virtual void setTransform(const anim::Transform* transform);
    // A word for the registering code; the structures never read it.
    virtual std::uint32_t& tag() { return m_tag; }
    virtual const std::uint32_t& tag() const { return m_tag; }
    // Whether the world box lies inside all six planes; touching a plane counts as inside.
    virtual bool intersectsVolume(const Planes& planes) const = 0;
    // On true the hit point has been written.
    virtual bool intersectsRay(const Ray& ray, Vector4& hitPoint) const = 0;
    // Grows the box to enclose the entry's world box.
    virtual void extendAabb(Aabb& box) const = 0;
    // Whether its component has to follow its object's position messages.
    virtual bool tracksPosition() const = 0;
    virtual void invalidate() {}
    // A constant of the concrete class.
    virtual std::uint32_t kindCode() const = 0;

    // Not counted; null while unregistered.
    Base* owner() const { return m_owner; }

protected:
    Visible() = default;
    // The object-space box moved into the world: centre through the transform, half extent
    // along world axis j the sum over i of |R(i, j)|·e(i).
    void worldBox(const Aabb& local, Vector4& centre, Vector4& halfExtent) const;
    // The box ray test of the object-space box.
    bool intersectsBox(const Aabb& local, const Ray& ray, Vector4& hitPoint) const;
    bool boxInsideVolume(const Aabb& local, const Planes& planes) const;
    void extendByBox(const Aabb& local, Aabb& box) const;

private:
    friend class Base;

    Core::ReferencedObject* m_userData = nullptr;
    const anim::Transform* m_transform = nullptr;
    std::uint32_t m_tag = 0;
    Base* m_owner = nullptr;
};

// The box entries the structures make (type name "Visibility::AabbVisible").
class AabbVisible : public Visible {
public:
    static constexpr const char* kTypeName = "Visibility::AabbVisible";

    virtual Aabb& aabb() = 0;
    virtual const Aabb& aabb() const = 0;
    // Copies the box, then lets the owner re-bin the entry.
    virtual void setAabb(const Aabb& box) = 0;
};

// The triangle-mesh entries the structures make (type name "Visibility::MeshVisible").
class MeshVisible : public Visible {
public:
    static constexpr const char* kTypeName = "Visibility::MeshVisible";

    // Counted; tells the owner nothing.
    virtual void setMeshData(MeshData* data) = 0;
    virtual MeshData* meshData() const = 0;
};

// A box in object space. Its bounds are the empty box until setAabb.
class BasicAabbVisible : public AabbVisible {
public:
    static constexpr std::uint32_t kKindCode = 534599465;

    bool intersectsVolume(const Planes& planes) const override;
    bool intersectsRay(const Ray& ray, Vector4& hitPoint) const override;
    void extendAabb(Aabb& box) const override;
    bool tracksPosition() const override { return false; }
    std::uint32_t kindCode() const override { return kKindCode; }
    Aabb& aabb() override { return m_bounds; }
    const Aabb& aabb() const override { return m_bounds; }
    void setAabb(const Aabb& box) override;

private:
    Aabb m_bounds = Aabb::empty();
};

// A triangle mesh in object space, tested against its mesh data's bounds first. Without mesh
// data it is outside every volume and never hit.
class BasicMeshVisible : public MeshVisible {
public:
    static constexpr std::uint32_t kKindCode = 911683438;

    ~BasicMeshVisible() override;

    bool intersectsVolume(const Planes& planes) const override;
    // The first triangle in index order that the ray passes, front or back, not the nearest.
    bool intersectsRay(const Ray& ray, Vector4& hitPoint) const override;
    void extendAabb(Aabb& box) const override;
    bool tracksPosition() const override { return true; }
    // Lets the owner re-bin the entry.
    void invalidate() override;
    std::uint32_t kindCode() const override { return kKindCode; }
    void setMeshData(MeshData* data) override;
    MeshData* meshData() const override { return m_meshData.get(); }

private:
    Core::RefPtr<MeshData> m_meshData;
};

} // namespace Visibility
