/*
 * Hands out shared sound events by path: find returns the cached one while usable, otherwise drops
 * it and asks the event system again.
 */
#include "sound/EventManager.h"

#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventSystem.h"

namespace Sound {

EventManager::~EventManager() { clear(); }

Core::RefPtr<Event> EventManager::find(const char* path)
{
    if (path == nullptr) {
        return {};
    }
    // The map hashes the pointer, not the text, so equal text at another address misses.
    const auto it = m_events.find(path);
    if (it != m_events.end()) {
        if (it->second->isUsable()) {
            return it->second;
        }
        m_events.erase(it);
    }
    if (m_system == nullptr) {
        return {};
    }
    Core::RefPtr<Event> event = m_system->getEvent(path);
    if (event) {
        m_events.emplace(path, event);
    }
    return event;
}

void EventManager::clear()
{
    for (auto& [path, event] : m_events) {
        event->stop();
    }
    m_events.clear();
}

} // namespace Sound
