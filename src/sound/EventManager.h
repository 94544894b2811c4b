#pragma once
// The event cache: one instance per interned path, kept while it stays usable.
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <unordered_map>

namespace Sound {

class Event;
class EventSystem;

class EventManager : public Core::ReferencedObject {
public:
    explicit EventManager(EventSystem* system) : m_system(system) {}
    ~EventManager() override;

    // The cached instance of the interned path, fetched anew when missing or unusable; none for
    // a path the project does not hold (misses are not cached).
    Core::RefPtr<Event> find(const char* path);
    // Stops and releases every cached event.
    void clear();
    std::size_t size() const { return m_events.size(); }

private:
    std::unordered_map<const char*, Core::RefPtr<Event>> m_events;
    EventSystem* m_system; // not counted
};

} // namespace Sound
