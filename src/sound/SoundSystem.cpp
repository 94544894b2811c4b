/*
 * Runs the sound service: init builds the event system, its managers and a thread that keeps
 * updating the kit; shutdown ends the thread and releases them. Event and resource calls take
 * m_lock, the same lock that pass holds around an update. A second lock, m_stepLock, covers the
 * thread's state changes and step counters, and m_stepChanged announces them. A project goes from
 * requestResource into m_requested; processLoaded later hands its bytes to the event system, moves
 * it to m_loaded and posts a message.
 */
#include "sound/SoundSystem.h"

#include "core/Core.h"
#include "core/Hash.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FileBytesResource.h"
#include "core/Vfs/GenericManager.h"
#include "platform/kit/MemoryAllocator.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/sound/SoundKit.h"
#include "sound/EventManager.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventGroup.h"
#include "sound/EventSystem/EventSystem_Fmod.h"
#include "sound/EventSystem/System.h"
#include "sound/EventSystem/ChannelGroup.h"
#include "sound/HttpSoundHandle.h"
#include "sound/MediaPath.h"
#include "sound/ResourceMessage.h"
#include "sound/SoundManager.h"
#include "sound/SoundResourceManager.h"

#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace Sound {

namespace {

// Both the gap between two free-running passes and the longest time waitWhile sleeps before it
// looks again.
constexpr auto kPause = std::chrono::milliseconds(1);

// The kit's memory comes from the calling thread's heap, as every counted object's does; each
// block keeps its size in front of it.
constexpr std::size_t kHeader = 16;

kit::MemoryAllocator& kitHeap() { return kit::MemoryRouter::currentHeap(); }

// Asks for 16 bytes more than wanted and returns the address behind them: a request for 100 takes
// a block of 116, with the number 100 at its start.
void* kitAlloc(std::uint32_t size, std::uint32_t, const char*)
{
    auto* block = static_cast<char*>(kitHeap().blockAlloc(size + kHeader));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

void kitFree(void* pointer, std::uint32_t, const char*)
{
    if (pointer == nullptr) {
        return;
    }
    char* block = static_cast<char*>(pointer) - kHeader;
    std::uint32_t size = 0;
    // The heap wants the block's full size back, which the kit does not pass, so it is read from
    // the header.
    std::memcpy(&size, block, sizeof size);
    kitHeap().blockFree(block, size + kHeader);
}

// A null pointer makes this a plain allocation. When no new block can be had, the result is null
// and the old block stays valid with its contents.
void* kitRealloc(void* pointer, std::uint32_t size, std::uint32_t type, const char* source)
{
    void* moved = kitAlloc(size, type, source);
    if (moved != nullptr && pointer != nullptr) {
        std::uint32_t old = 0;
        std::memcpy(&old, static_cast<char*>(pointer) - kHeader, sizeof old);
        // The smaller size bounds the copy: growing from 100 to 200 copies 100 bytes, shrinking
        // from 200 to 50 copies 50.
        std::memcpy(moved, pointer, std::min(old, size));
        kitFree(pointer, type, source);
    }
    return moved;
}

void post(Core::MessageQueue& queue, std::uint32_t subType, std::uint32_t id)
{
    const auto message = Core::makeRef<ResourceMessage>(subType, id);
    queue.post(*message);
}

} // namespace

// The queue is made here and kept through shutdown, so messageQueue() has an object to return
// before init and after shutdown too.
SoundSystem::SoundSystem() : m_queue(Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue(kQueueName))) {}

SoundSystem::~SoundSystem() { shutdown(); }

// A call on an initialised system returns kOk and ignores its arguments.
int SoundSystem::init(Core::Core* owner, const StartupValues& values, int speakerModeCap, bool profiling)
{
    const std::lock_guard guard(m_lock);
    if (m_initialised) {
        return kOk;
    }
    if (owner == nullptr) {
        return kNoLowLevelSystem;
    }
    m_owner = owner;
    m_profiling = profiling;
    // Has to come before the event system is created, so that the kit's memory goes through these
    // functions from the beginning.
    sndkit::memoryInitialize(nullptr, 0, &kitAlloc, &kitRealloc, &kitFree, sndkit::kMemoryAll);

    const int result = initEventSystem(values, speakerModeCap);
    if (result != kOk) {
        m_initialised = false;
        return result;
    }
    m_resourceManager = Core::makeRef<SoundResourceManager>(m_eventSystem.get(), m_system.get());
    if (m_profiling) {
        m_statusPage = HttpSoundHandle::registerPages(this);
    }
    try {
        // This call still holds m_lock, so the new thread's first pass waits until init has
        // returned.
        m_thread = os::Thread(kThreadName, [this] { threadMain(); });
        m_threadStarted = true;
    } catch (const std::system_error&) {
        // A thread that never started is never waited for.
        m_threadStarted = false;
        return kInitFailed;
    }
    m_initialised = true;
    return kOk;
}

