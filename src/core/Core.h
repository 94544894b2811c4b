#pragma once
#include "core/Nettrack/NettrackSettings.h"
#include "core/ReferencedObject.h"

#include <memory>
#include <string_view>

namespace kit {
class JobQueue;
class JobThreadPool;
class MemoryAllocator;
class MemoryRouter;
class MemorySystem;
} // namespace kit

namespace Core {

// The core object: one per process, made by the process entry. It holds the memory system and
// the main thread's memory router, and sets up and takes down the router of every other
// thread that runs system code.
class Core : public ReferencedObject {
public:
    // Memory modes: the memory system the core is built with.
    static constexpr int kMemoryModeFreeList = 0; // the default; 4 and every unknown mode too
    static constexpr int kMemoryModeChecking = 1; // with "-d" on the command line
    static constexpr int kMemoryModeOptimizer = 2;
    static constexpr int kMemoryModeSimple = 3;
    static constexpr const char* kDebugMemoryOption = "-d";
    // Every thread's router carries this name.
    static constexpr const char* kThreadRouterName = "worker";

    // Publishes the process-wide pointer.
    Core();
    // Quits the memory system when that is still running and clears the process-wide pointer.
    ~Core() override;

    static Core* instance();

    // The memory mode for a command line: checking when the text contains "-d" anywhere.
    static int memoryModeForCommandLine(std::string_view commandLine);
    // The memory system of a mode over the base allocator.
    static std::unique_ptr<kit::MemorySystem> createMemorySystem(int mode, kit::MemoryAllocator& base);

    // Builds the memory system of the mode over the process's base allocator and sets it up
    // for the main thread with the default frame description; keeps and returns the main
    // router. On the main thread, once, before any other system code.
    kit::MemoryRouter& initMemorySystem(int mode);
    // Quits and destroys the memory system; every other thread has quit before.
    void quitMemorySystem();

    int memoryMode() const { return m_memoryMode; }
    kit::MemorySystem* memorySystem() const { return m_memorySystem.get(); }
    kit::MemoryRouter* mainRouter() const { return m_mainRouter; }
    bool tracking() const { return m_tracking; }
    void setTracking(bool on) { m_tracking = on; }

    // Job queue limits of the kit's job system.
    static constexpr int kJobTypeLimit = 10;

    // Brings the core services up, on the main thread, once, before any other system code:
    // memory system, allocation tracking, the registered singletons, the job threads, the main
    // thread's "!System!" queue, the "worker" thread, the error handler, the file tree, the two
    // core resource managers and the system clock. False when the registered singletons could
    // not all be created (then there are no job threads, no "!System!" queue and no worker).
    bool startup(int memoryMode, bool tracking);
    // Takes the core services down again, in the reverse order, after all other systems.
    void shutdown();
    bool isStarted() const { return m_started; }
    // Where allocation tracking looks for its tracker; set before startup.
    NettrackSettings& nettrackSettings() { return m_nettrackSettings; }
    kit::JobQueue* jobQueue() const { return m_jobQueue.get(); }
    kit::JobThreadPool* jobThreadPool() const { return m_jobThreadPool.get(); }

    // First call on every thread the system starts (and around work on a foreign thread):
    // gives the thread its own router named "worker" and, with ownQueue, its own "!System!" queue.
    void initThread(bool ownQueue);
    // Last call on such a thread: takes its router down again.
    void exitThread();

private:
    std::unique_ptr<kit::MemorySystem> m_memorySystem;
    std::unique_ptr<kit::JobQueue> m_jobQueue;
    std::unique_ptr<kit::JobThreadPool> m_jobThreadPool;
    NettrackSettings m_nettrackSettings;
    bool m_started = false;
    kit::MemoryRouter* m_mainRouter = nullptr;
    bool m_tracking = false;
    int m_memoryMode = kMemoryModeFreeList;
};

} // namespace Core
