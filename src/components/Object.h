#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Transform.h"

#include <array>
#include <cstdint>

namespace Components {

class Component;

// A scene object: an id, a transform and a table of up to 16 components stored under their
// interned interface names. It takes a message number of its own, which addresses messages to it
// on the container's queue.
class Object : public Core::ReferencedObject {
public:
    static constexpr std::uint32_t kMaxInterfaces = 16;

    Object(Core::MessageQueue* queue, std::uint32_t id);
    ~Object() override;

    std::uint32_t id() const { return m_id; }
    std::uint32_t messageNumber() const { return m_messageNumber; }
    Core::MessageQueue* queue() const { return m_queue.get(); }

    const anim::Transform& transform() const { return m_transform; }
    // Copies the transform and posts a position message addressed to the object.
    void setTransform(const anim::Transform& transform);

    // The component stored under the interned name, or null.
    Component* findInterface(const char* interfaceName) const;
    // Stores the component under its interface name, replacing (and detaching) one of the same
    // name. A full table refuses it with a report; it stays detached.
    void addInterface(Component* component);
    // Detaches the named component and moves the last entry into its place; false when absent.
    bool removeInterface(const char* interfaceName);
    // Detaches and releases every component in table order.
    void removeAllInterfaces();

    std::uint32_t interfaceCount() const { return m_interfaceCount; }
    Component* interfaceAt(std::uint32_t index) const { return m_interfaces[index].component.get(); }

private:
    struct Entry {
        Core::RefPtr<Component> component;
        const char* name = nullptr;
    };

    std::uint32_t m_id;
    anim::Transform m_transform;
    Core::RefPtr<Core::MessageQueue> m_queue;
    std::uint32_t m_messageNumber;
    std::uint32_t m_interfaceCount = 0;
    std::array<Entry, kMaxInterfaces> m_interfaces;
};

} // namespace Components
