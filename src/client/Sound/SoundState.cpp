/*
 * Keeps a state's events alive and controls them as a group. Concrete states gather events through
 * hold and holdRecordEvents, and the volume setter then reaches exactly those. Destruction stops
 * them before the references and subscriptions are released.
 */
#include "client/Sound/SoundState.h"

#include "client/Sound/Sound.h"
#include "sound/EventSystem/Event.h"
#include "sound/SoundSystem.h"

#include <mutex>
#include <utility>

namespace Client {

SoundState::SoundState(Sound& sound, SoundStateMachine& machine, std::int32_t kind)
    : m_sound(sound), m_machine(machine), m_kind(kind)
{
}

SoundState::~SoundState()
{
    if (::Sound::SoundSystem* service = m_sound.getSoundService(); service != nullptr && !m_events.empty()) {
        // One lock spans all the stops; it is released before the references are dropped.
        const std::lock_guard guard(service->soundLock());
        for (const Core::RefPtr<::Sound::Event>& event : m_events) {
            event->stop();
        }
    }
    m_events.clear();
    m_subscriptions.clear();
}

void SoundState::setVolume(float value)
{
    for (const Core::RefPtr<::Sound::Event>& event : m_events) {
        event->setVolume(value);
    }
}

bool SoundState::timerFires(float& start, float delay, float time)
{
    // With a delay of 5 and a first call at 12, it fires once the time exceeds 17, and on later
    // calls too until start is reset.
    if (start == 0.0f) {
        start = time;
    }
    return time - start > delay;
}

void SoundState::hold(Core::RefPtr<::Sound::Event> event)
{
    if (event) {
        m_events.push_back(std::move(event));
    }
}

void SoundState::holdRecordEvents(const std::vector<const char*>& paths)
{
    for (const char* path : paths) {
        hold(m_sound.getEvent(path));
    }
}

Core::MessageQueue* SoundState::serviceQueue() const
{
    ::Sound::SoundSystem* service = m_sound.getSoundService();
    return service != nullptr ? &service->messageQueue() : nullptr;
}

} // namespace Client
