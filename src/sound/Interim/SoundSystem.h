#pragma once
// Stand-in for the sound service until it exists: it keeps the low-level sound system that
// voice chat records and plays through, and the sound lock that serialises calls into it.

#include "core/ReferencedObject.h"

#include <memory>
#include <mutex>

namespace audio {
class System;
} // namespace audio

namespace Sound {

class SoundSystem : public Core::ReferencedObject {
public:
    SoundSystem();
    ~SoundSystem() override;

    // None until one is given.
    audio::System* getLowLevelSystem() const { return m_lowLevel.get(); }
    // Replaces the system under the sound lock.
    void setLowLevelSystem(std::unique_ptr<audio::System> system);
    // Recursive: a holder may call other locked operations.
    std::recursive_mutex& getLock() { return m_lock; }

private:
    std::recursive_mutex m_lock;
    std::unique_ptr<audio::System> m_lowLevel;
};

} // namespace Sound
