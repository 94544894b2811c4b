/*
 * Ties a scene object to its entry in a culling structure: construction creates the entry, attach
 * points it at the object's transform, and a position message invalidates it. The entry is given
 * the address of a transform, so it is switched to a shared identity whenever there is no object.
 * The mesh kind takes its bounds from its mesh data, while the box kind keeps them in the entry
 * itself.
 */
#include "components/VisibleComponents.h"

#include "components/Messages.h"
#include "components/Object.h"
#include "core/Report.h"

namespace Components {

namespace {

// Detached entries read this transform.
const anim::Transform& sharedIdentity()
{
    // Static, so the address handed to detached entries stays valid whichever components come and
    // go.
    static const anim::Transform identity;
    return identity;
}

template <class Entry>
Core::RefPtr<Visibility::Visible> makeEntry(Visibility::Base* structure)
{
    if (structure == nullptr) {
        CORE_ERROR(0, "Components::VisibleInterface::VisibleInterface", "no culling structure for '%s'",
                   Entry::kTypeName);
    }
    Core::RefPtr<Entry> entry = structure->create<Entry>(nullptr);
    if (!entry) {
        CORE_ERROR(0, "Components::VisibleInterface::VisibleInterface", "the culling structure makes no '%s'",
                   Entry::kTypeName);
    }
    // The returned reference is built before the local one is released, so the entry is held
    // throughout the conversion to the base type.
    return Core::RefPtr<Visibility::Visible>(entry.get());
}

} // namespace

VisibleInterface::VisibleInterface(const char* className, Core::RefPtr<Visibility::Visible> entry)
    : Component("VisibleInterface", className), m_visible(std::move(entry))
{
    m_visible->setUserData(nullptr);
    m_visible->setTransform(&sharedIdentity());
}

VisibleInterface::~VisibleInterface() = default;

void VisibleInterface::attach(Object* object, Core::MessageQueue* queue)
{
    Component::attach(object, queue);
    if (object != nullptr) {
        m_visible->setUserData(object);
        // This is the address of the object's own transform, so a component that outlives its
        // object must first be detached with a null object.
        m_visible->setTransform(&object->transform());
    } else {
        m_visible->setTransform(&sharedIdentity());
        m_visible->setUserData(nullptr);
    }
}

void VisibleInterface::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    // Only an entry that tracks its position needs the messages. In that case owner() is
    // dereferenced, so the component has to be attached before its subscriptions are asked for.
    if (m_visible->tracksPosition()) {
        ids.push_back(componentMessageId(ComponentMessageKind::PositionSet, owner()->messageNumber()));
    }
}

void VisibleInterface::onMessage(const Core::Message& message)
{
    // Bits 8 to 15 of the id are compared as the kind: an id of 0x1234AB05 would give 0xAB. The
    // other bits are not looked at here.
    if (static_cast<std::uint8_t>(message.id() >> 8) == static_cast<std::uint8_t>(ComponentMessageKind::PositionSet)) {
        m_visible->invalidate();
    }
}

VisibleMeshComponent::VisibleMeshComponent(Visibility::Base* structure, Visibility::MeshData* meshData)
    : VisibleInterface("VisibleMeshComponent", makeEntry<Visibility::MeshVisible>(structure)), m_meshData(meshData)
{
    // The cast holds because makeEntry built this very type for the base constructor.
    static_cast<Visibility::MeshVisible*>(visible())->setMeshData(meshData);
}

VisibleMeshComponent::~VisibleMeshComponent() = default;

Visibility::Aabb VisibleMeshComponent::localBounds() const
{
    return m_meshData ? m_meshData->bounds() : Visibility::Aabb::empty();
}

void VisibleMeshComponent::drawDebug(Visibility::OutlineList& lines) const
{
    if (!m_meshData) {
        return;
    }
    const anim::Transform& transform = owner() != nullptr ? owner()->transform() : sharedIdentity();
    const std::vector<float>& positions = m_meshData->positions();
    // The stride is in bytes but the positions are indexed as floats: a stride of 12 gives 3
    // floats, so vertex 2 starts at float 6.
    const std::size_t floatsPerVertex = m_meshData->stride() / sizeof(float);
    const std::uint32_t vertexCount = m_meshData->vertexCount();
    const std::vector<std::uint16_t>& indices = m_meshData->indices();
    auto vertex = [&](std::uint16_t index) {
        const float* p = positions.data() + static_cast<std::size_t>(index) * floatsPerVertex;
        return transform.transformPoint({p[0], p[1], p[2], 1.0f});
    };
    // Takes whole triangles only: with 7 indices they start at 0 and 3, and the last index is left
    // over.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount || indices[i + 2] >= vertexCount) {
            continue; // the mesh data's reader refuses such indices; never read past the vertices
        }
        const Visibility::Vector4 a = vertex(indices[i]);
        const Visibility::Vector4 b = vertex(indices[i + 1]);
        const Visibility::Vector4 c = vertex(indices[i + 2]);
        Visibility::addOutlineLine(kDebugColour, lines, a, b);
        Visibility::addOutlineLine(kDebugColour, lines, b, c);
        Visibility::addOutlineLine(kDebugColour, lines, c, a);
    }
}

VisibleAabbComponent::VisibleAabbComponent(Visibility::Base* structure, const Visibility::Aabb& localBox)
    : VisibleInterface("VisibleAabbComponent", makeEntry<Visibility::AabbVisible>(structure))
{
    static_cast<Visibility::AabbVisible*>(visible())->setAabb(localBox);
}

VisibleAabbComponent::~VisibleAabbComponent() = default;

Visibility::Aabb VisibleAabbComponent::localBounds() const
{
    return static_cast<const Visibility::AabbVisible*>(visible())->aabb();
}

void VisibleAabbComponent::setLocalBounds(const Visibility::Aabb& box)
{
    static_cast<Visibility::AabbVisible*>(visible())->setAabb(box);
}

void VisibleAabbComponent::drawDebug(Visibility::OutlineList& lines) const
{
    // Starting from the empty box leaves just this entry's extent after extendAabb.
    Visibility::Aabb world = Visibility::Aabb::empty();
    visible()->extendAabb(world);
    Visibility::addOutlineBox(world, kDebugColour, lines);
}

} // namespace Components
