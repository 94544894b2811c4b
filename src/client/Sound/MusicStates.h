#pragma once
// The music of each context. The main menu plays its theme. At sea and in a town passive jingles
// play first and the theme (in a town first the region's track) follows after the record's
// delay, or at the end of the jingle playing then; after each theme (or region track) the jingles
// return for a while. A town battle starts its battle music after the delay and the town theme
// 30 s after the battle music or the theme ends; a sea battle starts its music after the delay.
// The states hear when the sounds of their events start (1028) and end (1284).
#include "client/Sound/SoundState.h"

#include <cstdint>

namespace Core {
class Message;
} // namespace Core

namespace Client {

class MusicState : public SoundState {
public:
    MusicState(Sound& sound, SoundStateMachine& machine, std::int32_t kind, const SoundDataMgr::MusicRecord* record);

    // Fades out over the record's FadeOut.
    void leave() override;

protected:
    // Starts (or stops) every held event of the interned path; the count of them.
    int startHeld(const char* path);
    void stopHeld(const char* path);
    void startAt(std::size_t index);
    void stopAt(std::size_t index);
    void fadeIn();
    static const char* pathOf(const Core::Message& message);
    static const char* intern(const char* text);
};

class MusicMainMenu : public MusicState {
public:
    MusicMainMenu(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::MusicRecord* record);
    void enter() override;
};

// Events of the record: 0 the theme, 1 the passive jingles.
class MusicSea : public MusicState {
public:
    static constexpr const char* kJinglesPath = "vl/sea/music/passive_jingles";
    static constexpr const char* kThemePath = "vl/sea/music/theme";
    // The jingles play at least this long after the theme ended.
    static constexpr float kJingleSeconds = 75.0f;

    MusicSea(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::MusicRecord* record);
    void enter() override;
    void update(float time) override;

private:
    void onSoundStarted(const Core::Message& message);
    void onSoundEnded(const Core::Message& message);

    const char* m_jingles;
    const char* m_theme;
    float m_delay = 0.0f;
    float m_delayStart = 0.0f;
    bool m_switchPending = false;
    bool m_themePlaying = false;
    bool m_jinglePlaying = false;
};

// Events of the record: 0 the theme, 1 the passive jingles, 2 the region's track.
class MusicTown : public MusicState {
public:
    static constexpr const char* kJinglesPath = "vl/town/music/passive_jingles";
    static constexpr const char* kThemePath = "vl/town/music/theme";
    static constexpr const char* kRegionPath = "vl/town/music/region";
    static constexpr const char* kRegionParameter = "region";
    static constexpr float kJinglesAfterTheme = 75.0f;
    static constexpr float kJinglesAfterRegion = 30.0f;

    MusicTown(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::MusicRecord* record, std::int32_t region);
    void enter() override;
    void update(float time) override;

    std::int32_t region() const { return m_region; }

private:
    void onSoundStarted(const Core::Message& message);
    void onSoundEnded(const Core::Message& message);

    const char* m_jingles;
    const char* m_theme;
    const char* m_regionTrack;
    std::int32_t m_region;
    float m_firstDelay = 0.0f;
    float m_firstStart = 0.0f;
    float m_secondDelay = 0.0f;
    float m_secondStart = 0.0f;
    bool m_themePending = false;
    bool m_regionPending = false;
    bool m_jinglePlaying = false;
    bool m_regionPlaying = false;
    bool m_themePlaying = false;
};

class MusicTownBattle : public MusicState {
public:
    static constexpr const char* kBattlePath = "vl/town/music/battle";
    static constexpr const char* kThemePath = "vl/town/music/theme";
    static constexpr float kThemeAfterEnd = 30.0f;

    MusicTownBattle(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::MusicRecord* record);
    void enter() override;
    void update(float time) override;

private:
    void onSoundEnded(const Core::Message& message);

    const char* m_battle;
    const char* m_theme;
    float m_delay = -1.0f;
    float m_delayStart = 0.0f;
    float m_themeDelay = 0.0f;
    float m_themeStart = 0.0f;
};

// A negative Delay never starts the music.
class MusicBattle : public MusicState {
public:
    MusicBattle(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::MusicRecord* record);
    void enter() override;
    void update(float time) override;

private:
    float m_delay = -1.0f;
    float m_delayStart = 0.0f;
};

} // namespace Client
