/*
 * Keeps one blocked flag for each kind of user message and, for a timed block, queues an event in
 * the client's real-time list that is due when the block should end. That event needs a client,
 * given by connect or setClient. The other calls are only written to the log.
 */
#include "client/Interim/UiProxyMessages.h"

#include "client/Action/Receive/RtEventUserMessageBlock.h"
#include "client/ClientContext.h"
#include "client/Interim/CallLog.h"
#include "shared/Sync/RtEventList.h"

#include <sstream>
#include <string>

namespace Client {

void UiProxyMessages::setMessageBlock(std::uint32_t kind, float seconds)
{
    std::ostringstream line;
    line << "UiProxyMessages::setMessageBlock(" << kind << ", " << seconds << ")";
    Interim::logCall(line.str());
    // The flags cover kinds 0 to 50, so 51 would index past the array. Such a call has already
    // been logged.
    if (kind > kLastKind) {
        return;
    }
    if (seconds <= 0.0f) {
        m_blocked[kind] = false;
        return;
    }
    // A block is not extended: 3 seconds followed by 10 keeps the first end and queues no second
    // event.
    if (m_blocked[kind]) {
        return;
    }
    m_blocked[kind] = true;
    RtEventList* events = m_client != nullptr ? m_client->getRtEvents() : nullptr;
    if (events != nullptr) {
        // The event is due at the list's own time plus the duration: at 100, a block of 3 seconds
        // gives 103. Adopting hands the new object's first reference to the pointer.
        events->insert(
            Core::RefPtr<RtEventList::Event>::adopt(new RtEventUserMessageBlock(kind, events->now() + seconds)));
    }
}

// Stands for the message window and its sound; the text is not logged.
void UiProxyMessages::playSignal(std::uint32_t kind, std::uint32_t value, std::int32_t a, std::int32_t b,
                                 std::u16string_view)
{
    Interim::logCall("UiProxyMessages::playSignal(" + std::to_string(kind) + ", " + std::to_string(value) + ", " +
                     std::to_string(a) + ", " + std::to_string(b) + ")");
}

// Stands for the notice list and its signal to the GUI.
void UiProxyMessages::addNotice(std::int32_t a, std::int32_t b, std::int32_t c)
{
    Interim::logCall("UiProxyMessages::addNotice(" + std::to_string(a) + ", " + std::to_string(b) + ", " +
                     std::to_string(c) + ")");
}

// Stands for the user messages' handling of the value.
void UiProxyMessages::takeValue(std::uint32_t value)
{
    Interim::logCall("UiProxyMessages::takeValue(" + std::to_string(value) + ")");
}

void UiProxyMessages::connect(ClientContext* client)
{
    Interim::logCall("UiProxyMessages::connect");
    m_client = client;
}

} // namespace Client
