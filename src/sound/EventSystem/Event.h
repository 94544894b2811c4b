#pragma once
#include "sound/EventSystem/EventBase.h"

namespace Sound {

// A sound event instance that can be started and stopped.
class Event : public EventBase {
public:
    virtual void start() = 0;
    // Not immediate: the event fades by its own settings.
    virtual void stop() = 0;
    // Playing, or with channels still active.
    virtual bool isPlaying() = 0;
    virtual void setSerial(int serial) = 0;
};

} // namespace Sound
