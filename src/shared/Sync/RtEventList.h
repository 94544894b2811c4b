#pragma once
#include "core/RefPtr.h"
#include "shared/Sync/RtEvent.h"

#include <utility>
#include <vector>

namespace Shared {

// The real-time events of one owner, ordered by due time; events due at the same time keep the
// order in which they were inserted. One owner thread.
template <class Owner>
class RtEventList {
public:
    using Event = RtEvent<Owner>;

    explicit RtEventList(Owner& owner) : m_owner(owner) {}
    RtEventList(const RtEventList&) = delete;
    RtEventList& operator=(const RtEventList&) = delete;
    // Unlinks one event at a time: a long chain is not released recursively.
    ~RtEventList() { clear(); }

    // Lets every event go.
    void clear()
    {
        Core::RefPtr<Event> event = std::move(m_head);
        while (event) {
            event = std::move(event->m_next);
        }
    }

    // Behind every event due at or before the event's time.
    void insert(Core::RefPtr<Event> event)
    {
        if (!event) {
            return;
        }
        if (!m_head) {
            event->m_next = nullptr;
            m_head = std::move(event);
            return;
        }
        Event* current = m_head.get();
        while (current->m_next && !(current->m_next->m_dueTime > event->m_dueTime)) {
            current = current->m_next.get();
        }
        if (current == m_head.get() && current->m_dueTime > event->m_dueTime) {
            event->m_next = std::move(m_head);
            m_head = std::move(event);
            return;
        }
        event->m_next = std::move(current->m_next);
        current->m_next = std::move(event);
    }

    // Runs the events due at or before now in due order; each goes back in at the time it
    // returns, or is released when it returns 0 or less. One that asks to run again at or
    // before now waits for the next call, so that no event can hold the owner in one call.
    void runDue(float now)
    {
        m_now = now;
        std::vector<Core::RefPtr<Event>> later;
        while (m_head && !(m_head->m_dueTime > now)) {
            Core::RefPtr<Event> event = std::move(m_head);
            m_head = std::move(event->m_next);
            const float due = event->run(m_owner, now);
            if (due > 0.0f) {
                event->m_dueTime = due;
                if (due > now) {
                    insert(std::move(event));
                } else {
                    later.push_back(std::move(event));
                }
            }
        }
        for (Core::RefPtr<Event>& event : later) {
            insert(std::move(event));
        }
    }

    Event* head() const { return m_head.get(); }
    Owner& owner() const { return m_owner; }
    float now() const { return m_now; } // the time of the last run

private:
    Core::RefPtr<Event> m_head;
    Owner& m_owner;
    float m_now = 0.0f;
};

} // namespace Shared
