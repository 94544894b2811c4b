/*
 * Declares wrappers that put the layer's event, music and profiling interfaces over raw kit
 * pointers. Group and category wrappers only borrow their kit object, a music prompt wrapper
 * releases its own, and the music system wrapper resets the kit's music when it goes. Control
 * starts from a wrapper handed out by the layer and moves down through lookups, from group to
 * child group, category to child category or channel group, and music system to prompt. The
 * profiling wrapper holds no kit pointer, just the port it was last given.
 */
#pragma once
// The wrappers of the layer's groups, categories, music and profiling connection; none locks by
// itself (their callers serialise).
#include "sound/EventSystem/EventCategory.h"
#include "sound/EventSystem/EventGroup.h"
#include "sound/EventSystem/MusicPrompt.h"
#include "sound/EventSystem/MusicSystem.h"
#include "sound/EventSystem/NetEventSystem.h"

namespace sndkit {
class EventCategory;
class EventGroup;
class MusicPrompt;
class MusicSystem;
} // namespace sndkit

namespace Sound {

// The event system owns the kit group: the wrapper releases nothing.
class EventGroup_Fmod : public EventGroup {
public:
    // A null kit pointer is accepted: the methods test for it and fall back to a default answer or
    // to doing nothing.
    explicit EventGroup_Fmod(sndkit::EventGroup* kit) : m_kit(kit) {}

    void loadEventData(int resource, int mode) override;
    void freeEventData() override;
    Core::RefPtr<EventGroup> getGroupByIndex(int index) override;
    Core::RefPtr<EventGroup> getGroup(const char* name) override;
    bool hasEvent(const char* name) override;
    void eventInfoByIndex(int index) override;
    int getPropertyByIndex(int index) override;
    int getProperty(const char* name) override;
    int getState() override;
    int getNumEvents() override;
    int getNumGroups() override;
    int getNumProperties() override;
    void getMemoryInfo(MemoryInfo& info) override;

    // Gives the borrowed kit group, which may be null.
    sndkit::EventGroup* kit() const { return m_kit; }

private:
    sndkit::EventGroup* m_kit;
};

// Borrows its kit category and has no destructor of its own, so any number of wrappers can stand
// for one category and come and go without touching it.
class EventCategory_Fmod : public EventCategory {
public:
    explicit EventCategory_Fmod(sndkit::EventCategory* kit) : m_kit(kit) {}

    Core::RefPtr<EventCategory> getCategoryByIndex(int index) override;
    Core::RefPtr<EventCategory> getCategory(const char* name) override;
    Core::RefPtr<ChannelGroup> getChannelGroup() override;
    void getInfo(int& index, const char*& name) override;
    void setMute(bool mute) override;
    bool getMute() override;
    int getNumCategories() override;
    int getNumEvents() override;
    void setPaused(bool paused) override;
    bool getPaused() override;
    void setPitch(float pitch) override;
    float getPitch() override;
    void setVolume(float volume) override;
    float getVolume() override;
    void stopAllEvents() override;
    void getMemoryInfo(MemoryInfo& info) override;

    sndkit::EventCategory* kit() const { return m_kit; }

private:
    sndkit::EventCategory* m_kit;
};

// Owns its kit prompt and releases it in the destructor. Make exactly one wrapper for each
// prepared prompt, since a second one would release it again.
class MusicPrompt_Fmod : public MusicPrompt {
public:
    explicit MusicPrompt_Fmod(sndkit::MusicPrompt* kit) : m_kit(kit) {}
    ~MusicPrompt_Fmod() override;

    void begin() override;
    void end() override;
    bool isActive() override;
    void getMemoryInfo(MemoryInfo& info) override;

private:
    sndkit::MusicPrompt* m_kit;
};

// Resets the kit's music at the end.
class MusicSystem_Fmod : public MusicSystem {
public:
    // Think of the destructor when building one of these for a short query: when the wrapper goes,
    // the music is reset, even if it was playing before.
    explicit MusicSystem_Fmod(sndkit::MusicSystem* kit) : m_kit(kit) {}
    ~MusicSystem_Fmod() override;

    bool getMute() override;
    void setMute(bool mute) override;
    bool getPaused() override;
    void setPaused(bool paused) override;
    float getVolume() override;
    void setVolume(float volume) override;
    void promptCue(std::uint32_t cue) override;
    Core::RefPtr<MusicPrompt> prepareCue(std::uint32_t cue) override;
    void setParameterValue(std::uint32_t id, float value) override;
    float getParameterValue(std::uint32_t id) override;
    void reset() override;
    void loadSoundData(int resource, int mode) override;
    void freeSoundData(bool wait) override;
    void getMemoryInfo(MemoryInfo& info) override;

    sndkit::MusicSystem* kit() const { return m_kit; }

private:
    sndkit::MusicSystem* m_kit;
};

// The profiling connection (a null object of the layer: it opens no port).
class NetEventSystem_Fmod : public NetEventSystem {
public:
    // Taken by init when the caller passes port 0.
    static constexpr int kDefaultPort = 17997;

    bool init(EventSystem* system, int port) override;
    void update() override;
    void shutdown() override;
    int getVersion() override;
    // Shows the port chosen by the last init, whether or not that init succeeded, and 0 before the
    // first one.
    int port() const { return m_port; }

private:
    int m_port = 0;
};

} // namespace Sound
