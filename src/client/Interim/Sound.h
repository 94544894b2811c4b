#pragma once
// Stand-in for the client's sound front end until the sound service exists: while the sound is
// on it logs each call it receives ("Sound::setSoundContext(1, 7)") and keeps what the callers
// can read back (the context, the listener, the events it started); while it is off every
// operation does nothing.

#include "client/Interim/Atmo.h"
#include "core/RefPtr.h"
#include "database/Geometry/Vector4.h"
#include "sound/EventSystem/EventBase.h"
#include "sound/SoundSystem.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Core {
class Core;
} // namespace Core

namespace audio {
class System;
} // namespace audio

namespace Client {

class ClientData;

class Sound {
public:
    // Contexts: 0 sea map, 1 town (value: the town index; also the end of a town battle), 2 a
    // town battle (value: the town index), 3 sea battle, 4 main menu.
    static constexpr std::int32_t kContextSeaMap = 0;
    static constexpr std::int32_t kContextTown = 1;
    static constexpr std::int32_t kContextTownBattle = 2;
    static constexpr std::int32_t kContextSeaBattle = 3;
    static constexpr std::int32_t kContextMainMenu = 4;
    static constexpr std::int32_t kNoContext = -1;

    // The 3-D listener 0.
    struct Listener {
        ::Sound::Vector4 position;
        ::Sound::Vector4 velocity; // always zero
        ::Sound::Vector4 forward;
        ::Sound::Vector4 up;
    };

    void setSoundContext(std::int32_t context, std::int32_t value);
    // The last context set while the sound was on (kNoContext before any), and its value.
    std::int32_t soundContext() const { return m_context; }
    std::int32_t soundContextValue() const { return m_contextValue; }

    bool init(ClientData* client);
    void update(float seconds);
    // Stops every sound and the sound system.
    void stop();
    // Looks the event up by its path, places it at the position and starts it. The handle, when
    // asked for, holds the event so that the caller can move it (set3dAttributes) and stop it; it
    // stays empty when the sound is off or no event has that path.
    void playEvent3d(const char* path, const Database::Vector4& position,
                     Core::RefPtr<::Sound::EventBase>* handle = nullptr);
    // Stops the event under the event lock; nothing for none or an event that cannot stop.
    void stopEvent(::Sound::EventBase* event);
    // Sets the 3-D listener 0 to the position with a zero velocity, facing along forward.
    void setListener(const Database::Vector4& position, const Database::Vector4& forward, const Database::Vector4& up);
    const Listener& listener() const { return m_listener; }
    // Starts a sound event by its path; nothing while the sound is off.
    void playEvent(const char* path);
    // The sound is on once it is initialised, until it stops.
    bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }
    // The sound event system's lock (the sound service's lock: the sound system has a thread of
    // its own). Recursive; each lock is paired with an unlock on the same thread.
    void lockEvents();
    void unlockEvents();
    // The atmosphere state machine, with its list of the buildings in view this frame.
    Atmo& getAtmo() { return m_atmo; }
    const std::vector<const Database::Building*>& buildingsInView() const { return m_atmo.buildingsInView(); }

    // The sound service, which voice chat records and plays through under its lock.
    ::Sound::SoundSystem* getSoundService() const { return m_service.get(); }
    // Starts the sound service on the process's sound device (stereo, the default channel
    // counts); true when it runs.
    bool startService(Core::Core* owner);
    // What voice chat records and plays through: the service's device, none until it runs.
    audio::System* getSoundSystem() const { return m_service->voiceSystem(); }

    Sound();
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

private:
    bool m_on = false;
    std::int32_t m_context = kNoContext;
    std::int32_t m_contextValue = 0;
    Listener m_listener;
    std::uint32_t m_lastHandle = 0;
    Atmo m_atmo;
    Core::RefPtr<::Sound::SoundSystem> m_service;
};

} // namespace Client
