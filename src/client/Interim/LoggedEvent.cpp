/*
 * Keeps an event's pause state and its three vectors in plain fields, so what is set is read back
 * unchanged; only pausing leaves a log line.
 */
#include "client/Interim/LoggedEvent.h"

#include "render/Interim/CallLog.h"

namespace Client::Interim {

// The flag is logged as a digit even when it does not change: pausing event 7 ends the line with
// "(7, 1)".
void LoggedEvent::setPaused(bool paused)
{
    Render::Interim::logCall("Sound::EventBase::setPaused(" + std::to_string(m_serial) + ", " +
                             std::to_string(paused ? 1 : 0) + ")");
    m_paused = paused;
}

void LoggedEvent::get3DAttributes(::Sound::Vector4& position, ::Sound::Vector4& velocity, ::Sound::Vector4& orientation)
{
    position = m_position;
    velocity = m_velocity;
    orientation = m_orientation;
}

void LoggedEvent::set3DAttributes(const ::Sound::Vector4& position, const ::Sound::Vector4& velocity,
                                  const ::Sound::Vector4& orientation)
{
    m_position = position;
    m_velocity = velocity;
    m_orientation = orientation;
}

} // namespace Client::Interim
