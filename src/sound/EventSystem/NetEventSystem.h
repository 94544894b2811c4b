#pragma once
#include "core/ReferencedObject.h"

namespace Sound {

class EventSystem;

// The profiling connection of the event system.
class NetEventSystem : public Core::ReferencedObject {
public:
    // Port 0 is the default port.
    virtual bool init(EventSystem* system, int port) = 0;
    virtual void update() = 0;
    virtual void shutdown() = 0;
    virtual int getVersion() = 0;
};

} // namespace Sound
