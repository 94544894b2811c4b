/*
 * Defines construction and destruction here, where audio::System is a complete type, as unique_ptr
 * needs to delete it.
 */
#include "sound/Interim/SoundSystem.h"

#include "platform/audio/AudioSystem.h"

namespace Sound {

SoundSystem::SoundSystem() = default;
SoundSystem::~SoundSystem() = default;

void SoundSystem::setLowLevelSystem(std::unique_ptr<audio::System> system)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_lowLevel = std::move(system);
}

} // namespace Sound
