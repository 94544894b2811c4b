/*
 * Keeps an object's components in a packed table and links them to the object and its queue
 * through attach(): both pointers on joining, two nulls on leaving. Slots below m_interfaceCount
 * are in use, and the table holds a reference to each component. The message number is taken at
 * construction and returned at destruction, after the components have been detached.
 */
#include "components/Object.h"

#include "components/Component.h"
#include "components/Messages.h"
#include "core/Messaging/MessageCentral.h"
#include "core/Report.h"

#include <utility>

namespace Components {

namespace {

// The number comes from the pool of kObjectNumberKey, and the destructor must return it under the
// same key.
std::uint32_t takeMessageNumber()
{
    Core::MessageCentral* central = Core::MessageCentral::instance();
    if (central == nullptr) {
        CORE_ERROR(0, "Components::Object::Object", "no message central to number the object");
    }
    // Running out of the 16-bit numbers is the central's fatal report, never a wrapped number.
    return central->allocDynamicId(kObjectNumberKey);
}

} // namespace

Object::Object(Core::MessageQueue* queue, std::uint32_t id)
    : m_id(id), m_queue(queue), m_messageNumber(takeMessageNumber())
{
}

Object::~Object()
{
    removeAllInterfaces();
    if (Core::MessageCentral* central = Core::MessageCentral::instance()) {
        central->releaseDynamicId(kObjectNumberKey, m_messageNumber);
    }
}

void Object::setTransform(const anim::Transform& transform)
{
    // Stored before the post, because the message is built from the object's number alone and does
    // not receive the transform. Without a queue the change is silent.
    m_transform = transform;
    if (m_queue) {
        auto message = Core::makeRef<MsgPositionSet>(m_messageNumber);
        m_queue->post(*message);
    }
}

Component* Object::findInterface(const char* interfaceName) const
{
    for (std::uint32_t i = 0; i < m_interfaceCount; ++i) {
        // Compares addresses, not text, so the caller must pass the interned pointer; an equal
        // string stored elsewhere finds nothing.
        if (m_interfaces[i].name == interfaceName) {
            return m_interfaces[i].component.get();
        }
    }
    return nullptr;
}

void Object::addInterface(Component* component)
{
    if (component == nullptr) {
        return;
    }
    // Holds the component for the whole call, whichever way it ends.
    Core::RefPtr<Component> held(component);
    const char* name = component->interfaceName();
    for (std::uint32_t i = 0; i < m_interfaceCount; ++i) {
        Entry& entry = m_interfaces[i];
        if (entry.name == name) {
            // Adding the stored component again skips the detach and merely attaches it once more;
            // a different one is detached before its reference is dropped.
            if (entry.component.get() != component) {
                entry.component->attach(nullptr, nullptr);
            }
            entry.component = std::move(held);
            component->attach(this, m_queue.get());
            return;
        }
    }
    if (m_interfaceCount == kMaxInterfaces) {
        CORE_REPORT(201508, "Components::Object::addInterface",
                    "object %08x holds %u interfaces already: '%s' is not added\n", m_id, kMaxInterfaces, name);
        return;
    }
    // The entry is complete before attach() runs, so a component that looks itself up on the
    // object from there is found.
    m_interfaces[m_interfaceCount] = Entry{std::move(held), name};
    ++m_interfaceCount;
    component->attach(this, m_queue.get());
}

bool Object::removeInterface(const char* interfaceName)
{
    for (std::uint32_t i = 0; i < m_interfaceCount; ++i) {
        if (m_interfaces[i].name == interfaceName) {
            // The local reference keeps the component alive through its own detach, even if the
            // table was its last owner.
            Core::RefPtr<Component> removed = std::move(m_interfaces[i].component);
            removed->attach(nullptr, nullptr);
            --m_interfaceCount;
            // Fills the gap, so table order is not kept. Removing index 0 of 3 leaves a count of
            // 2, moves entry 2 to slot 0 and clears slot 2; removing the last entry needs no move.
            if (i != m_interfaceCount) {
                m_interfaces[i] = std::move(m_interfaces[m_interfaceCount]);
            }
            m_interfaces[m_interfaceCount] = Entry{};
            return true;
        }
    }
    return false;
}

void Object::removeAllInterfaces()
{
    for (std::uint32_t i = 0; i < m_interfaceCount; ++i) {
        Core::RefPtr<Component> removed = std::move(m_interfaces[i].component);
        // Emptied before the detach, so a lookup made from within attach() no longer matches this
        // slot.
        m_interfaces[i].name = nullptr;
        removed->attach(nullptr, nullptr);
    }
    m_interfaceCount = 0;
}

} // namespace Components
