#pragma once
// The queue of the game's short videos with their speech: advisor notifications and tips, the
// rivals' messages and warnings, event videos, mission dialogs, tutorials, and the credits,
// intro and boot videos. Requests append an entry; one entry shows at a time, in the HUD's video
// panel (GUI signal 73) or in a window of its own, with its speech as a sound event. An entry
// ends when its video or speech ends, when the player skips it or when its screen closes; then
// the next one shows. Without the sound front end a speech is a dummy event that counts as
// finished five seconds after its start. Main thread only.

#include "client/Subtitle.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "sound/EventSystem/EventBase.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Core {
class Message;
} // namespace Core

namespace Database {
class Town;
class Trader;
class PlayerData;
class Mission;
} // namespace Database

namespace Client {

class ClientData;
class MissionText;

// Stands for a speech event while the sound front end is not active: it only keeps its path and
// a paused flag (paused at creation).
class DummySoundEvent final : public ::Sound::EventBase {
public:
    explicit DummySoundEvent(const char* path) : m_path(path) {}

    ~DummySoundEvent() override;

    void setVolume(float volume) override;
    float getVolume() override;
    void setPitch(float pitch) override;
    float getPitch() override;
    void setPaused(bool paused) override;
    bool getPaused() override;
    void setMute(bool mute) override;
    bool getMute() override;
    void get3DAttributes(::Sound::Vector4& position, ::Sound::Vector4& velocity, ::Sound::Vector4& orientation) override;
    void get3DOcclusion(float& direct, float& reverb) override;
    void setPropertyByIndex(int index, float value) override;
    void setProperty(const char* name, float value) override;
    std::optional<float> getPropertyByIndex(int index) override;
    std::optional<float> getProperty(const char* name) override;
    Core::RefPtr<::Sound::EventCategory> getCategory() override;
    Core::RefPtr<::Sound::ChannelGroup> getChannelGroup() override;
    int getNumParameters() override;
    int getNumProperties() override;
    Core::RefPtr<::Sound::EventParameter> getParameterByIndex(int index) override;
    Core::RefPtr<::Sound::EventParameter> getParameter(const char* name) override;
    void set3DAttributes(const ::Sound::Vector4& position, const ::Sound::Vector4& velocity,
                         const ::Sound::Vector4& orientation) override;
    void set3DOcclusion(float direct, float reverb) override;
    void getMemoryInfo(::Sound::MemoryInfo& info) override;
    int serial() override;
    const char* path() override;
    int length() override;
    bool isUsable() override;

private:
    const char* m_path = nullptr; // interned
    bool m_paused = true;
};

// One queued video.
struct UiVideoEntry {
    std::int32_t serial = -1;
    std::int32_t kind = 11; // 11: none
    std::int32_t a = 0;
    std::int32_t b = -1;
    const char* video = nullptr; // a name of the client configuration
    Core::RefPtr<::Sound::EventBase> speech;
    bool shown = false;
    std::int32_t audioTrack = -1;
    std::int32_t audioValue = -1;
};

// What a screen needs to play an entry.
struct UiVideoInfo {
    std::string video; // lower case
    bool loop = false;
    std::int32_t audioTrack = -1;
    std::int32_t audioValue = -1;
    Core::WideString caption;
    std::vector<Subtitle> subtitles;
};

class UiProxyVideo {
public:
    enum Kind : std::int32_t {
        kAdvisorNotification = 0,
        kRivalMessage = 1,
        kEvent = 2,
        kSpecialEvent = 3,
        kMissionDialog = 4,
        kTutorial = 5,
        kAdvisorTip = 6,
        kCredits = 7,
        kIntro = 8,
        kBoot = 9,
        kRivalWarning = 10,
        kNone = 11,
    };
    // The panel values of GUI signal 73.
    static constexpr std::int32_t kPanelFresh = 0;
    static constexpr std::int32_t kPanelEnded = 1;
    static constexpr std::int32_t kPanelNext = 2;
    // The windows of the entries with a screen of their own.
    static constexpr std::uint32_t kOverlayWindow = 57;
    static constexpr std::uint32_t kTutorialWindow = 58;
    static constexpr std::uint32_t kCreditsWindow = 59;
    static constexpr std::uint32_t kCampaignWindow = 61;
    static constexpr std::uint32_t kLoadingWindow = 46;
    static constexpr std::size_t kCategories = 16;
    // A day of world steps; tips are ten days apart at least.
    static constexpr std::uint32_t kTipSpacing = 2560;
    static constexpr std::int32_t kRivalRegions = 8;
    static constexpr std::uint32_t kAmountLimit = 0x800000;
    // Bit 16 of a town's status flag word keeps its category videos away.
    static constexpr std::uint32_t kNoVideosFlag = 0x10000;

