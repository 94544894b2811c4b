/*
 * Puts a kit event system behind the EventSystem interface. After init has set up the output and
 * load has brought in a project, the getters wrap kit objects for the caller. The static callbacks
 * have no object to work on, so the kit hands them the message queue as user data and they post to
 * it. That queue pointer is copied when an event, the music system or the low-level system is
 * fetched, so setMessageQueue has to come first. File callbacks look names up in the file tree,
 * and the mutex is held by init and the destructor.
 */
#include "sound/EventSystem/EventSystem_Fmod.h"

#include "core/Hash.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Report.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "platform/sound/SoundKit.h"
#include "sound/EventSystem/Wrap.h"
#include "sound/EventMsg.h"
#include "sound/EventSystem/Event_Fmod.h"
#include "sound/EventSystem/System_Fmod.h"
#include "sound/EventSystem/Wrappers_Fmod.h"
#include "sound/MediaPath.h"
#include "sound/SegmentMsg.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Sound {

namespace {

constexpr const char* kInitFunction = "Sound::EventSystem_Fmod::init";

// Taking the counted pointer by value keeps the message alive until queue.post has returned.
void post(Core::MessageQueue& queue, Core::RefPtr<Message> message) { queue.post(*message); }

// The kit's event callback types and the sub-types they are posted as (0: not an event message).
std::uint32_t eventSubType(int type)
{
    // Stolen events are absent here because eventCallback posts them before it asks for a
    // sub-type.
    switch (type) {
    case sndkit::kEventSoundDefStart: return Message::kSoundStarted;
    case sndkit::kEventSoundDefEnd: return Message::kSoundEnded;
    case sndkit::kEventFinished: return Message::kEventFinished;
    case sndkit::kEventNet: return Message::kEventNet;
    case sndkit::kEventSoundDefCreate: return Message::kSoundCreated;
    case sndkit::kEventSoundDefRelease: return Message::kSoundReleased;
    case sndkit::kEventSoundDefInfo: return Message::kSoundInfo;
    case sndkit::kEventStarted: return Message::kEventStarted;
    default: return 0;
    }
}

} // namespace

// Both pointers are stored as they are. The kit may be null, but the mutex is dereferenced without
// a test, so it must exist and outlive this object.
EventSystem_Fmod::EventSystem_Fmod(sndkit::EventSystem* kit, std::recursive_mutex* lock) : m_kit(kit), m_lock(lock) {}

EventSystem_Fmod::~EventSystem_Fmod()
{
    const std::lock_guard guard(*m_lock);
    // The net system is shut down while the kit event system still exists, as that is released
    // further down.
    if (m_net) {
        m_net->shutdown();
        m_net.reset();
    }
    // The low-level wrapper goes first: the kit system it names goes with the event system.
    m_system.reset();
    if (m_kit != nullptr) {
        m_kit->release();
        m_kit = nullptr;
    }
}

