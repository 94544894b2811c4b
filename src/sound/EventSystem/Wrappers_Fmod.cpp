/*
 * Forwards calls on event groups, categories, music and the profiling connection to the kit. A
 * typical getter presets a local to a fallback, passes its address to the kit if the wrapped
 * pointer is not null, and returns the local, so a wrapper around null still gives a defined
 * answer. Result codes are read only where success decides the outcome: the group, category and
 * event lookups and the start of the profiling connection. A successful group or category lookup
 * makes a new wrapper, so two lookups of one name give two wrappers that share a kit object.
 */
#include "sound/EventSystem/Wrappers_Fmod.h"

#include "platform/sound/SoundKit.h"
#include "sound/EventSystem/Wrap.h"
#include "sound/EventSystem/EventSystem_Fmod.h"
#include "sound/EventSystem/System_Fmod.h"

namespace Sound {

// ---- Groups ----------------------------------------------------------------------------------

void EventGroup_Fmod::loadEventData(int resource, int mode)
{
    if (m_kit != nullptr) {
        m_kit->loadEventData(resource, mode);
    }
}
void EventGroup_Fmod::freeEventData()
{
    if (m_kit != nullptr) {
        m_kit->freeEventData(nullptr, true);
    }
}
Core::RefPtr<EventGroup> EventGroup_Fmod::getGroupByIndex(int index)
{
    sndkit::EventGroup* group = nullptr;
    // The null test has to stand first, as the short circuit keeps the kit from being called
    // through a null pointer. A refused index gives an empty reference, which the caller must
    // test.
    if (m_kit == nullptr || m_kit->getGroupByIndex(index, true, &group) != sndkit::Ok) {
        return {};
    }
    // The temporary from wrap turns into a reference to the base class by release and adopt, so
    // the single count of the new object moves over and is not raised again.
    return wrap<EventGroup_Fmod>(group);
}
Core::RefPtr<EventGroup> EventGroup_Fmod::getGroup(const char* name)
{
    sndkit::EventGroup* group = nullptr;
    if (m_kit == nullptr || m_kit->getGroup(name, true, &group) != sndkit::Ok) {
        return {};
    }
    return wrap<EventGroup_Fmod>(group);
}
bool EventGroup_Fmod::hasEvent(const char* name)
{
    sndkit::Event* event = nullptr;
    // The result code alone answers the question. The event is asked for in info-only mode because
    // nothing here is going to play it.
    if (m_kit == nullptr || m_kit->getEvent(name, sndkit::kEventModeInfoOnly, &event) != sndkit::Ok) {
        return false;
    }
    // The event was fetched just for the test, so it is given back at once. If the kit reports Ok
    // but leaves the pointer null, the answer is still true.
    if (event != nullptr) {
        event->release(false, false);
    }
    return true;
}
void EventGroup_Fmod::eventInfoByIndex(int index)
{
    sndkit::Event* event = nullptr;
    if (m_kit == nullptr || m_kit->getEventByIndex(index, sndkit::kEventModeInfoOnly, &event) != sndkit::Ok ||
        event == nullptr) {
        return;
    }
    sndkit::EventInfo info{};
    event->getInfo(nullptr, nullptr, &info);
    event->release(false, false);
}
int EventGroup_Fmod::getPropertyByIndex(int index)
{
    if (m_kit != nullptr) {
        m_kit->getPropertyByIndex(index, nullptr);
    }
    return 0;
}
int EventGroup_Fmod::getProperty(const char* name)
{
    if (m_kit != nullptr) {
        m_kit->getProperty(name, nullptr);
    }
    return 0;
}
int EventGroup_Fmod::getState()
{
    // A null group reports state 4, and so does a kit call that leaves the variable unwritten. The
    // kit wants an unsigned word, hence the cast on return.
    std::uint32_t state = 4;
    if (m_kit != nullptr) {
        m_kit->getState(&state);
    }
    return static_cast<int>(state);
}
int EventGroup_Fmod::getNumEvents()
{
    // Group counts start from 0 while category counts start from -1. A caller can therefore tell a
    // null category from an empty one, but not a null group from an empty one.
    int count = 0;
    if (m_kit != nullptr) {
        m_kit->getNumEvents(&count);
    }
    return count;
}
int EventGroup_Fmod::getNumGroups()
{
    int count = 0;
    if (m_kit != nullptr) {
        m_kit->getNumGroups(&count);
    }
    return count;
}
int EventGroup_Fmod::getNumProperties()
{
    int count = 0;
    if (m_kit != nullptr) {
        m_kit->getNumProperties(&count);
    }
    return count;
}
void EventGroup_Fmod::getMemoryInfo(MemoryInfo& info)
{
    // Just the used word goes to the kit. The other three words stay as the caller set them, and
    // with a null group used does too.
    if (m_kit != nullptr) {
        m_kit->getMemoryInfo(&info.used);
    }
}

// ---- Categories ------------------------------------------------------------------------------

Core::RefPtr<EventCategory> EventCategory_Fmod::getCategoryByIndex(int index)
{
    sndkit::EventCategory* category = nullptr;
    // Works like the group lookups: the wrapper is built only after Ok, and a null category, bad
    // index or other failure gives an empty reference.
    if (m_kit == nullptr || m_kit->getCategoryByIndex(index, &category) != sndkit::Ok) {
        return {};
    }
    return wrap<EventCategory_Fmod>(category);
}
Core::RefPtr<EventCategory> EventCategory_Fmod::getCategory(const char* name)
{
    sndkit::EventCategory* category = nullptr;
    if (m_kit == nullptr || m_kit->getCategory(name, &category) != sndkit::Ok) {
        return {};
    }
    return wrap<EventCategory_Fmod>(category);
}
Core::RefPtr<ChannelGroup> EventCategory_Fmod::getChannelGroup()
{
    sndkit::ChannelGroup* group = nullptr;
    if (m_kit != nullptr) {
        m_kit->getChannelGroup(&group);
    }
    // Marked as not owned, so dropping the wrapper leaves the kit group in place. The reference is
    // never empty: without a kit group it holds a wrapper around null, so testing the reference
    // does not tell whether a group was found.
    return wrap<ChannelGroup_Fmod>(group, false);
}
void EventCategory_Fmod::getInfo(int& index, const char*& name)
{
    // Both outputs are reset first, so a null category yields -1 and a null name, not whatever the
    // caller's variables held before.
    index = -1;
    name = nullptr;
    if (m_kit != nullptr) {
        // The kit writes through a char**, and the address of the caller's const char* does not
        // convert to that, so the text passes through a local.
        char* text = nullptr;
        m_kit->getInfo(&index, &text);
        // No copy is made here: the name points at the kit's own text, so the caller must not free
        // it.
        name = text;
    }
}
void EventCategory_Fmod::setMute(bool mute)
{
    if (m_kit != nullptr) {
        m_kit->setMute(mute);
    }
}
bool EventCategory_Fmod::getMute()
{
    bool mute = false;
    if (m_kit != nullptr) {
        m_kit->getMute(&mute);
    }
    return mute;
}
int EventCategory_Fmod::getNumCategories()
{
    int count = -1;
    if (m_kit != nullptr) {
        m_kit->getNumCategories(&count);
    }
    return count;
}
int EventCategory_Fmod::getNumEvents()
{
    int count = -1;
    if (m_kit != nullptr) {
        m_kit->getNumEvents(&count);
    }
    return count;
}
void EventCategory_Fmod::setPaused(bool paused)
{
    if (m_kit != nullptr) {
        m_kit->setPaused(paused);
    }
}
bool EventCategory_Fmod::getPaused()
{
    bool paused = false;
    if (m_kit != nullptr) {
        m_kit->getPaused(&paused);
    }
    return paused;
}
void EventCategory_Fmod::setPitch(float pitch)
{
    if (m_kit != nullptr) {
        m_kit->setPitch(pitch);
    }
}
float EventCategory_Fmod::getPitch()
{
    float pitch = 0.0f;
    if (m_kit != nullptr) {
        m_kit->getPitch(&pitch);
    }
    return pitch;
}
void EventCategory_Fmod::setVolume(float volume)
{
    if (m_kit != nullptr) {
        m_kit->setVolume(volume);
    }
}
float EventCategory_Fmod::getVolume()
{
    // A negative start value marks a volume that was not read, which 0 could not do because it
    // also means silence.
    float volume = -1.0f;
    if (m_kit != nullptr) {
        m_kit->getVolume(&volume);
    }
    return volume;
}
void EventCategory_Fmod::stopAllEvents()
{
    if (m_kit != nullptr) {
        m_kit->stopAllEvents();
    }
}
void EventCategory_Fmod::getMemoryInfo(MemoryInfo& info)
{
    if (m_kit != nullptr) {
        m_kit->getMemoryInfo(&info.used);
    }
}

// ---- Music -----------------------------------------------------------------------------------

MusicPrompt_Fmod::~MusicPrompt_Fmod()
{
    // A prompt is owned, unlike a group or category, so it is released here. The pointer is null
    // when prepareCue got no prompt from the kit.
    if (m_kit != nullptr) {
        m_kit->release();
    }
}
void MusicPrompt_Fmod::begin()
{
    if (m_kit != nullptr) {
        m_kit->begin();
    }
}
void MusicPrompt_Fmod::end()
{
    if (m_kit != nullptr) {
        m_kit->end();
    }
}
bool MusicPrompt_Fmod::isActive()
{
    bool active = false;
    if (m_kit != nullptr) {
        m_kit->isActive(&active);
    }
    return active;
}
void MusicPrompt_Fmod::getMemoryInfo(MemoryInfo& info)
{
    if (m_kit != nullptr) {
        m_kit->getMemoryInfo(&info.used);
    }
}

MusicSystem_Fmod::~MusicSystem_Fmod()
{
    // Resets the music but does not release the kit object, which this wrapper does not own. With
    // two wrappers on one kit music system, dropping either resets the music for both.
    if (m_kit != nullptr) {
        m_kit->reset();
    }
}
bool MusicSystem_Fmod::getMute()
{
    bool mute = false;
    if (m_kit != nullptr) {
        m_kit->getMute(&mute);
    }
    return mute;
}
void MusicSystem_Fmod::setMute(bool mute)
{
    if (m_kit != nullptr) {
        m_kit->setMute(mute);
    }
}
bool MusicSystem_Fmod::getPaused()
{
    bool paused = false;
    if (m_kit != nullptr) {
        m_kit->getPaused(&paused);
    }
    return paused;
}
void MusicSystem_Fmod::setPaused(bool paused)
{
    if (m_kit != nullptr) {
        m_kit->setPaused(paused);
    }
}
float MusicSystem_Fmod::getVolume()
{
    float volume = -1.0f;
    if (m_kit != nullptr) {
        m_kit->getVolume(&volume);
    }
    return volume;
}
void MusicSystem_Fmod::setVolume(float volume)
{
    if (m_kit != nullptr) {
        m_kit->setVolume(volume);
    }
}
void MusicSystem_Fmod::promptCue(std::uint32_t cue)
{
    if (m_kit != nullptr) {
        m_kit->promptCue(cue);
    }
}
Core::RefPtr<MusicPrompt> MusicSystem_Fmod::prepareCue(std::uint32_t cue)
{
    // A wrapper comes back even if the kit prepares nothing. Around a null prompt, begin and end
    // do nothing and isActive answers false, so a caller can use the result without testing it.
    sndkit::MusicPrompt* prompt = nullptr;
    if (m_kit != nullptr) {
        m_kit->prepareCue(cue, &prompt);
    }
    return wrap<MusicPrompt_Fmod>(prompt);
}
void MusicSystem_Fmod::setParameterValue(std::uint32_t id, float value)
{
    if (m_kit != nullptr) {
        m_kit->setParameterValue(id, value);
    }
}
float MusicSystem_Fmod::getParameterValue(std::uint32_t id)
{
    // An unread parameter gives 0, which cannot be told from a parameter whose value is 0.
    float value = 0.0f;
    if (m_kit != nullptr) {
        m_kit->getParameterValue(id, &value);
    }
    return value;
}
void MusicSystem_Fmod::reset()
{
    if (m_kit != nullptr) {
        m_kit->reset();
    }
}
void MusicSystem_Fmod::loadSoundData(int resource, int mode)
{
    if (m_kit != nullptr) {
        m_kit->loadSoundData(resource, mode);
    }
}
void MusicSystem_Fmod::freeSoundData(bool wait)
{
    if (m_kit != nullptr) {
        m_kit->freeSoundData(wait);
    }
}
void MusicSystem_Fmod::getMemoryInfo(MemoryInfo& info)
{
    if (m_kit != nullptr) {
        m_kit->getMemoryInfo(&info.used);
    }
}

// ---- The profiling connection ----------------------------------------------------------------

bool NetEventSystem_Fmod::init(EventSystem* system, int port)
{
    // The cast gives null both for a null system and for one of another implementation. Either way
    // init returns false and the kit is not called.
    auto* wrapped = dynamic_cast<EventSystem_Fmod*>(system);
    // Port 0 selects the default: init(system, 0) uses 17997, while init(system, 5000) uses 5000.
    // The choice is stored before the kit call, so port() reports it even after a failed init.
    m_port = port != 0 ? port : kDefaultPort;
    return wrapped != nullptr && sndkit::netEventSystemInit(wrapped->kit(), m_port) == sndkit::Ok;
}
// These kit functions take no handle, so nothing ties update or shutdown to the wrapper that
// called init.
void NetEventSystem_Fmod::update() { sndkit::netEventSystemUpdate(); }
void NetEventSystem_Fmod::shutdown() { sndkit::netEventSystemShutdown(); }
int NetEventSystem_Fmod::getVersion()
{
    std::uint32_t version = 0;
    sndkit::netEventSystemGetVersion(&version);
    return static_cast<int>(version);
}

} // namespace Sound
