#pragma once
// The client's sound service: it owns the kit's event system and its low-level system, runs the
// thread "sound" that updates the kit every millisecond under the sound lock, looks events up by
// path (with a cache of one instance per path), starts and stops them, loads event groups'
// samples, requests the event project, and posts kit notifications and resource progress to its
// queue "Sound", which the main thread dispatches.
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/FsNode.h"
#include "platform/os/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Core {
class Core;
class ResourceBase;
} // namespace Core

namespace audio {
class System;
} // namespace audio

namespace Sound {

class ChannelGroup;
class Event;
class EventManager;
class EventSystem;
class SoundManager;
class SoundResourceManager;
class System;

class SoundSystem : public Core::ReferencedObject {
public:
    static constexpr const char* kThreadName = "sound";
    static constexpr const char* kQueueName = "Sound";

    // Results of init.
    static constexpr int kOk = 0;
    static constexpr int kNoDriver = 1;
    static constexpr int kOldVersion = 2;
    static constexpr int kNoOutputDevice = 3;
    static constexpr int kNoNetEventSystem = 4;
    static constexpr int kEventSystemExists = 5;
    static constexpr int kNoLowLevelSystem = 6; // also: no owner
    static constexpr int kInitFailed = 7;

    // Thread states.
    static constexpr std::int32_t kThreadNotRunning = 0;
    static constexpr std::int32_t kThreadRunning = 1;
    static constexpr std::int32_t kThreadStopRequested = 2;
    static constexpr std::int32_t kThreadLeft = 3;

    // [Init] of "/ini/sound.ini".
    struct StartupValues {
        std::int16_t maxVirtualChannels = 64;
        std::uint8_t min2d = 0;
        std::uint8_t max2d = 32;
        std::uint8_t min3d = 0;
        std::uint8_t max3d = 32;
    };

    SoundSystem();
    ~SoundSystem() override;

    // 0 on success, else one of the results above (sound is then off).
    int init(Core::Core* owner, const StartupValues& values, int speakerModeCap, bool profiling);
    void shutdown();
    // Takes a text of at most 128 characters as the process-wide media path; a longer one is ignored.
    void setMediaPath(const char* path);
    // A new instance of the path, bypassing the cache.
    Core::RefPtr<Event> getEvent(const char* path);
    // The cached instance of the interned path.
    Core::RefPtr<Event> findEvent(const char* path);
    void startEvent(Event* event);
    // Stops the cached instance of the interned path.
    void stopEvent(const char* path);
    bool loadEventGroup(const char* name);
    // The resource id of the media path and the file name, or 0 when the load did not start.
    std::uint32_t requestResource(const char* fileName);
    // Hands loaded projects to the event system; main thread, each frame.
    void processLoaded();
    Core::RefPtr<ChannelGroup> masterChannelGroup();

    Core::MessageQueue& messageQueue() { return *m_queue; }
    // Recursive: a holder may call other locked operations.
    std::recursive_mutex& soundLock() { return m_lock; }
    // Voice chat records and plays through the low-level system's device; none without.
    audio::System* voiceSystem();

    // Tests: the thread runs a pass only when stepped (set before init).
    void setManualStep(bool manual) { m_manualStep = manual; }
    // Runs one pass of the thread and returns when it is done (manual-step mode).
    void step();

    std::int32_t threadState() const { return m_threadState.load(std::memory_order_acquire); }
    bool isInitialised() const { return m_initialised; }
    bool isProfiling() const { return m_profiling; }
    EventSystem* eventSystem() const { return m_eventSystem.get(); }
    System* lowLevelSystem() const { return m_system.get(); }
    EventManager* eventManager() const { return m_eventManager.get(); }
    SoundManager* soundManager() const { return m_soundManager.get(); }
    SoundResourceManager* resourceManager() const { return m_resourceManager.get(); }
    std::size_t requestedCount() const { return m_requested.size(); }
    std::size_t loadedCount() const { return m_loaded.size(); }
    Core::FsNode* statusPage() const { return m_statusPage.get(); }

private:
    int initEventSystem(const StartupValues& values, int speakerModeCap);
    void threadMain();
    void updateLoop();
    void pass();
    void setThreadState(std::int32_t state);
    // Waits while the state is the given one and the thread still runs.
    void waitWhile(std::int32_t state);

    std::atomic<std::int32_t> m_threadState{kThreadNotRunning};
    os::Thread m_thread;
    bool m_threadStarted = false;
    std::recursive_mutex m_lock;
    std::vector<Core::RefPtr<Core::ResourceBase>> m_requested;
    std::vector<Core::RefPtr<Core::ResourceBase>> m_loaded;
    bool m_profiling = false;
    bool m_initialised = false;
    Core::RefPtr<System> m_system;
    Core::RefPtr<EventSystem> m_eventSystem;
    Core::RefPtr<EventManager> m_eventManager;
    Core::RefPtr<SoundManager> m_soundManager;
    Core::RefPtr<Core::MessageQueue> m_queue;
    Core::FsNode::Link m_statusPage;
    Core::RefPtr<SoundResourceManager> m_resourceManager;
    Core::RefPtr<Core::Core> m_owner;

    // Manual stepping and state changes.
    bool m_manualStep = false;
    std::mutex m_stepLock;
    std::condition_variable m_stepChanged;
    std::uint64_t m_stepsAsked = 0;
    std::uint64_t m_stepsDone = 0;
};

} // namespace Sound
