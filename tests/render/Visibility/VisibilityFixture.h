#pragma once
// Entries made through a culling structure's factory, with transforms and boxes of the tests.
#include "core/RefPtr.h"
#include "platform/animation/Transform.h"
#include "render/Visibility/Base.h"
#include "render/Visibility/MeshData.h"
#include "render/Visibility/State.h"
#include "render/Visibility/Visible.h"

#include <memory>
#include <utility>
#include <vector>

namespace VisibilityTest {

using Visibility::Aabb;
using Visibility::Vector4;

// A scene object the entries stand for: a counted object whose address is the user data.
class Thing : public Core::ReferencedObject {};

template <class T>
Core::RefPtr<T> make(Visibility::Base& structure)
{
    return Core::RefPtr<T>::adopt(static_cast<T*>(structure.create(T::kTypeName, nullptr).release()));
}

inline anim::Transform movedTo(float x, float y, float z)
{
    anim::Transform t;
    t.setTranslation({x, y, z, 0});
    return t;
}

inline Aabb box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return {{x0, y0, z0, 0}, {x1, y1, z1, 0}};
}

// A box entry at the transform with its user data; the transform must outlive the entry.
inline Core::RefPtr<Visibility::AabbVisible> boxEntry(Visibility::Base& structure, const Aabb& bounds,
                                                      const anim::Transform* transform, Thing* user)
{
    auto entry = make<Visibility::AabbVisible>(structure);
    entry->setUserData(user);
    entry->setTransform(transform);
    entry->setAabb(bounds);
    return entry;
}

// Triangles from vertex positions (three floats each, stride 12) and indices; bounds the
// vertices' box unless given.
inline Core::RefPtr<Visibility::MeshData> meshData(std::vector<float> positions, std::vector<std::uint16_t> indices,
                                                   const Aabb* bounds = nullptr)
{
    auto data = Core::makeRef<Visibility::MeshData>();
    Aabb box = Aabb::empty();
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
        const Vector4 p{positions[i], positions[i + 1], positions[i + 2], 0};
        box.min = anim::minimum4(box.min, p);
        box.max = anim::maximum4(box.max, p);
    }
    data->setPositions(std::move(positions), 12);
    data->setIndices(std::move(indices));
    data->setBounds(bounds != nullptr ? *bounds : box);
    return data;
}

} // namespace VisibilityTest
