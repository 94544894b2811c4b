#pragma once
// Stand-in for the client's sound front end until the sound service exists: logs each call it
// receives ("Sound::setSoundContext(1, 7)") and does nothing else.

#include "core/RefPtr.h"
#include "database/Geometry/Vector4.h"
#include "sound/Interim/SoundSystem.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Database {
class Building;
}

namespace Client {

class ClientData;

class Sound {
public:
    // Contexts: 0 sea map, 1 town (value: the town), 3 sea battle, 4 main menu.
    static constexpr std::int32_t kContextSeaMap = 0;
    static constexpr std::int32_t kContextTown = 1;
    static constexpr std::int32_t kContextSeaBattle = 3;
    static constexpr std::int32_t kContextMainMenu = 4;

    void setSoundContext(std::int32_t context, std::int32_t value);

    bool init(ClientData* client);
    void update(float seconds);
    // Stops every sound and the sound system.
    void stop();
    void playEvent3d(const char* path, const Database::Vector4& position);
    // Starts a sound event by its path; nothing while the sound is off.
    void playEvent(const char* path);
    // The sound is on once it is initialised, until it stops.
    bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }
    // The sound event system's lock: the sound system has a thread of its own.
    void lockEvents();
    void unlockEvents();
    // The atmosphere's buildings in view: the registries append every building they see each
    // frame while the sound is on; the town view empties the list.
    std::vector<const Database::Building*>& buildingsInView() { return m_buildingsInView; }

    // The sound service, which voice chat records and plays through under its lock.
    ::Sound::SoundSystem* getSoundService() const { return m_service.get(); }
    // The service's low-level system, none until one is given.
    audio::System* getSoundSystem() const { return m_service->getLowLevelSystem(); }
    void setSoundSystem(std::unique_ptr<audio::System> system);

    Sound();
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

private:
    bool m_on = false;
    std::vector<const Database::Building*> m_buildingsInView;
    Core::RefPtr<::Sound::SoundSystem> m_service;
};

} // namespace Client
