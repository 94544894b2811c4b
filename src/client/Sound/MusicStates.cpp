/*
 * Sequences the music of each context by timers and by messages about sounds that start and end.
 * enter fetches the events of the record, update starts or switches them when a delay has passed,
 * and the message handlers arm the next delay. A switch that falls due while a jingle plays is
 * kept as a pending flag and carried out when the jingle ends. Events are found by place in
 * m_events or by path, and paths are compared as pointers, so they must come from the string
 * database.
 */
#include "client/Sound/MusicStates.h"

#include "client/Sound/Sound.h"
#include "client/Sound/SoundStateMachine.h"
#include "core/StringDatabase.h"
#include "sound/EventMsg.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventParameter.h"

namespace Client {

namespace {

constexpr std::uint32_t kSoundStartedId = ::Sound::Message::idOf(::Sound::Message::kSoundStarted); // 1028
constexpr std::uint32_t kSoundEndedId = ::Sound::Message::idOf(::Sound::Message::kSoundEnded);     // 1284

} // namespace

// ---- Common to the music states ----

MusicState::MusicState(Sound& sound, SoundStateMachine& machine, std::int32_t kind,
                       const SoundDataMgr::MusicRecord* record)
    : SoundState(sound, machine, kind)
{
    m_music = record;
}

// Only fades out; the held events are not stopped here.
void MusicState::leave()
{
    if (m_music != nullptr) {
        m_machine.fadeOut(m_music->fadeOut);
    }
}

// Starts each held event with this path and returns how many there were. The pointers are
// compared, not the text, so the path has to be an interned one.
int MusicState::startHeld(const char* path)
{
    int started = 0;
    for (const Core::RefPtr<::Sound::Event>& event : m_events) {
        if (event->path() == path) {
            m_sound.startEvent(event.get());
            ++started;
        }
    }
    return started;
}

void MusicState::stopHeld(const char* path)
{
    for (const Core::RefPtr<::Sound::Event>& event : m_events) {
        if (event->path() == path) {
            m_sound.stopEvent(event.get());
        }
    }
}

// A place past the end does nothing, so a record with fewer events needs no test by the caller.
void MusicState::startAt(std::size_t index)
{
    if (index < m_events.size()) {
        m_sound.startEvent(m_events[index].get());
    }
}

void MusicState::stopAt(std::size_t index)
{
    if (index < m_events.size()) {
        m_sound.stopEvent(m_events[index].get());
    }
}

void MusicState::fadeIn()
{
    m_machine.fadeIn(m_music != nullptr ? m_music->fadeIn : 0.0f);
}

const char* MusicState::pathOf(const Core::Message& message)
{
    // A message of another type yields null instead of a path.
    const auto* event = dynamic_cast<const ::Sound::EventMsg*>(&message);
    return event != nullptr ? event->path() : nullptr;
}

const char* MusicState::intern(const char* text)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    return strings != nullptr ? strings->intern(text) : nullptr;
}

// ---- Main menu ----

MusicMainMenu::MusicMainMenu(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::MusicRecord* record)
    : MusicState(sound, machine, kMainMenu, record)
{
}

void MusicMainMenu::enter()
{
    // Only the first event of the record plays, and it starts at once, without a delay.
    if (m_music != nullptr && !m_music->events.empty()) {
        hold(m_machine.playEvent(m_music->events.front()));
    }
    fadeIn();
}

// ---- Sea ----

MusicSea::MusicSea(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::MusicRecord* record)
    : MusicState(sound, machine, kSeaMap, record), m_jingles(intern(kJinglesPath)), m_theme(intern(kThemePath))
{
    // Subscribed before enter can start an event, so the start of the first jingle is not missed.
    subscribe(kSoundStartedId, this, &MusicSea::onSoundStarted);
    subscribe(kSoundEndedId, this, &MusicSea::onSoundEnded);
}

void MusicSea::enter()
{
    if (m_music != nullptr) {
        holdRecordEvents(m_music->events);
        m_delay = m_music->delay;
    }
    // Place 1 sounds first; update changes over to place 0 once the record's delay has passed.
    startAt(1);
}