// Returns 0 on success, 1 without drivers, 2 for an old library, 3 without an output device, 4
// without the net system, 5 without a kit, 6 without a low-level system and 7 for any other
// failure. Speaker mode, buffer size and software format are set before m_kit->init because FMOD
// accepts them only before initialisation.
int EventSystem_Fmod::init(int maxChannels, int speakerModeCap, bool profiling)
{
    const std::lock_guard guard(*m_lock);
    if (m_kit == nullptr) {
        return 5;
    }
    sndkit::System* system = nullptr;
    m_kit->getSystemObject(&system);
    if (system == nullptr) {
        return 6;
    }
    std::uint32_t version = 0;
    system->getVersion(&version);
    // FMOD packs its version as hexadecimal digits, so 0x00043004 reads as 4.30.04 and a plain
    // comparison orders versions correctly. A version left at 0 counts as too old.
    if (version < kMinimumVersion) {
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kInitFunction,
                          "SOUND ERROR!  You are using an old version of FMOD %08x.  This program requires %08x\n",
                          version, kMinimumVersion);
        return 2;
    }
    int drivers = 0;
    system->getNumDrivers(&drivers);
    // Without a driver the output is switched to no sound and the method returns before
    // m_kit->init has run.
    if (drivers == 0) {
        system->setOutput(sndkit::kOutputNoSound);
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kInitFunction, "SOUND ERROR! no plugin drivers found.\n");
        return 1;
    }
    std::uint32_t caps = 0;
    int controlPanel = sndkit::kSpeakerStereo;
    system->getDriverCaps(0, &caps, nullptr, nullptr, &controlPanel);
    // The smaller mode value wins, so the cap can lower the control panel's choice but not raise
    // it. If the driver reports nothing, the choice stays stereo.
    system->setSpeakerMode(std::min(controlPanel, speakerModeCap));
    // An emulated driver gets ten blocks of 1024 samples, 10240 in all or about 213 ms at 48 kHz:
    // more delay in exchange for less stutter.
    if ((caps & sndkit::kCapsHardwareEmulated) != 0) {
        system->setDSPBufferSize(1024, 10);
    }
    char name[256] = {};
    system->getDriverInfo(0, name, sizeof name);
    // The buffer starts zeroed, so if the call writes nothing the name is empty and does not
    // match.
    if (std::strstr(name, "SigmaTel") != nullptr) {
        system->setSoftwareFormat(48000, sndkit::kFormatPcmFloat, 0, 0, 1);
    }
    // Profiling adds 0x20 to the kit flags, 0x21 against 0x01, and sets 0x40 in the event flags.
    // Both are variables because the retries below reuse them.
    std::uint32_t flags = profiling ? 0x21u : 0x01u;
    std::uint32_t eventFlags = profiling ? 0x40u : 0u;
    int result = m_kit->init(maxChannels, flags, nullptr, eventFlags);
    if (result == sndkit::ErrNetSocket) {
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kInitFunction,
                          "SOUND ERROR! net socket error! Disable profiling option.\n");
        flags = 0x01u;
        eventFlags = 0x40u;
        result = m_kit->init(maxChannels, flags, nullptr, eventFlags);
    }
    // Any failure still standing gets one more attempt in stereo, with the flags of the attempt
    // before. Only the result of this last attempt decides between 3 and 7.
    if (result != sndkit::Ok) {
        system->setSpeakerMode(sndkit::kSpeakerStereo);
        result = m_kit->init(maxChannels, flags, nullptr, eventFlags);
        if (result == sndkit::ErrOutputInit) {
            Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kInitFunction,
                              "SOUND ERROR! no sound output device connected!\n");
            return 3;
        }
        if (result != sndkit::Ok) {
            return 7;
        }
    }
    // Made only once the kit is initialised. If it fails, m_net is emptied again so that update
    // and the destructor skip it, while the kit stays initialised behind result 4.
    if (profiling) {
        m_net = wrap<NetEventSystem_Fmod>();
        if (!m_net->init(this, 0)) {
            m_net.reset();
            Core::raiseReport(kReportChannel, kSourceFile, __LINE__, kInitFunction,
                              "SOUND ERROR! no net event system available!\n");
            return 4;
        }
    }
    return 0;
}

void EventSystem_Fmod::setMediaPath(const char* path)
{
    // This path goes to the kit only; fileOpen puts MediaPath::get() before its names instead.
    if (m_kit != nullptr) {
        m_kit->setMediaPath(path);
    }
}

void EventSystem_Fmod::setPluginPath(const char* path)
{
    if (m_kit != nullptr) {
        m_kit->setPluginPath(path);
    }
}

bool EventSystem_Fmod::load(const char* nameOrData, std::uint32_t size)
{
    if (m_kit == nullptr) {
        return false;
    }
    const int result = m_kit->load(nameOrData, size, nullptr);
    // Only a bad file is reported with the kit's own text; other failures reach the caller as a
    // plain false.
    if (result == sndkit::ErrFileBad) {
        // The project is the game's data, yet a bad one only leaves the sound events off.
        Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Sound::EventSystem_Fmod::load",
                          "SOUND ERROR! the event project was refused: %s\n", m_kit->lastError().c_str());
    }
    return result == sndkit::Ok;
}

bool EventSystem_Fmod::unload() { return m_kit != nullptr && m_kit->unload() == sndkit::Ok; }

namespace {
// Gives "ships.fsb" for "sfx/ships.fsb" and the whole text when there is no slash. The result
// points into the argument, so it is valid only as long as that is.
const char* afterLastSlash(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}
} // namespace

