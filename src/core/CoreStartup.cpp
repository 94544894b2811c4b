// The core's start-up and shutdown sequences.
#include "core/Core.h"

#include "core/CoreInternals.h"
#include "core/DlMallocAllocator.h"
#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Nettrack/Nettrack.h"
#include "core/Nettrack/NettrackHookAllocator.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "core/SystemClock.h"
#include "core/TaskScheduler.h"
#include "core/TsError.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/HavokFileManager.h"
#include "platform/kit/Error.h"
#include "platform/kit/JobQueue.h"
#include "platform/kit/JobThreadPool.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/SingletonList.h"
#include "platform/kit/TickSource.h"
#include "platform/os/SystemInfo.h"

#include <mutex>

namespace Core {

namespace {
constexpr std::uint32_t kStartupErrorCode = 0;
}

bool Core::startup(int memoryMode, bool tracking)
{
    if (m_started) {
        CORE_ERROR(kStartupErrorCode, "Core::Core::startup", "the core is started already");
    }
    m_started = true;

    // 1-2: the base allocator and the memory system of the mode, for the main thread.
    DlMallocAllocator::instance();
    kit::MemoryRouter& mainRouter = initMemorySystem(memoryMode);
    kit::MemoryRouter::setCurrent(&mainRouter);

    // 3: allocation tracking.
    m_tracking = tracking;
    if (m_tracking) {
        Nettrack::initialise(m_nettrackSettings);
        NettrackHookAllocator::hookThread(mainRouter);
    }

    // 4: the registered singletons, from the head of the list.
    const bool baseSystemReady = kit::SingletonList::createAll();

    // 5: job threads, the per-frame tick, the main thread's system queue and the worker.
    if (baseSystemReady) {
        const int processors = static_cast<int>(os::processorCount());
        m_jobQueue = std::make_unique<kit::JobQueue>(processors, kJobTypeLimit);
        m_jobThreadPool = std::make_unique<kit::JobThreadPool>(
            *m_jobQueue, processors > 1 ? processors - 1 : 0, [this] { initThread(false); },
            [this] { exitThread(); });
        CoreInternals::replaceInstance(makeRef<CoreInternals>().get());
        ThreadSystemQueue::set(makeRef<MessageQueue>(MessageChannel::kSystem).get());
        TaskScheduler::replaceInstance(makeRef<TaskScheduler>(*this).get());
    }

    // 6: the kit's error handler.
    kit::Error::replaceInstance(std::make_unique<TsError>());

    // 7: the file tree.
    const auto root = makeRef<FsRoot>();
    FsRoot::replaceInstance(root.get());
    root->initialize(*this);

    // 8: the two core resource managers.
    GenericManager::replaceInstance(makeRef<GenericManager>(GenericManager::kStatusPageName, GenericManager::kManagerId).get());
    HavokFileManager::replaceInstance(makeRef<HavokFileManager>(HavokFileManager::kStatusPageName, HavokFileManager::kManagerId).get());

    // 9: the system clock.
    kit::TickSource::replaceInstance(std::make_unique<tsWindowsSystemClock>());
    return baseSystemReady;
}

void Core::shutdown()
{
    if (!m_started) {
        return;
    }
    // 1: the worker stops first.
    TaskScheduler::replaceInstance(nullptr);

    // 2: the resource managers unload everything.
    if (HavokFileManager* files = HavokFileManager::instance()) {
        files->abandonReads();
        files->setBudget(0);
        HavokFileManager::replaceInstance(nullptr);
    }
    if (GenericManager* generic = GenericManager::instance()) {
        generic->abandonReads();
        generic->setBudget(0);
        GenericManager::replaceInstance(nullptr);
    }

    // 3: the job threads.
    m_jobThreadPool.reset();
    m_jobQueue.reset();

    // 4: the main thread's system queue.
    ThreadSystemQueue::release();

    // 5: the file tree and the per-frame tick.
    FsRoot::replaceInstance(nullptr);
    CoreInternals::replaceInstance(nullptr);

    // 6: the enabled report codes.
    freeEnabledReportCodes();

    // 7: allocation tracking stops watching the main thread.
    if (m_tracking && m_mainRouter != nullptr) {
        NettrackHookAllocator::unhookThread(*m_mainRouter);
    }

    // 8: the registered singletons in registration order, then the error handler.
    kit::SingletonList::releaseAll();
    kit::Error::replaceInstance(nullptr);

    // 9: the memory system.
    quitMemorySystem();
    if (m_tracking) {
        Nettrack::shutdown();
        m_tracking = false;
    }

    // 10: the system clock.
    kit::TickSource::replaceInstance(nullptr);
    m_started = false;
}

} // namespace Core
