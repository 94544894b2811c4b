/*
 * Owns objects by id and the queue their components listen on. Each update posts a timer message
 * and then empties the queue, so messages posted earlier are handled first.
 */
#include "components/Container.h"

#include "components/Messages.h"
#include "components/Object.h"
#include "core/Report.h"

namespace Components {

Container::Container() : m_queue(Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue(nullptr, false))) {}

Container::~Container()
{
    // The objects go before the queue, because each was built with a plain pointer to it.
    m_objects.clear();
    m_queue.reset();
}

Object* Container::create(std::uint32_t id)
{
    if (m_objects.contains(id)) {
        CORE_ERROR(kErrorCode, "Components::Container::create", "Re-registering id %08x!", id);
    }
    auto object = Core::RefPtr<Object>::adopt(new Object(m_queue.get(), id));
    Object* plain = object.get();
    m_objects.emplace(id, std::move(object));
    return plain;
}

bool Container::destroyById(std::uint32_t id)
{
    const auto found = m_objects.find(id);
    if (found == m_objects.end()) {
        return false;
    }
    // Out of the map first: the object's last reference may run code that looks the id up.
    Core::RefPtr<Object> held = std::move(found->second);
    m_objects.erase(found);
    return true;
}

bool Container::destroy(Object* object)
{
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        if (it->second.get() == object) {
            // Held past the erase, so the map is already consistent if this was the last
            // reference.
            Core::RefPtr<Object> held = std::move(it->second);
            m_objects.erase(it);
            return true;
        }
    }
    return false;
}

void Container::clear()
{
    // The objects are released from a local map, so code run by their destruction finds the
    // container already empty.
    std::unordered_map<std::uint32_t, Core::RefPtr<Object>> held;
    held.swap(m_objects);
    held.clear();
}

Object* Container::find(std::uint32_t id) const
{
    const auto found = m_objects.find(id);
    return found != m_objects.end() ? found->second.get() : nullptr;
}

void Container::post(const Core::Message& message)
{
    m_queue->post(message);
}

void Container::update(float time)
{
    // A first update at time 5 gives a step of 0, and one at 5.5 then gives 0.5.
    if (!m_hasLastTime) {
        m_lastTime = time;
        m_hasLastTime = true;
    }
    auto timer = Core::makeRef<MsgTimer>(time, time - m_lastTime);
    m_queue->post(*timer);
    m_queue->dispatchAll();
    m_lastTime = time;
}

} // namespace Components
