#pragma once
#include "core/Messaging/Delegate.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <vector>

namespace Components {

class Object;

// A piece of a scene object's behaviour, stored on its object under the interned name of the
// interface it implements. Components never call each other's update: they subscribe to message
// ids on the container's queue and react in onMessage.
class Component : public Core::ReferencedObject {
public:
    ~Component() override;

    // The interned interface name (compared by pointer).
    virtual const char* const& interfaceName() const { return m_interfaceName; }
    // The interned class name; a component that declares none answers its interface name.
    virtual const char* const& className() const;
    virtual void onMessage(const Core::Message& message) = 0;
    // Appends the ids the component wants; called by attach after the owner is set.
    virtual void getSubscriptions(std::vector<std::uint32_t>& ids) = 0;
    // With an object: becomes its component and subscribes its ids on the queue (attaching twice
    // subscribes twice). With null: drops every subscription.
    virtual void attach(Object* object, Core::MessageQueue* queue);
    virtual Object* owner() const { return m_owner; }
    // Not supported by any component: a fatal report.
    [[noreturn]] virtual void update();

    std::size_t connectionCount() const { return m_connections.size(); }

protected:
    // Both names are interned here; a null class name means "answer the interface name".
    Component(const char* interfaceName, const char* className = nullptr);

private:
    const char* m_interfaceName;
    Object* m_owner = nullptr;
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
    const char* m_className;
};

// Interns a text in the string database (the text itself when there is none).
const char* internName(const char* text);

} // namespace Components
