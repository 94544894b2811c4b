/*
 * Reference-counted interface to one loaded sound, covering its playback defaults, length, looping
 * and 3-D distances; System::playSound takes it to start a channel.
 */
#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Sound {

// A low-level sound: decoded sample data.
class Sound : public Core::ReferencedObject {
public:
    virtual void setDefaults(float frequency, float volume, float pan, int priority) = 0;
    // Sound_Fmod sets all four outputs to zero before asking the kit.
    virtual void getDefaults(float& frequency, float& volume, float& pan, int& priority) = 0;
    virtual std::uint32_t getLength() = 0; // milliseconds; 0 without a kit sound
    virtual void setLoopCount(int count) = 0;
    virtual int getLoopCount() = 0;
    virtual void setLoopPoints(std::uint32_t start, std::uint32_t end) = 0;
    virtual void set3DMinMaxDistance(float minimum, float maximum) = 0;
    virtual void get3DMinMaxDistance(float& minimum, float& maximum) = 0;
};

} // namespace Sound