int SoundSystem::initEventSystem(const StartupValues& values, int speakerModeCap)
{
    // The event system outlives a failed init, so another init gives kEventSystemExists until
    // shutdown has released it.
    if (m_eventSystem) {
        return kEventSystemExists;
    }
    sndkit::EventSystem* kit = nullptr;
    sndkit::eventSystemCreate(&kit);
    auto eventSystem = Core::makeRef<EventSystem_Fmod>(kit, &m_lock);
    m_eventSystem = eventSystem.get();
    eventSystem->setMessageQueue(m_queue.get());
    m_system = eventSystem->getSystem();
    // The queue and the channel limits are set before the event system's own init below.
    if (m_system) {
        m_system->setMessageQueue(m_queue.get());
        m_system->setSoftwareChannels(values.maxVirtualChannels);
        m_system->setHardwareChannels(values.min2d, values.max2d, values.min3d, values.max3d);
    }
    const int result = eventSystem->init(values.maxVirtualChannels, speakerModeCap, m_profiling);
    if (result == kOk) {
        m_soundManager = Core::makeRef<SoundManager>(m_system.get());
        m_eventManager = Core::makeRef<EventManager>(m_eventSystem.get());
    }
    return result;
}

// The state changes under m_stepLock so that a waiter cannot check the old state, miss the
// notification and then sleep on.
void SoundSystem::setThreadState(std::int32_t state)
{
    {
        const std::lock_guard guard(m_stepLock);
        m_threadState.store(state, std::memory_order_release);
    }
    m_stepChanged.notify_all();
}

void SoundSystem::threadMain()
{
    // The plain pointer is enough: m_owner keeps the core until shutdown has joined this thread.
    Core::Core* owner = m_owner.get();
    const bool registered = owner != nullptr && owner->memorySystem() != nullptr;
    if (registered) {
        owner->initThread(false);
    }
    updateLoop();
    if (registered) {
        owner->exitThread();
    }
    setThreadState(kThreadLeft);
}

void SoundSystem::pass()
{
    const std::lock_guard guard(m_lock);
    if (m_eventSystem) {
        m_eventSystem->update();
    }
}

void SoundSystem::updateLoop()
{
    {
        // Moves on only from kThreadNotRunning, so any other state already set is not overwritten.
        const std::lock_guard guard(m_stepLock);
        std::int32_t expected = kThreadNotRunning;
        m_threadState.compare_exchange_strong(expected, kThreadRunning, std::memory_order_acq_rel);
    }
    m_stepChanged.notify_all();
    while (threadState() == kThreadRunning) {
        if (!m_manualStep) {
            pass();
            // The sleep comes after pass has released m_lock, which gives other callers their
            // chance at it.
            std::this_thread::sleep_for(kPause);
            continue;
        }
        {
            std::unique_lock lock(m_stepLock);
            m_stepChanged.wait(lock, [&] { return m_stepsAsked > m_stepsDone || threadState() != kThreadRunning; });
            if (threadState() != kThreadRunning) {
                break;
            }
        }
        // m_stepLock is free during the pass, so other threads can read or change the step state
        // while the kit updates.
        pass();
        {
            const std::lock_guard guard(m_stepLock);
            ++m_stepsDone;
        }
        m_stepChanged.notify_all();
    }
}

// Each call takes the next number as its target: with 4 steps asked and done, it asks for number 5
// and returns once m_stepsDone reaches 5. It needs manual mode, because the free-running loop does
// not advance m_stepsDone and the wait would end only with a stop request.
void SoundSystem::step()
{
    std::unique_lock lock(m_stepLock);
    if (!m_threadStarted || threadState() >= kThreadStopRequested) {
        return;
    }
    const std::uint64_t target = ++m_stepsAsked;
    m_stepChanged.notify_all();
    m_stepChanged.wait(lock, [&] { return m_stepsDone >= target || threadState() >= kThreadStopRequested; });
}

// The wait is timed because a thread may finish without a notification; m_thread.finished() is
// then seen at the next look.
void SoundSystem::waitWhile(std::int32_t state)
{
    std::unique_lock lock(m_stepLock);
    while (threadState() == state && !m_thread.finished()) {
        m_stepChanged.wait_for(lock, kPause);
    }
}

