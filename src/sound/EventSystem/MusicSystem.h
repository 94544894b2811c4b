/*
 * Abstract interface to interactive music, with overall volume, mute and pause, and with cues and
 * parameters addressed by 32-bit ids. A cue is either prompted directly by id or prepared into a
 * MusicPrompt that the caller holds and controls.
 */
#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "sound/EventSystem/Types.h"

#include <cstdint>

namespace Sound {

class MusicPrompt;

// The kit's interactive music: cues and parameters.
class MusicSystem : public Core::ReferencedObject {
public:
    virtual bool getMute() = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool getPaused() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual float getVolume() = 0; // -1.0 without
    virtual void setVolume(float volume) = 0;
    virtual void promptCue(std::uint32_t cue) = 0;
    virtual Core::RefPtr<MusicPrompt> prepareCue(std::uint32_t cue) = 0;
    virtual void setParameterValue(std::uint32_t id, float value) = 0;
    // A parameter that really holds 0.0 gives the same answer.
    virtual float getParameterValue(std::uint32_t id) = 0; // 0.0 without
    virtual void reset() = 0;
    virtual void loadSoundData(int resource, int mode) = 0;
    virtual void freeSoundData(bool wait) = 0;
    virtual void getMemoryInfo(MemoryInfo& info) = 0;
};

} // namespace Sound
