/*
 * Supplies what the culling structures share: creators for the two entry kinds, the owner link and
 * the steps of a ray query. A query makes one ray, tests entries against it, appending a record
 * per hit, and sorts the records at the end if asked.
 */
#include "render/Visibility/Base.h"

#include "render/Visibility/Visible.h"

#include <algorithm>
#include <cmath>

namespace Visibility {

namespace {

Core::ReferencedObject* createAabbVisible(Base*, Core::ReferencedObject*) { return new BasicAabbVisible(); }

Core::ReferencedObject* createMeshVisible(Base*, Core::ReferencedObject*) { return new BasicMeshVisible(); }

} // namespace

Base::Base()
{
    registerCreator(AabbVisible::kTypeName, &createAabbVisible);
    registerCreator(MeshVisible::kTypeName, &createMeshVisible);
}

void Base::setOwner(Visible* entry, Base* structure)
{
    if (entry != nullptr) {
        // A structure that goes before its entries has to clear this link, as the grid's
        // destructor does.
        entry->m_owner = structure;
    }
}

Ray Base::makeRay(const Vector4& from, const Vector4& to)
{
    const Vector4 difference = to - from;
    const float squared = anim::dot3(difference, difference);
    Vector4 direction;
    // Equal points have no direction, and scaling would divide by zero.
    if (squared != 0.0f) {
        const float scale = 1.0f / std::sqrt(squared);
        direction = {difference.x * scale, difference.y * scale, difference.z * scale, 0.0f};
    }
    return {from, direction};
}

bool Base::testEntry(const Visible& entry, const Ray& ray, const Vector4& from, Hits& hits)
{
    Vector4 point;
    if (!entry.intersectsRay(ray, point)) {
        return false;
    }
    hits.push_back({anim::length3(point - from), point, entry.userData()});
    return true;
}

void Base::sortHits(Hits& hits)
{
    if (hits.size() > 1) {
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
    }
}

} // namespace Visibility
