/*
 * Packs the frame's queued requests into one byte stream and hands it to the sink.
 */
#include "client/Action/Send/SendActionQueue.h"

#include "client/ClientData.h"

namespace Client {

void SendActionQueue::send()
{
    if (empty()) {
        return;
    }
    std::vector<std::uint8_t> stream;
    Shared::Translation* translation = m_owner != nullptr ? m_owner->getTranslation() : nullptr;
    if (translation != nullptr) {
        serialize(*translation, stream);
    }
    // Also runs without a Translation: unwritten requests are dropped, not kept.
    clear();
    if (m_sink) {
        m_sink(std::move(stream));
    }
}

} // namespace Client
