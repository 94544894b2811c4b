#pragma once
// The client's owner of everything audible. Once initialised it publishes the sound banks under
// "/sound" (the language's own projects and banks shadow the common ones), starts the sound
// service with the channel limits of "/ini/sound.ini", asks for the event project and owns the
// music and atmosphere machines, which follow the context the client sets. Views, proxies,
// received actions and screens play, stop and place sounds through it, set volumes and mute.
// Until the project has been handed to the kit (message 6660) every operation does nothing; with
// sound off in the sound data, or a service that does not start, the game runs silent. Main
// thread only; the service's messages are dispatched in update.
#include "client/Sound/SoundDataMgr.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "database/Geometry/Vector4.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Core {
class FsSoftLinkProvider;
class Message;
} // namespace Core

namespace audio {
class System;
} // namespace audio

namespace Sound {
class Event;
class EventBase;
class SoundSystem;
} // namespace Sound

namespace Client {

class Atmo;
class ClientData;
class Music;
class SoundStateMachine;

class Sound : public Core::ReferencedObjectUnchecked {
public:
    // Context kinds of setSoundContext: 1 is also the end of a town battle.
    static constexpr std::int32_t kContextSeaMap = 0;
    static constexpr std::int32_t kContextTown = 1;
    static constexpr std::int32_t kContextTownBattle = 2;
    static constexpr std::int32_t kContextSeaBattle = 3;
    static constexpr std::int32_t kContextMainMenu = 4;

    // Volume groups of setVolume; every other group acts as kGroupMaster.
    static constexpr std::int32_t kGroupMusic = 0;
    static constexpr std::int32_t kGroupAtmo = 1;
    static constexpr std::int32_t kGroupFx = 2;
    static constexpr std::int32_t kGroupSpeech = 3;
    static constexpr std::int32_t kGroupMasterChannels = 4;
    static constexpr std::int32_t kGroupMaster = 5;

    static constexpr const char* kSoundFolder = "/sound";
    // The widest speaker mode asked for (5.1).
    static constexpr std::int32_t kMaxSpeakerMode = 5;
    // The language folder under "/sound": the options' language in lower case, 2 to 4 letters.
    static constexpr std::size_t kMinLanguageLength = 2;
    static constexpr std::size_t kMaxLanguageLength = 4;

    Sound();
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Reads the sound data when it has none, publishes the banks, starts the service, subscribes
    // to its queue, makes the machines and asks for the project. Always true; a second call
    // does nothing.
    bool init(ClientData* client);
    // While the sound is on: the machines' updates (when asked). Then the service's messages and
    // its loaded projects. The time is the client's frame time in seconds.
    virtual void update(float time, bool runMachines = true);
    // Releases the machines, the service, the sound data and the link provider.
    void shutdown();

    // A new instance of the path, started; every call makes one (fire and forget: it is kept
    // until it has finished).
    void playEvent(const char* path);
    // The same at a 3-D position (velocity 0, orientation (0, 1, 0)); the out place, when given,
    // receives the instance (none while the sound is off or for an unknown path).
    void playEvent3d(const char* path, const Database::Vector4& position, Core::RefPtr<::Sound::Event>* event = nullptr);
    // The cached instance of the interned path (the same one each time); none while off.
    Core::RefPtr<::Sound::Event> getEvent(const char* path);
    void startEvent(::Sound::Event* event);
    // Stops the event under the sound lock (not immediately).
    void stopEvent(::Sound::EventBase* event);
    void setVolume(std::int32_t group, float value);
    // Mutes the master category and the master channel group; asked before the project is on,
    // the value waits for it.
    void setMute(bool mute);
    // A volume ramp to the target (0 to 1) over the duration (seconds) on every machine.
    void fadeVolume(float duration, float target);
    // Every sound group (music, atmosphere, effects, speech) fades from where it is to the target
    // share of its level over the seconds; the frames' updates carry the fade on, from the time
    // of the first update after the call. A group's level is what setVolume gave it (the
    // project's volume until then), so a fade back to 1 restores the player's settings. A group
    // the project lacks is left out.
    void fadeAll(float seconds, float target);
    // The share of its level a group (kGroupMusic to kGroupSpeech) plays at now: 1 unless faded.
    float groupFade(std::int32_t group) const;
    // The 3-D listener 0 at the position (velocity 0) facing along forward.
    void setListener(const Database::Vector4& position, const Database::Vector4& forward, const Database::Vector4& up);
    // Queues a state of the kind on every machine; false while the sound is off or when a machine
    // has no state of the kind. The value is the caller's town index (the machines look at the
    // client's game state instead). Asked for while the project is still on its way to the kit,
    // the last context is set once it is there (the main menu's comes before).
    bool setSoundContext(std::int32_t kind, std::int32_t value);

