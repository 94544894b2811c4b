/*
 * Keeps a list of entries, each tying an object to a node of the owner's mesh with an offset, and
 * moves those objects whenever the owner's render transforms change. Names are looked up only at
 * attach time, so bindRenderable must succeed before attachObject for a name to match a node. From
 * then on onMessage runs nodeFrame for each entry and combines the result with the owner's
 * transform. The entries hold references to their objects, while removal also takes the object out
 * of the container.
 */
#include "components/Attachments.h"

#include "components/Container.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"

#include <cstring>

namespace Components {

AttachmentsInterface::AttachmentsInterface(Container* container, const char* className)
    : Component(kInterfaceName, className), m_container(container)
{
}

AttachmentsInterface::~AttachmentsInterface() = default;

BaseAttachment::BaseAttachment(Container* container) : AttachmentsInterface(container, kClassName) {}

BaseAttachment::~BaseAttachment()
{
    // The entry's reference keeps the pointer valid while the container searches for it. An object
    // the container does not hold is simply not found there.
    for (Entry& entry : m_entries) {
        if (container() != nullptr && entry.object) {
            container()->destroy(entry.object.get());
        }
    }
    m_entries.clear();
    m_renderable.reset();
}

void BaseAttachment::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    // Reads the owner without a check, so it may only run once attach has set one.
    ids.push_back(MsgRenderableTransformsChanged::idFor(owner()->messageNumber()));
}

bool BaseAttachment::bindRenderable()
{
    Object* object = owner();
    Component* found =
        object != nullptr ? object->findInterface(internName(RenderableInterface::kInterfaceName)) : nullptr;
    auto* renderable = dynamic_cast<RenderableInterface*>(found);
    if (renderable == nullptr) {
        return false;
    }
    // Reached only on success: a failed call leaves an earlier binding in place.
    m_renderable = renderable;
    return true;
}

bool BaseAttachment::nodeFrame(const Entry& entry, anim::Transform& out) const
{
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one.
    if (!m_renderable || entry.node < 0 || static_cast<std::uint32_t>(entry.node) >= m_renderable->nodeCount()) {
        return false;
    }
    const anim::Transform node =
        anim::Transform::fromMatrix(m_renderable->nodeMatrix(static_cast<std::uint32_t>(entry.node)));
    // With row vectors the left factor applies first: the offset acts in the node's space, then
    // the node carries it into object space.
    out = entry.offset * node;
    return true;
}

// Takes the first node whose name matches exactly. The entry is stored even without a match, but
// then the object is not placed here and the node index keeps its default of 0.
void BaseAttachment::attachObject(Object* object, const char* nodeName, std::uint32_t key, std::uint32_t flags,
                                  const anim::Transform& offset)
{
    Entry entry;
    entry.key = key;
    entry.object = object;
    entry.flags = flags;
    entry.offset = offset;
    bool found = false;
    if (m_renderable && nodeName != nullptr) {
        const std::uint32_t count = m_renderable->nodeCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            const char* name = m_renderable->nodeName(i);
            if (name != nullptr && std::strcmp(name, nodeName) == 0) {
                entry.node = static_cast<std::int32_t>(i);
                found = true;
                break;
            }
        }
    }
    m_entries.push_back(std::move(entry));
    const Entry& stored = m_entries.back();
    anim::Transform local;
    // The first placement always follows the owner's rotation.
    if (found && object != nullptr && owner() != nullptr && nodeFrame(stored, local)) {
        object->setTransform(local * owner()->transform());
    }
}

Object* BaseAttachment::createAttached(const char* nodeName, std::uint32_t key, std::uint32_t flags,
                                       const anim::Transform& offset)
{
    if (container() == nullptr) {
        return nullptr;
    }
    // The container treats an id it already holds as a fatal report, so nextObjectId must yield an
    // unused one.
    Object* object = container()->create(nextObjectId());
    attachObject(object, nodeName, key, flags, offset);
    return object;
}

void BaseAttachment::removeAt(std::size_t index)
{
    // The reference is taken out first, so the object outlives its entry and the list is already
    // consistent when the container lets go of it. Removing index 0 of A, B, C leaves C, B, so
    // callers can't rely on the order of entries. The index test avoids moving the last entry onto
    // itself.
    Core::RefPtr<Object> object = std::move(m_entries[index].object);
    if (index + 1 != m_entries.size()) {
        m_entries[index] = std::move(m_entries.back());
    }
    m_entries.pop_back();
    if (object && container() != nullptr) {
        container()->destroyById(object->id());
    }
}

void BaseAttachment::detachByKey(std::uint32_t key)
{
    for (std::size_t i = 0; i < m_entries.size();) {
        // Entries without an object are passed over and stay in the list. Each pass either
        // shortens the list or advances i, so the loop ends.
        if (m_entries[i].key == key && m_entries[i].object) {
            removeAt(i); // the moved entry is examined next
            continue;
        }
        ++i;
    }
}

void BaseAttachment::detachObject(Object* object)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].object.get() == object) {
            removeAt(i);
            return;
        }
    }
}

std::uint32_t BaseAttachment::attachmentCount() const { return static_cast<std::uint32_t>(m_entries.size()); }

bool BaseAttachment::offsetByKey(std::uint32_t key, anim::Transform& out) const
{
    for (const Entry& entry : m_entries) {
        if (entry.key == key) {
            out = entry.offset;
            return true;
        }
    }
    return false;
}

bool BaseAttachment::offsetByObject(const Object* object, anim::Transform& out) const
{
    for (const Entry& entry : m_entries) {
        if (entry.object.get() == object) {
            out = entry.offset;
            return true;
        }
    }
    return false;
}

void BaseAttachment::setOffsetByKey(std::uint32_t key, const anim::Transform& offset)
{
    for (Entry& entry : m_entries) {
        if (entry.key == key) {
            entry.offset = offset;
        }
    }
}

void BaseAttachment::setOffsetByObject(const Object* object, const anim::Transform& offset)
{
    for (Entry& entry : m_entries) {
        if (entry.object.get() == object) {
            entry.offset = offset;
        }
    }
}

std::uint32_t BaseAttachment::nextObjectId()
{
    const std::uint32_t number = owner() != nullptr ? owner()->messageNumber() : 0;
    // For owner number 3 the first call gives 3 × 65536 + 0 + 1 = 196609 (0x30001) and the second
    // 0x30002. The low 16 bits hold the running number, so an owner's range has room for 65535
    // ids.
    return number * 65536u + m_nextId++ + 1u;
}

void BaseAttachment::onMessage(const Core::Message& message)
{
    // The second-lowest byte of the id carries the message kind.
    const auto kind = static_cast<std::uint8_t>(message.id() >> 8);
    if (kind != static_cast<std::uint8_t>(ComponentMessageKind::RenderableTransformsChanged) || owner() == nullptr) {
        return;
    }
    const anim::Transform& base = owner()->transform();
    for (const Entry& entry : m_entries) {
        anim::Transform local;
        // An entry without an object or a valid node is skipped, and its object stays where it
        // was.
        if (!entry.object || !nodeFrame(entry, local)) {
            continue;
        }
        if ((entry.flags & kIgnoreOwnerRotation) != 0) {
            anim::Transform world = local;
            // Only the owner's translation is used, so its rotation and scale have no effect. With
            // the owner at (10, 0, 0) turned 90° about z and a local position of (1, 0, 0), the
            // object lands at (11, 0, 0), where the full product would give (10, 1, 0).
            world.setTranslation(base.translation() + local.translation());
            entry.object->setTransform(world);
        } else {
            entry.object->setTransform(local * base);
        }
    }
}

} // namespace Components
