/*
 * Holds a counted reference to a sound event and, when run, posts a notice with the event's path
 * to the client's message queue.
 */
#include "client/Action/Receive/RtEventSound.h"

#include "core/Messaging/MessageQueue.h"
#include "sound/EventMsg.h"
#include "sound/EventSystem/EventBase.h"

namespace Client {

RtEventSound::RtEventSound(::Sound::EventBase* event, float dueTime) : RtEvent(dueTime), m_event(event) {}

RtEventSound::~RtEventSound() = default;

float RtEventSound::run(ClientData& client, float)
{
    // A paused event ends here without a notice; a missing queue drops the notice just as quietly.
    if (!m_event || m_event->getPaused()) {
        return 0.0f;
    }
    if (Core::MessageQueue* queue = client.getMessageQueue()) {
        const auto notice = Core::makeRef<::Sound::EventMsg>(::Sound::EventMsg::kEnded, m_event->path());
        queue->post(*notice);
    }
    return 0.0f;
}

} // namespace Client