void MusicSea::update(float time)
{
    // A delay of 0 means the timer is off, and timerFires is then not called. It is cleared on
    // firing, so each arming switches once.
    if (m_delay > 0.0f && timerFires(m_delayStart, m_delay, time)) {
        m_delay = 0.0f;
        m_delayStart = 0.0f;
        if (m_jinglePlaying) {
            // The theme follows at the end of this jingle.
            m_switchPending = true;
        } else {
            // Both places must exist before anything is stopped; with a single event only the
            // fade-in happens.
            if (m_events.size() > 1) {
                stopAt(1);
                startAt(0);
            }
            fadeIn();
        }
    }
}

void MusicSea::onSoundStarted(const Core::Message& message)
{
    const char* path = pathOf(message);
    if (path == m_jingles) {
        m_jinglePlaying = true;
    } else if (path == m_theme) {
        m_themePlaying = true;
    }
}

void MusicSea::onSoundEnded(const Core::Message& message)
{
    const char* path = pathOf(message);
    // The end of the theme closes the circle: the jingles start and the delay is armed, after
    // which update brings the theme back.
    if (path == m_theme) {
        m_themePlaying = false;
        m_delay = kJingleSeconds;
        m_delayStart = 0.0f;
        startHeld(m_jingles);
    } else if (path == m_jingles) {
        m_jinglePlaying = false;
        // Carries out the switch that update put off: one pass over the held events starts the
        // theme and stops the jingles.
        if (m_switchPending) {
            m_switchPending = false;
            for (const Core::RefPtr<::Sound::Event>& event : m_events) {
                if (event->path() == m_theme) {
                    m_sound.startEvent(event.get());
                    fadeIn();
                } else if (event->path() == m_jingles) {
                    m_sound.stopEvent(event.get());
                }
            }
        }
    }
}

// ---- Town ----

MusicTown::MusicTown(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::MusicRecord* record,
                     std::int32_t region)
    : MusicState(sound, machine, kTown, record), m_jingles(intern(kJinglesPath)), m_theme(intern(kThemePath)),
      m_regionTrack(intern(kRegionPath)), m_region(region)
{
    subscribe(kSoundStartedId, this, &MusicTown::onSoundStarted);
    subscribe(kSoundEndedId, this, &MusicTown::onSoundEnded);
}

void MusicTown::enter()
{
    if (m_music != nullptr) {
        holdRecordEvents(m_music->events);
        m_firstDelay = m_music->delay;
    }
    // Set before the first event starts. The half puts the value midway between two whole numbers:
    // region 2 gives 2.5.
    for (const Core::RefPtr<::Sound::Event>& event : m_events) {
        if (const Core::RefPtr<::Sound::EventParameter> parameter = event->getParameter(kRegionParameter)) {
            parameter->setValue(static_cast<float>(m_region) + 0.5f);
        }
    }
    startAt(1);
}

void MusicTown::update(float time)
{
    // The first timer runs once, from the record's delay, and leads from place 1 to the region
    // track at place 2, or leaves that to the end of the jingle.
    if (m_firstDelay > 0.0f && timerFires(m_firstStart, m_firstDelay, time)) {
        m_firstDelay = 0.0f;
        if (m_jinglePlaying) {
            m_regionPending = true;
        } else {
            if (m_events.size() > 2) {
                stopAt(1);
                startAt(2);
            }
            fadeIn();
        }
    }
    // The second timer is armed whenever the theme or the region track ends, and leads back to
    // place 0.
    if (m_secondDelay > 0.0f && timerFires(m_secondStart, m_secondDelay, time)) {
        if (m_jinglePlaying) {
            m_themePending = true;
        } else {
            if (m_events.size() > 1) {
                stopAt(1);
                startAt(0);
            }
            fadeIn();
        }
        // Cleared in both cases; when a jingle is still playing, m_themePending alone carries the
        // switch on.
        m_secondDelay = 0.0f;
        m_secondStart = 0.0f;
    }
}