void EventSystem_Fmod::preloadFSB(const char* path, Sound* sound)
{
    // The cast gives null both for a null sound and for one of another implementation, so the test
    // below covers both.
    auto* wrapped = dynamic_cast<Sound_Fmod*>(sound);
    if (m_kit == nullptr || path == nullptr || wrapped == nullptr) {
        return;
    }
    m_kit->preloadFSB(afterLastSlash(path), 0, wrapped->kit());
}

void EventSystem_Fmod::preloadFSBFile(const char* path)
{
    if (m_kit != nullptr) {
        // Unlike in preloadFSB, the path is passed on whole, folders included, and with no sound.
        m_kit->preloadFSB(path, 0, nullptr);
    }
}

bool EventSystem_Fmod::unloadFSB(const char* path)
{
    // The name is cut the same way as in preloadFSB, so both calls name the bank alike.
    return m_kit != nullptr && path != nullptr && m_kit->unloadFSB(afterLastSlash(path), 0) == sndkit::Ok;
}

Core::RefPtr<Event> EventSystem_Fmod::getEvent(const char* path)
{
    if (m_kit == nullptr || path == nullptr) {
        return {};
    }
    sndkit::Event* event = nullptr;
    if (m_kit->getEvent(path, sndkit::kEventModeDefault, &event) != sndkit::Ok || event == nullptr) {
        return {};
    }
    // The kit holds only the pointer, so the path must stay valid as long as the event. It is set
    // before the callback so that eventCallback finds it from the first notification on.
    event->setUserData(const_cast<char*>(path));
    // Serials count the events made, 0, 1, 2 and so on; a failed lookup uses none up.
    Core::RefPtr<Event> made = wrap<Event_Fmod>(event, path, m_serial++, m_lock);
    // The current queue is fixed into the event here; a later setMessageQueue does not reach
    // events already made.
    event->setCallback(&EventSystem_Fmod::eventCallback, m_queue);
    return made;
}

bool EventSystem_Fmod::hasEvent(const char* path)
{
    if (m_kit == nullptr || path == nullptr) {
        return false;
    }
    sndkit::Event* event = nullptr;
    const bool found =
        m_kit->getEvent(path, sndkit::kEventModeInfoOnly | sndkit::kEventModeErrorOnDisk, &event) == sndkit::Ok;
    // The lookup may hand out an event even when only information is wanted, so it is given back
    // here.
    if (event != nullptr) {
        event->release(false, false);
    }
    return found;
}

Core::RefPtr<EventGroup> EventSystem_Fmod::getGroup(const char* name)
{
    sndkit::EventGroup* group = nullptr;
    if (m_kit != nullptr) {
        // The result is not checked: on failure group stays null and goes to wrap as null, whereas
        // getCategory returns an empty reference itself.
        m_kit->getGroup(name, true, &group);
    }
    return wrap<EventGroup_Fmod>(group);
}

Core::RefPtr<EventCategory> EventSystem_Fmod::getMusicCategory()
{
    sndkit::EventCategory* category = nullptr;
    if (m_kit != nullptr) {
        m_kit->getMusicCategory(&category);
    }
    return wrap<EventCategory_Fmod>(category);
}

Core::RefPtr<EventCategory> EventSystem_Fmod::getCategoryByIndex(int index)
{
    sndkit::EventCategory* category = nullptr;
    if (m_kit == nullptr || m_kit->getCategoryByIndex(index, &category) != sndkit::Ok || category == nullptr) {
        return {};
    }
    return wrap<EventCategory_Fmod>(category);
}

Core::RefPtr<EventCategory> EventSystem_Fmod::getCategory(const char* name)
{
    sndkit::EventCategory* category = nullptr;
    if (m_kit == nullptr || m_kit->getCategory(name, &category) != sndkit::Ok || category == nullptr) {
        return {};
    }
    return wrap<EventCategory_Fmod>(category);
}

// This and the next three counters start at -1, which remains when there is no kit, so it can be
// told apart from a true count of 0.
int EventSystem_Fmod::getNumCategories()
{
    int count = -1;
    if (m_kit != nullptr) {
        m_kit->getNumCategories(&count);
    }
    return count;
}

int EventSystem_Fmod::getNumEvents()
{
    int count = -1;
    if (m_kit != nullptr) {
        m_kit->getNumEvents(&count);
    }
    return count;
}

