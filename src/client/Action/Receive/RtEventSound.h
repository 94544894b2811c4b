#pragma once
#include "client/ClientData.h"
#include "core/RefPtr.h"
#include "shared/Sync/RtEvent.h"

namespace Sound {
class EventBase;
} // namespace Sound

namespace Client {

// The delayed end of a sound event played while the client's sound output is off: its listeners
// take it as ended once the delay is up.
class RtEventSound : public Shared::RtEvent<ClientData> {
public:
    // How long after the list's current time the end is told.
    static constexpr float kDelaySeconds = 5.0f;

    RtEventSound(::Sound::EventBase* event, float dueTime);
    ~RtEventSound() override;

    // Unless the sound event has been paused again, posts its end notice to the client's queue;
    // runs once.
    float run(ClientData& client, float now) override;

    ::Sound::EventBase* event() const { return m_event.get(); }

private:
    Core::RefPtr<::Sound::EventBase> m_event;
};

} // namespace Client
