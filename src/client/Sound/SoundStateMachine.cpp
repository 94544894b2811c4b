/*
 * Drives the sound states each frame and computes the volume of the current one. An update first
 * runs the base state machine, then the observer, then the fades, so a volume change reaches the
 * state that is current after any switch. Two independent factors are kept: one for fading in or
 * out, one for the ramped volume, and their product is what the state's events get. Starting a
 * fade or ramp only records its parameters; its clock begins at the next fade step.
 */
#include "client/Sound/SoundStateMachine.h"

#include "client/Sound/Sound.h"
#include "client/Sound/SoundObserver.h"
#include "client/Sound/SoundState.h"
#include "sound/EventManager.h"
#include "sound/EventSystem/Event.h"
#include "sound/SoundSystem.h"

#include <mutex>

namespace Client {

namespace {

// The progress of a span that began at start: complete at once for a span of no length.
float progress(float time, float start, float duration)
{
    // The test also keeps a zero duration from dividing by zero.
    return duration > 0.0f ? (time - start) / duration : 1.0f;
}

} // namespace

SoundStateMachine::SoundStateMachine(Sound& sound, ClientData* client) : m_sound(sound), m_client(client) {}

SoundStateMachine::~SoundStateMachine()
{
    // The states go while their machine is still whole.
    m_queue.clear();
    m_outgoing = nullptr;
    m_current.reset();
}

void SoundStateMachine::update(float time)
{
    StateMachine::update(time);
    if (m_observer && m_current) {
        observerStep();
    }
    fadeStep(time);
}

void SoundStateMachine::observerStep()
{
    // An inactive observer rests outside its own context. An active one is still updated there,
    // with its input emptied, so that it can let go of what it tracks.
    if (!m_observer->isActive() && m_current->kind() != m_observer->kind()) {
        return;
    }
    // Outside the observer's context what it still tracks leaves it.
    if (m_current->kind() != m_observer->kind()) {
        m_observer->clearInput();
    }
    m_observer->update();
}

void SoundStateMachine::fadeStep(float time)
{
    if (m_fadeMode != kNone) {
        // A start of 0 means the fade has not been timed yet, because fadeIn() and fadeOut() are
        // not given the time.
        if (m_fadeStart == 0.0f) {
            m_fadeStart = time;
        }
        // A fade-out scales down from the factor it began with: started at 0.5, it is at 0.25
        // halfway through.
        const float p = progress(time, m_fadeStart, m_fadeDuration);
        if (p >= 1.0f) {
            if (m_current) {
                m_current->setFading(false);
            }
            m_fadeFactor = m_fadeMode == kFadeIn ? 1.0f : 0.0f;
            m_fadeMode = kNone;
        } else {
            // A fade-in always rises from 0.
            m_fadeFactor = m_fadeMode == kFadeIn ? p : (1.0f - p) * m_fadeStartFactor;
        }
        if (m_current) {
            m_current->setVolume(m_volumeFactor * m_fadeFactor);
        }
    }
    // Runs after the fade, so when both are active the volume set last uses this frame's fade
    // factor and ramp value. A ramp from 1 to 0.2 stands at 0.6 halfway.
    if (m_rampMode != kNone) {
        if (m_rampStart == 0.0f) {
            m_rampStart = time;
        }
        const float q = progress(time, m_rampStart, m_rampDuration);
        if (q >= 1.0f) {
            m_rampMode = kNone;
            m_volumeFactor = m_rampTarget;
        } else {
            m_volumeFactor = m_rampStartValue + q * (m_rampTarget - m_rampStartValue);
        }
        if (m_current) {
            m_current->setVolume(m_volumeFactor * m_fadeFactor);
        }
    }
}

std::int32_t SoundStateMachine::fadeIn(float duration)
{
    // Only a fade-out uses the saved factor; a fade-in begins at 0 even if it interrupts a
    // fade-out.
    m_fadeStartFactor = m_fadeFactor;
    m_fadeDuration = duration;
    m_fadeMode = kFadeIn;
    m_fadeStart = 0.0f;
    if (m_current) {
        m_current->setFading(true);
    }
    return 1;
}

void SoundStateMachine::fadeOut(float duration)
{
    m_fadeStartFactor = m_fadeFactor;
    m_fadeDuration = duration;
    m_fadeMode = kFadeOut;
    m_fadeStart = 0.0f;
    if (m_current) {
        m_current->setFading(true);
    }
}

Core::RefPtr<::Sound::Event> SoundStateMachine::playEvent(const char* path)
{
    Core::RefPtr<::Sound::Event> event = m_sound.getEvent(path);
    if (!event) {
        return {};
    }
    m_sound.startEvent(event.get());
    // Outside a fade the event's own volume is scaled by the ramped factor. During one, fadeStep()
    // sets the volume, but only on events the current state holds, so the caller must keep the
    // returned event for that.
    if (m_fadeMode == kNone) {
        event->setVolume(event->getVolume() * m_volumeFactor);
    }
    return event;
}

void SoundStateMachine::stopAll()
{
    ::Sound::SoundSystem* service = m_sound.getSoundService();
    if (service == nullptr) {
        return;
    }
    // The cache is fetched and cleared under the sound lock.
    const std::lock_guard guard(service->soundLock());
    if (::Sound::EventManager* cache = service->eventManager()) {
        cache->clear();
    }
}

// The mode must differ from kNone for fadeStep() to run the ramp. A start of 0 makes that step
// take its own time as the beginning.
void SoundStateMachine::startRamp(std::int32_t mode, float duration, float startValue, float target)
{
    m_rampMode = mode;
    m_rampDuration = duration;
    m_rampStartValue = startValue;
    m_rampTarget = target;
    m_rampStart = 0.0f;
}

} // namespace Client