    // The on flag the callers read: the project is with the kit.
    bool isOn() const { return m_active; }
    bool isInitialised() const { return m_initialised; }
    // The sound service's lock around starts from the main thread; nothing without a service.
    void lockEvents();
    void unlockEvents();
    // Stops every event of the first loaded project at once (the machines' end); nothing while off.
    void stopProjectEvents();

    // Sound data given before init is used instead of reading the file.
    void setSoundData(Core::RefPtr<SoundDataMgr> data) { m_data = std::move(data); }
    SoundDataMgr* soundData() const { return m_data.get(); }
    // The service runs its thread only when stepped (tests; set before init).
    void setManualStep(bool manual) { m_manualStep = manual; }
    ::Sound::SoundSystem* getSoundService() const { return m_service.get(); }
    // What voice chat records and plays through: the service's device; none without.
    audio::System* getSoundSystem() const;
    Music* getMusic() const;
    Atmo* getAtmo() const;
    std::uint32_t projectResourceId() const { return m_projectId; }
    bool isMuteRequested() const { return m_muteRequested; }
    ClientData* client() const { return m_client; }
    // The language folder under "/sound" that was published; empty for none.
    const std::string& languageFolder() const { return m_language; }

    // The options' language as a folder name: lower case, or empty unless 2 to 4 letters.
    static std::string languageFolderOf(std::string_view language);

private:
    void publishBanks(ClientData* client);
    void onProjectLoaded(const Core::Message& message);
    void onEventFinished(const Core::Message& message);
    void applyMute(bool mute);
    // A group's category: its level times its fade.
    void applyGroupVolume(std::int32_t group);
    void stepGroupFades(float time);
    // Drops the one-shot instances that have finished.
    void dropFinished();

    ClientData* m_client = nullptr;
    std::vector<Core::RefPtr<SoundStateMachine>> m_machines; // 0 the music, 1 the atmosphere
    std::vector<Core::MessageQueue::ConnectionRef> m_subscriptions;
    std::uint32_t m_projectId = 0;
    bool m_active = false;
    bool m_initialised = false;
    bool m_muteRequested = false;
    bool m_manualStep = false;
    Core::RefPtr<::Sound::SoundSystem> m_service;
    Core::RefPtr<SoundDataMgr> m_data;
    std::vector<const char*> m_stopOnFinish; // interned paths
    Core::RefPtr<Core::FsSoftLinkProvider> m_links;
    std::vector<Core::RefPtr<::Sound::Event>> m_oneShots;
    std::string m_language;
    std::optional<std::pair<std::int32_t, std::int32_t>> m_pendingContext; // kind, value

    // The fade of one sound group over its level.
    struct GroupFade {
        std::optional<float> level; // none until set or until the first fade reads the project's
        float factor = 1.0f;
        float from = 1.0f;
        float target = 1.0f;
        float seconds = 0.0f;
        std::optional<float> start; // the time of the first update of the running fade
        bool running = false;
    };
    static constexpr std::size_t kFadedGroups = kGroupSpeech + 1;
    std::array<GroupFade, kFadedGroups> m_groupFades{};
};

} // namespace Client
