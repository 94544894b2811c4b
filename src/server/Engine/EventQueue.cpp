/*
 * Keeps the events in a map keyed by due step and a running insertion number, so the front entry
 * is the next to run and equal steps keep their order of entry. Running or postponing an event
 * takes it out and enters it again under a fresh number, behind those already waiting at that
 * step.
 */
#include "server/Engine/EventQueue.h"

#include "core/Report.h"
#include "server/Engine/ServerData.h"

#include <unordered_map>
#include <vector>

namespace Server {

namespace {
constexpr std::uint32_t kServerReport = ServerData::kReportChannel;
}

void EventQueue::insert(std::unique_ptr<Event> event)
{
    if (event) {
        // Read before the move: insertAt's arguments may be evaluated in either order.
        const std::uint32_t due = event->dueStep();
        insertAt(due, std::move(event));
    }
}

void EventQueue::insertAt(std::uint32_t due, std::unique_ptr<Event> event)
{
    m_events.emplace(Key{due, m_inserted++}, std::move(event));
}

void EventQueue::runDue(std::uint32_t step)
{
    // How often each event has come due again within this pass.
    std::unordered_map<const Event*, int> reruns;
    while (!m_events.empty() && m_events.begin()->first.first <= step) {
        // The event's entry is taken out and put back under its new due step as it is.
        auto entry = m_events.extract(m_events.begin());
        // During execute the event is in no queue entry, so work that walks or clears the queue
        // does not meet it.
        Event& event = *entry.mapped();
        std::uint32_t next = event.execute(*m_server);
        if (next == 0) {
            // The entry destroys the event on leaving this round. A new event may get the same
            // address and must not inherit the count.
            reruns.erase(&event);
            continue;
        }
        if (next <= step && ++reruns[&event] >= kRunsPerPass) {
            CORE_REPORT(kServerReport, "Server::EventQueue::runDue",
                        "Event of kind %u due again at step %u for the %dth time in one pass: moved to step %u",
                        event.kind(), next, kRunsPerPass, step + 1);
            next = step + 1;
            event.setDueStep(next);
        }
        entry.key() = Key{next, m_inserted++};
        m_events.insert(std::move(entry));
    }
}

void EventQueue::postpone(std::uint32_t kind, std::uint32_t through, std::uint32_t period)
{
    if (period == 0) {
        return;
    }
    std::vector<std::unique_ptr<Event>> moved;
    for (auto it = m_events.begin(); it != m_events.end() && it->first.first <= through;) {
        if (it->second->kind() == kind) {
            moved.push_back(std::move(it->second));
            it = m_events.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& event : moved) {
        // With due 10, period 10 and through 25 this gives 10 + (15 / 10 + 1) * 10 = 30; through
        // 30 gives 40, as the result must lie after it.
        const std::uint32_t due = event->dueStep();
        const std::uint32_t next = due + ((through - due) / period + 1) * period;
        event->setDueStep(next);
        insertAt(next, std::move(event));
    }
}

void EventQueue::forEach(const std::function<void(const Event&)>& visit) const
{
    for (const auto& [key, event] : m_events) {
        visit(*event);
    }
}

} // namespace Server
