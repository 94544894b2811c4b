#pragma once
#include "client/GuiSignals.h"
#include "core/RefPtr.h"

#include <cstdint>
#include <vector>

namespace Core {
class MessageQueue;
} // namespace Core

namespace Client {

// The client's way to the GUI: every GUI signal the client sends goes to the queues subscribed
// here (the GUI player's, once the GUI runs), as a GuiSignal message. Without a subscriber a
// signal goes nowhere. Main thread only.
class GuiSignalDispatcher {
public:
    GuiSignalDispatcher();
    ~GuiSignalDispatcher();
    GuiSignalDispatcher(const GuiSignalDispatcher&) = delete;
    GuiSignalDispatcher& operator=(const GuiSignalDispatcher&) = delete;

    // The dispatcher holds a reference to the queue until it is unsubscribed. A queue subscribed
    // twice still gets each signal once.
    void subscribe(Core::MessageQueue& queue);
    void unsubscribe(const Core::MessageQueue& queue);

    // Posts the signal to each subscribed queue, in the order they subscribed.
    void send(GuiSignalId signal, std::int32_t a, std::int32_t b, std::int32_t c) const;

private:
    std::vector<Core::RefPtr<Core::MessageQueue>> m_queues;
};

} // namespace Client
