#pragma once
// The server's time-ordered queue of events: sorted by due step, events with equal due steps in
// the order they were inserted. The queue owns its events and hands its server to each execute.
#include "server/Engine/Event.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace Server {

class EventQueue {
public:
    // An event that comes due again within the pass that ran it this many times is moved to the
    // next step: a zero period would otherwise keep the pass from ending.
    static constexpr int kRunsPerPass = 8;

    EventQueue() = default;
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    ServerData* server() const { return m_server; }
    void setServer(ServerData* server) { m_server = server; }

    // After every event already due at the same step or earlier.
    void insert(std::unique_ptr<Event> event);
    // Runs every event due at or before the step, earliest first; an event comes back at the
    // due step its execute returns, or is destroyed when that is 0. Events inserted meanwhile
    // run in the same pass when they are due. Needs a server.
    void runDue(std::uint32_t step);
    // Moves every event of the kind that is due at or before `through` on by whole periods to its
    // first due step after it, without running it; equal due steps keep their order.
    void postpone(std::uint32_t kind, std::uint32_t through, std::uint32_t period);
    // Destroys every event.
    void clear() { m_events.clear(); }

    bool empty() const { return m_events.empty(); }
    std::size_t size() const { return m_events.size(); }
    // The events in queue order.
    void forEach(const std::function<void(const Event&)>& visit) const;

private:
    using Key = std::pair<std::uint32_t, std::uint64_t>; // due step, insertion number

    void insertAt(std::uint32_t due, std::unique_ptr<Event> event);

    std::map<Key, std::unique_ptr<Event>> m_events;
    std::uint64_t m_inserted = 0;
    ServerData* m_server = nullptr;
};

} // namespace Server
