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

} // namespace Sound