void MusicTown::onSoundStarted(const Core::Message& message)
{
    const char* path = pathOf(message);
    if (path == m_jingles) {
        m_jinglePlaying = true;
    } else if (path == m_theme) {
        m_themePlaying = true;
    } else if (path == m_regionTrack) {
        m_regionPlaying = true;
    }
}

void MusicTown::onSoundEnded(const Core::Message& message)
{
    const char* path = pathOf(message);
    // Theme and region track are both followed by jingles, each with its own delay until the theme
    // returns.
    if (path == m_theme) {
        m_themePlaying = false;
        m_secondDelay = kJinglesAfterTheme;
        m_secondStart = 0.0f;
        startHeld(m_jingles);
    } else if (path == m_regionTrack) {
        m_regionPlaying = false;
        m_secondDelay = kJinglesAfterRegion;
        m_secondStart = 0.0f;
        startHeld(m_jingles);
    } else if (path == m_jingles) {
        m_jinglePlaying = false;
        // With no switch waiting, the jingles are left to go on as they are.
        if (!m_themePending && !m_regionPending) {
            return;
        }
        for (const Core::RefPtr<::Sound::Event>& event : m_events) {
            if (event->path() == m_theme && m_themePending) {
                m_sound.startEvent(event.get());
                fadeIn();
                m_themePending = false;
            } else if (event->path() == m_regionTrack && m_regionPending) {
                m_sound.startEvent(event.get());
                fadeIn();
                m_regionPending = false;
            } else if (event->path() == m_jingles) {
                m_sound.stopEvent(event.get());
            }
        }
    }
}

// ---- Town battle ----

MusicTownBattle::MusicTownBattle(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::MusicRecord* record)
    : MusicState(sound, machine, kTownBattle, record), m_battle(intern(kBattlePath)), m_theme(intern(kThemePath))
{
    subscribe(kSoundEndedId, this, &MusicTownBattle::onSoundEnded);
}

void MusicTownBattle::enter()
{
    if (m_music != nullptr) {
        // The events are only fetched here; nothing sounds until update sees the delay pass.
        holdRecordEvents(m_music->events);
        m_delay = m_music->delay;
    }
}

void MusicTownBattle::update(float time)
{
    // Here 0 is a valid delay and -1 means off, unlike m_themeDelay below, where 0 means off.
    if (m_delay >= 0.0f && timerFires(m_delayStart, m_delay, time)) {
        m_delay = -1.0f;
        startHeld(m_battle);
        fadeIn();
    }
    if (m_themeDelay > 0.0f && timerFires(m_themeStart, m_themeDelay, time)) {
        startHeld(m_theme);
        m_themeDelay = 0.0f;
        m_themeStart = 0.0f;
    }
}

void MusicTownBattle::onSoundEnded(const Core::Message& message)
{
    const char* path = pathOf(message);
    // The end of either piece arms the theme, so after the opening battle music the theme keeps
    // returning, kThemeAfterEnd after each end.
    if (path == m_battle || path == m_theme) {
        m_themeDelay = kThemeAfterEnd;
        m_themeStart = 0.0f;
    }
}

// ---- Sea battle ----

MusicBattle::MusicBattle(Sound& sound, SoundStateMachine& machine, const SoundDataMgr::MusicRecord* record)
    : MusicState(sound, machine, kSeaBattle, record)
{
}

void MusicBattle::enter()
{
    if (m_music != nullptr && !m_music->events.empty()) {
        // Fetched without being played, unlike the main menu's event; update starts it after the
        // delay.
        hold(m_sound.getEvent(m_music->events.front()));
    }
    if (m_music != nullptr) {
        m_delay = m_music->delay;
    }
}

void MusicBattle::update(float time)
{
    if (m_delay >= 0.0f && timerFires(m_delayStart, m_delay, time)) {
        // A negative delay keeps the timer from firing again, so this state starts its music once;
        // it subscribes to no messages that could start it anew.
        m_delay = -1.0f;
        for (const Core::RefPtr<::Sound::Event>& event : m_events) {
            m_sound.startEvent(event.get());
        }
        fadeIn();
    }
}

} // namespace Client
