/*
 * Ties a component to its owner and to the message queue. Attaching stores the owner, asks the
 * derived class for its ids and connects each one to onMessage; the connections last as long as
 * their handles in m_connections.
 */
#include "components/Component.h"

#include "components/Object.h"
#include "core/Report.h"
#include "core/StringDatabase.h"

namespace Components {

const char* internName(const char* text)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    return strings != nullptr ? strings->intern(text) : text;
}

Component::Component(const char* interfaceName, const char* className)
    : m_interfaceName(internName(interfaceName)), m_className(className != nullptr ? internName(className) : nullptr)
{
}

Component::~Component() = default;

const char* const& Component::className() const
{
    // Returns a reference to a member, so it is valid only while the component lives.
    return m_className != nullptr ? m_className : m_interfaceName;
}

void Component::attach(Object* object, Core::MessageQueue* queue)
{
    m_owner = object;
    if (object == nullptr || queue == nullptr) {
        // Dropping the handles unsubscribes; the array keeps its storage.
        m_connections.clear();
        return;
    }
    std::vector<std::uint32_t> ids;
    getSubscriptions(ids);
    // Counts the existing connections too, because a repeated attach adds to them.
    m_connections.reserve(m_connections.size() + ids.size());
    for (const std::uint32_t id : ids) {
        m_connections.push_back(queue->connect(id, this, &Component::onMessage));
    }
}

void Component::update()
{
    CORE_ERROR(0, "Components::Component::update", "Calling this method is not supported!");
}

} // namespace Components
