#include "sound/Interim/EventBase.h"

#include "render/Interim/CallLog.h"

#include <string>

namespace Sound {

void EventBase::setPaused(bool paused)
{
    Render::Interim::logCall("Sound::EventBase::setPaused(" + std::to_string(m_handle) + ", " +
                             std::to_string(paused ? 1 : 0) + ")");
    m_paused = paused;
}

// What the client's sound front end asks of an event; it logs those calls itself.
void EventBase::set3dAttributes(const Vector3& position, const Vector3& velocity)
{
    m_position = position;
    m_velocity = velocity;
}

void EventBase::start() { m_playing = true; }
void EventBase::stop() { m_playing = false; }

} // namespace Sound
