#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"

namespace Client {

// The client simulation's frame, posted to the client's message queue once per frame while it
// runs: the frame's time in seconds. One message is kept and posted again every frame.
class MessageSimuTimeStep : public Core::Message {
public:
    static constexpr Core::MessageId kId{9, 37};

    MessageSimuTimeStep() : Core::Message(kId) {}

    float seconds() const { return m_seconds; }
    // Only while the message is not queued.
    void setSeconds(float seconds) { m_seconds = seconds; }

private:
    float m_seconds = 0.0f;
};

} // namespace Client