int EventSystem_Fmod::getNumProjects()
{
    int count = -1;
    if (m_kit != nullptr) {
        m_kit->getNumProjects(&count);
    }
    return count;
}

int EventSystem_Fmod::getNumReverbPresets()
{
    int count = -1;
    if (m_kit != nullptr) {
        m_kit->getNumReverbPresets(&count);
    }
    return count;
}

Core::RefPtr<MusicSystem> EventSystem_Fmod::getMusicSystem()
{
    sndkit::MusicSystem* music = nullptr;
    if (m_kit != nullptr) {
        m_kit->getMusicSystem(&music);
    }
    Core::RefPtr<MusicSystem> made = wrap<MusicSystem_Fmod>(music);
    if (music != nullptr) {
        // Registered on each call with the current queue, so fetching the music system again after
        // setMessageQueue redirects its messages.
        music->setCallback(&EventSystem_Fmod::musicCallback, m_queue);
    }
    return made;
}

Core::RefPtr<System> EventSystem_Fmod::getSystem()
{
    // The first call does the set-up and later ones return the same wrapper. It installs the file
    // callbacks, so it must come before any loading that should read through the file tree.
    if (!m_system && m_kit != nullptr) {
        sndkit::System* system = nullptr;
        m_kit->getSystemObject(&system);
        if (system == nullptr) {
            return {};
        }
        system->setFileSystem(&EventSystem_Fmod::fileOpen, &EventSystem_Fmod::fileClose, &EventSystem_Fmod::fileRead,
                              &EventSystem_Fmod::fileSeek, static_cast<int>(kFileBlockAlign));
        m_system = Core::makeRef<System_Fmod>(system, false);
        system->setUserData(m_queue);
        // Low-level notifications are accepted and dropped.
        system->setCallback([](sndkit::System*, int, void*, void*) { return 0; });
    }
    // Adds a reference for the caller while m_system keeps its own; without a kit the result is
    // null.
    return Core::RefPtr<System>(m_system.get());
}

void EventSystem_Fmod::getMemoryInfo(MemoryInfo& info)
{
    if (m_kit != nullptr) {
        // Only info.used is filled in; without a kit it keeps the caller's value.
        m_kit->getMemoryInfo(&info.used);
    }
}

void EventSystem_Fmod::update()
{
    if (m_kit == nullptr) {
        return;
    }
    m_kit->update();
    if (m_net) {
        m_net->update();
    }
}

void EventSystem_Fmod::stopAllEvents(bool immediate)
{
    sndkit::EventProject* project = nullptr;
    // Only the first project is stopped, and nothing happens when none is loaded.
    if (m_kit != nullptr && m_kit->getProjectByIndex(0, &project) == sndkit::Ok && project != nullptr) {
        project->stopAllEvents(immediate);
    }
}

// ---- File callbacks --------------------------------------------------------------------------

int EventSystem_Fmod::fileOpen(const char* name, int, std::uint32_t* fileSize, void** handle, void** userData)
{
    if (name == nullptr) {
        return sndkit::Ok;
    }
    // The full name must fit the 128-character buffer whole: a cut name would open another file.
    const std::string full = MediaPath::get() + name;
    if (full.size() > MediaPath::kMaxFullName) {
        return sndkit::ErrFileNotFound;
    }
    Core::FsRoot* root = Core::FsRoot::instance();
    // The node is found by the hash of the full path, media path included. A missing root ends as
    // file not found, like a missing node.
    Core::FsNode* node = root != nullptr ? root->findNodeByHash(Core::hashString(0, full.c_str())) : nullptr;
    if (node == nullptr || node->isDirectory() || node->provider() == nullptr) {
        return sndkit::ErrFileNotFound;
    }
    Core::RefPtr<Core::FsHandle> opened = node->open();
    if (!opened) {
        return sndkit::ErrFileNotFound;
    }
    if (fileSize != nullptr) {
        *fileSize = 0;
        // The size is the position reached at the end of the file; a handle that cannot seek
        // reports 0.
        if (opened->seekTellSupported() && opened->seek(0, Core::FsHandle::SeekEnd) == Core::FsHandle::Success) {
            const std::int32_t end = opened->tell();
            *fileSize = end > 0 ? static_cast<std::uint32_t>(end) : 0u;
            // Goes back to the start, or the first fileRead would begin at the end of the file.
            opened->seek(0, Core::FsHandle::SeekStart);
        }
    }
    if (userData != nullptr) {
        *userData = nullptr;
    }
    // The reference passes to the kit, which holds it as a bare pointer until fileClose drops it.
    // When no handle is asked for, opened drops it on return.
    if (handle != nullptr) {
        *handle = opened.release();
    }
    return sndkit::Ok;
}

