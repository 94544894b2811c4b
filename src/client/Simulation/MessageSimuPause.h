#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"

#include <cstdint>

namespace Client {

// The client simulation stopped or resumed at the server's word, posted to the client's message
// queue so that views, sound and screens follow it in the same frame's dispatch.
class MessageSimuPause : public Core::Message {
public:
    static constexpr Core::MessageId kId{9, 38};

    explicit MessageSimuPause(bool paused) : Core::Message(kId), m_paused(paused ? 1 : 0) {}

    bool paused() const { return m_paused != 0; }

private:
    std::uint8_t m_paused;
};

} // namespace Client
