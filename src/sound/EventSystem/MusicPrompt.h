/*
 * Reference-counted interface to a single cue, obtained from MusicSystem::prepareCue and
 * controlled through begin and end.
 */
#pragma once
#include "core/ReferencedObject.h"
#include "sound/EventSystem/Types.h"

namespace Sound {

// A prepared music cue.
class MusicPrompt : public Core::ReferencedObject {
public:
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual bool isActive() = 0;
    virtual void getMemoryInfo(MemoryInfo& info) = 0;
};

} // namespace Sound