    UiProxyVideo();
    ~UiProxyVideo();
    UiProxyVideo(const UiProxyVideo&) = delete;
    UiProxyVideo& operator=(const UiProxyVideo&) = delete;

    // Life cycle.
    bool connect(ClientData* client);
    // The per-game reset: ends the current entry and empties the queue.
    void clearAll();
    // The shutdown: forgets the client and every subscription.
    void reset();
    ClientData* client() const { return m_client; }

    // The sound front end has become active (message 6660): the speech ends are heard on its
    // service's "Sound" queue from now on.
    void onSoundActive();

    // Screen operations (serials are the entries' serial numbers).
    void activate();
    // The HUD clears it when it closes.
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }
    bool endEntry(std::int32_t serial, bool keepOpen);
    void endCurrent();
    void onVideoStarted(std::int32_t serial);
    void onVideoEnded(std::int32_t serial);
    void replay(std::int32_t serial);
    // (serial, index) of the current entry of kind 3 (5); serial -1 otherwise.
    std::pair<std::int32_t, std::int32_t> currentOverlayVideo() const;
    std::pair<std::int32_t, std::int32_t> currentTutorialVideo() const;
    std::int32_t creditsVideo() const;
    void endCredits();
    bool holdsPause() const;
    bool videoInfo(std::int32_t serial, UiVideoInfo& info) const;

    // Requests.
    void playEventVideo(Database::Town* town, std::uint32_t category);
    void playEventSpeech(std::int32_t event, std::int32_t value);
    bool isSpecialEvent(std::int32_t event, std::int32_t value) const;
    bool queueVideo(std::int32_t kind, std::int32_t a, std::int32_t b);
    void playAdvisorNotification();
    void playAdvisorHint(std::int32_t tip, std::int32_t value);
    void playRivalWarning(Database::Town* town, std::uint32_t amount, std::int32_t warning);
    void playTutorial(std::int32_t tutorial);
    void playMissionTutorial();
    // The prepared game starts when the intro ends, or at once when the intro cannot show; true
    // when either is now under way, false outside the front end (where nothing is done).
    bool playIntro();
    void playCredits();
    bool playBootVideo();
    bool missionDialogTexts(std::int32_t context, Core::WideString& first, Core::WideString& second,
                            Core::WideString& third, Core::WideString& fourth);
    void answerMission();

    const std::vector<UiVideoEntry>& entries() const { return m_entries; }
    std::int32_t currentSerial() const { return m_currentSerial; }
    std::int32_t nextSerial() const { return m_nextSerial; }
    // The world step of the last play of the category in the town; 0 when none.
    std::int32_t lastPlayTime(std::size_t town, std::size_t category) const;
    // The caption of an entry's kind and values.
    Core::WideString composeText(std::int32_t kind, std::int32_t a, std::int32_t b) const;

private:
    UiVideoEntry* find(std::int32_t serial);
    const UiVideoEntry* find(std::int32_t serial) const;
    void removeEntry(std::int32_t serial);
    bool canShowNow() const;
    // False when the entry waits, or its window was refused.
    bool showEntry(std::int32_t serial, bool fresh);
    // Whether the entry was shown at once.
    bool appendEntry(UiVideoEntry entry, bool front = false);
    void onEventFinished(const Core::Message& message);
    void onWindowClosed(const Core::Message& message);
    Core::RefPtr<::Sound::EventBase> getSpeechEvent(const char* path) const;
    void startSpeech(::Sound::EventBase* speech);
    void stopSpeech(::Sound::EventBase* speech);
    void signal(std::uint32_t id, std::int32_t value, std::int32_t serial) const;
    // The state manager's answer; false without one.
    bool requestWindow(std::uint32_t window, bool open) const;
    bool inMainState(std::uint32_t mask) const;
    // Whether the video's screen was asked for.
    bool frontEndVideo(std::int32_t kind, const char* name, const char* speechPath);
    bool soundActive() const;
    Database::Trader* localPlayer() const;
    Database::Mission* mission(std::int32_t networkId) const;
    // The mission of the current entry when it is a mission dialog; none otherwise.
    Database::Mission* currentMission() const;
    // The text object of the mission's kind (the error text for a kind the client does not
    // know); none without a mission or a registry.
    MissionText* missionText(const Database::Mission* dialogMission) const;

    ClientData* m_client = nullptr;
    std::int32_t m_nextSerial = 0;
    std::int32_t m_currentSerial = 0;
    std::vector<UiVideoEntry> m_entries;
    bool m_active = false;
    std::vector<std::array<std::int32_t, kCategories>> m_lastPlayTimes;
    std::vector<Core::MessageQueue::ConnectionRef> m_subscriptions;
    bool m_onSoundQueue = false;
};

} // namespace Client
