#pragma once
// A state machine of the client's sound: the states fade in and out through the machine's fade
// (a factor from 0 to 1) and follow its volume ramp (the factor that fadeVolume moves); the
// events of the current state get the product of both while a fade or a ramp runs. The machine
// plays the events its states start and makes the state of a context kind (each concrete machine
// its own). With an observer, the observer is updated while it is active or while the current
// state is of the observer's kind.
#include "client/Sound/StateMachine.h"
#include "core/RefPtr.h"

#include <cstdint>

namespace Sound {
class Event;
} // namespace Sound

namespace Client {

class ClientData;
class Sound;
class SoundObserver;

class SoundStateMachine : public StateMachine {
public:
    // Fade modes; ramp modes share the numbers (1 up, 2 down).
    static constexpr std::int32_t kNone = 0;
    static constexpr std::int32_t kFadeIn = 1;
    static constexpr std::int32_t kFadeOut = 2;
    static constexpr std::int32_t kRampUp = 1;
    static constexpr std::int32_t kRampDown = 2;

    SoundStateMachine(Sound& sound, ClientData* client);
    ~SoundStateMachine() override;

    // The machine's update, the observer step, then the fade and ramp step.
    void update(float time) override;
    // Each starts a fade from the current fade factor over the duration (seconds) and marks the
    // current state as fading; fadeIn answers 1.
    virtual std::int32_t fadeIn(float duration);
    virtual void fadeOut(float duration);
    virtual bool isFading() const { return m_fadeMode != kNone; }
    // A new state of the context kind, or none when the machine has no state of that kind.
    virtual Core::RefPtr<SoundState> createState(std::int32_t kind, std::int32_t value) = 0;

    // Starts the cached event of the interned path; outside a fade its volume becomes its own
    // volume times the volume factor. None while the sound is off or for a path the project
    // lacks.
    Core::RefPtr<::Sound::Event> playEvent(const char* path);
    // Stops and releases every cached event of the sound service.
    void stopAll();
    // A volume ramp of the mode from the start value to the target over the duration (seconds);
    // the next update takes its time as the ramp's start.
    void startRamp(std::int32_t mode, float duration, float startValue, float target);

    std::int32_t fadeMode() const { return m_fadeMode; }
    float fadeFactor() const { return m_fadeFactor; }
    std::int32_t rampMode() const { return m_rampMode; }
    float volumeFactor() const { return m_volumeFactor; }
    SoundObserver* observer() const { return m_observer.get(); }
    Sound& sound() const { return m_sound; }
    ClientData* client() const { return m_client; }

protected:
    Sound& m_sound;
    ClientData* m_client;
    Core::RefPtr<SoundObserver> m_observer;

private:
    void observerStep();
    void fadeStep(float time);

    std::int32_t m_fadeMode = kNone;
    float m_fadeFactor = 0.0f;
    float m_fadeStart = 0.0f; // 0: the next update's time
    float m_fadeDuration = 0.0f;
    float m_fadeStartFactor = 0.0f;
    std::int32_t m_rampMode = kNone;
    float m_volumeFactor = 1.0f;
    float m_rampStart = 0.0f; // 0: the next update's time
    float m_rampDuration = 0.0f;
    float m_rampStartValue = 0.0f;
    float m_rampTarget = 0.0f;
};

} // namespace Client