int EventSystem_Fmod::fileClose(void* handle, void*)
{
    if (handle == nullptr) {
        return sndkit::ErrInvalidParam;
    }
    static_cast<Core::FsHandle*>(handle)->removeReference();
    return sndkit::Ok;
}

int EventSystem_Fmod::fileRead(void* handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead, void*)
{
    if (handle == nullptr) {
        return sndkit::ErrInvalidParam;
    }
    auto* file = static_cast<Core::FsHandle*>(handle);
    // read takes a signed size, so a request of 0x80000000 is cut to 0x7FFFFFFF instead of turning
    // negative.
    const std::int32_t ask = static_cast<std::int32_t>(std::min<std::uint32_t>(size, 0x7FFFFFFFu));
    const std::int32_t read = file->read(buffer, ask);
    if (bytesRead != nullptr) {
        *bytesRead = read > 0 ? static_cast<std::uint32_t>(read) : 0u;
    }
    // The handle's state decides, not the count, so a short read is still Ok while the handle is.
    return file->isOk() ? sndkit::Ok : sndkit::ErrFileEof;
}

int EventSystem_Fmod::fileSeek(void* handle, std::uint32_t position, void*)
{
    if (handle == nullptr) {
        return sndkit::ErrInvalidParam;
    }
    auto* file = static_cast<Core::FsHandle*>(handle);
    // Positions above 0x7FFFFFFF would become negative in the signed seek, so they are refused
    // first.
    if (position > 0x7FFFFFFFu ||
        file->seek(static_cast<std::int32_t>(position), Core::FsHandle::SeekStart) != Core::FsHandle::Success) {
        return sndkit::ErrInvalidParam;
    }
    return sndkit::Ok;
}

// ---- Kit callbacks ---------------------------------------------------------------------------

int EventSystem_Fmod::eventCallback(sndkit::Event* event, int type, void*, void*, void* userData)
{
    auto* queue = static_cast<Core::MessageQueue*>(userData);
    if (queue == nullptr) {
        return 2;
    }
    // Reads back the pointer stored by getEvent; it stays null when the kit passes no event.
    void* path = nullptr;
    if (event != nullptr) {
        event->getUserData(&path);
    }
    if (type == sndkit::kEventStolen) {
        sndkit::EventInfo info{};
        if (event != nullptr) {
            event->getInfo(nullptr, nullptr, &info);
        }
        // A plain Message, so unlike the EventMsg below it carries no path.
        post(*queue, Core::makeRef<Message>(Message::kEventStolen));
        return 0;
    }
    const std::uint32_t subType = eventSubType(type);
    // Unknown types are printed and still answered with 0, so the kit sees no error.
    if (subType == 0) {
        std::printf("Unhandled FMOD event callback type: %d\n", type);
        return 0;
    }
    post(*queue, wrap<EventMsg>(subType, static_cast<const char*>(path)));
    return 0;
}

int EventSystem_Fmod::musicCallback(int type, void* parameter1, void*, void* userData)
{
    auto* queue = static_cast<Core::MessageQueue*>(userData);
    if (queue == nullptr) {
        return 2;
    }
    // The pointer carries a number, not an address: 0x2A arrives as 42. Only the low 32 bits are
    // kept, and only the two segment messages use them.
    const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parameter1));
    switch (type) {
    case sndkit::kMusicSegmentStart: post(*queue, wrap<SegmentMsg>(Message::kSegmentStart, value)); break;
    case sndkit::kMusicSegmentEnd: post(*queue, wrap<SegmentMsg>(Message::kSegmentEnd, value)); break;
    case sndkit::kMusicReset: post(*queue, Core::makeRef<Message>(Message::kMusicReset)); break;
    case sndkit::kMusicPaused: post(*queue, Core::makeRef<Message>(Message::kMusicPaused)); break;
    default: std::printf("Unhandled FMOD music callback type: %d\n", type); break;
    }
    return 0;
}

} // namespace Sound
