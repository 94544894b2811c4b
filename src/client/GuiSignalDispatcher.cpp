/*
 * Fans each client signal out to a list of counted queue references. Subscribing adds a queue at
 * the end, and sending walks the list in that order.
 */
#include "client/GuiSignalDispatcher.h"

#include "client/GuiSignal.h"
#include "core/Messaging/MessageQueue.h"

#include <algorithm>

namespace Client {

GuiSignalDispatcher::GuiSignalDispatcher() = default;
GuiSignalDispatcher::~GuiSignalDispatcher() = default;

void GuiSignalDispatcher::subscribe(Core::MessageQueue& queue)
{
    // Compares by address, so the same queue is not entered twice.
    if (std::ranges::find(m_queues, &queue, &Core::RefPtr<Core::MessageQueue>::get) == m_queues.end()) {
        m_queues.emplace_back(&queue);
    }
}

void GuiSignalDispatcher::unsubscribe(const Core::MessageQueue& queue)
{
    std::erase_if(m_queues, [&](const Core::RefPtr<Core::MessageQueue>& subscribed) {
        return subscribed.get() == &queue;
    });
}

void GuiSignalDispatcher::send(GuiSignalId signal, std::int32_t a, std::int32_t b, std::int32_t c) const
{
    if (m_queues.empty()) {
        return;
    }
    // One message object is built per signal and posted to each queue, not one per queue.
    const auto message = Core::makeRef<GuiSignal>(signal, a, b, c);
    for (const Core::RefPtr<Core::MessageQueue>& queue : m_queues) {
        queue->post(*message);
    }
}

} // namespace Client