// Can be called repeatedly, and the destructor calls it again. The caller must not hold the sound
// lock while the thread runs: the thread may need it to finish a pass, and this call would wait
// for ever.
void SoundSystem::shutdown()
{
    if (m_threadStarted) {
        // The thread may not have started its loop yet: wait for it, then for its end.
        waitWhile(kThreadNotRunning);
        {
            const std::lock_guard guard(m_stepLock);
            // Only a running loop is asked to stop; if the thread has already left, its state
            // stays and the next wait returns at once.
            std::int32_t expected = kThreadRunning;
            m_threadState.compare_exchange_strong(expected, kThreadStopRequested, std::memory_order_acq_rel);
        }
        m_stepChanged.notify_all();
        waitWhile(kThreadStopRequested);
        m_thread.join();
        m_threadStarted = false;
    }
    // Taken only after the join, since the thread's last pass may need this lock. The managers go
    // before the systems, to which they hold uncounted pointers.
    const std::lock_guard guard(m_lock);
    m_statusPage.reset();
    m_requested.clear();
    m_loaded.clear();
    if (m_eventManager) {
        m_eventManager->clear();
        m_eventManager.reset();
    }
    m_soundManager.reset();
    m_resourceManager.reset();
    m_system.reset();
    m_eventSystem.reset();
    m_owner.reset();
    m_initialised = false;
}

void SoundSystem::setMediaPath(const char* path) { MediaPath::set(path); }

Core::RefPtr<Event> SoundSystem::getEvent(const char* path)
{
    const std::lock_guard guard(m_lock);
    if (!m_eventSystem) {
        return {};
    }
    Core::RefPtr<Event> event = m_eventSystem->getEvent(path);
    if (event && event->isUsable()) {
        // The instance's own volume, applied once.
        event->setVolume(event->getVolume());
    }
    return event;
}

Core::RefPtr<Event> SoundSystem::findEvent(const char* path)
{
    const std::lock_guard guard(m_lock);
    return m_eventManager ? m_eventManager->find(path) : Core::RefPtr<Event>();
}

void SoundSystem::startEvent(Event* event)
{
    const std::lock_guard guard(m_lock);
    if (event != nullptr && event->isUsable()) {
        event->start();
    }
}

void SoundSystem::stopEvent(const char* path)
{
    const std::lock_guard guard(m_lock);
    if (!m_eventManager) {
        return;
    }
    if (Core::RefPtr<Event> event = m_eventManager->find(path)) {
        event->stop();
    }
}

bool SoundSystem::loadEventGroup(const char* name)
{
    if (!m_eventSystem) {
        return false;
    }
    const std::lock_guard guard(m_lock);
    Core::RefPtr<EventGroup> group = m_eventSystem->getGroup(name);
    if (!group) {
        return false;
    }
    // True means that the group was found; the outcome of this load is not reported.
    group->loadEventData(EventGroup::kResourceSamples, 0);
    return true;
}

std::uint32_t SoundSystem::requestResource(const char* fileName)
{
    if (!m_eventSystem || fileName == nullptr) {
        return 0;
    }
    const std::lock_guard guard(m_lock);
    const std::string media = MediaPath::get();
    // The media path's hash is the seed for the file name's, so the id depends on both texts and
    // the media path must be set before the request.
    const std::uint32_t id = Core::hashString(Core::hashString(0, media.c_str()), fileName);
    Core::GenericManager* manager = Core::GenericManager::instance();
    if (manager == nullptr) {
        return 0;
    }
    Core::RefPtr<Core::ResourceBase> resource = manager->getResource(id);
    // A resource that is already loaded skips the load but is queued all the same, so
    // processLoaded handles it like the others. Asking twice queues it twice.
    if (resource && (resource->isLoaded() || manager->load(id))) {
        m_requested.push_back(std::move(resource));
        post(*m_queue, Message::kResourceAccepted, id);
        return id;
    }
    return 0;
}

void SoundSystem::processLoaded()
{
    // The kit's update runs on the sound thread: the project is handed over under the lock.
    const std::lock_guard guard(m_lock);
    if (!m_eventSystem) {
        return;
    }
    for (std::size_t i = 0; i < m_requested.size();) {
        // This reference of its own keeps the resource usable after its slot is overwritten below.
        Core::RefPtr<Core::ResourceBase> resource = m_requested[i];
        if (!resource->isLoaded()) {
            ++i;
            continue;
        }
        if (const auto* file = dynamic_cast<const Core::FileBytesResource*>(resource.get())) {
            const Core::RefPtr<Core::Buffer> bytes = file->buffer();
            if (bytes && bytes->size() != 0) {
                m_eventSystem->load(bytes->data(), bytes->size());
            }
        }
        m_loaded.push_back(resource);
        // The last entry fills the gap and i stays put: with A, B, C waiting and A loaded, C moves
        // to index 0 and is looked at next. The order of requests is not kept.
        m_requested[i] = std::move(m_requested.back());
        m_requested.pop_back();
        // Posted for each resource that has loaded, even when it held no bytes to hand over.
        post(*m_queue, Message::kProjectLoaded, resource->id());
    }
}

Core::RefPtr<ChannelGroup> SoundSystem::masterChannelGroup()
{
    return m_system ? m_system->masterChannelGroup() : Core::RefPtr<ChannelGroup>();
}

audio::System* SoundSystem::voiceSystem()
{
    const std::lock_guard guard(m_lock);
    return m_system ? m_system->voiceSystem() : nullptr;
}

} // namespace Sound
