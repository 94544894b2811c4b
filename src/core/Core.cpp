/*
 * Starts and stops the memory system and gives threads their routers and, on request, a message
 * queue. initMemorySystem has to run before a thread calls initThread, and exitThread undoes that
 * thread's setup in reverse order. The system belongs to the Core object, while each thread's
 * router lives in thread-local storage. Threads should leave through exitThread before
 * quitMemorySystem destroys the system that set up their routers.
 */
#include "core/Core.h"

#include "core/DlMallocAllocator.h"
#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Nettrack/NettrackHookAllocator.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "platform/kit/CheckingMemorySystem.h"
#include "platform/kit/FreeListMemorySystem.h"
#include "platform/kit/JobQueue.h"
#include "platform/kit/JobThreadPool.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/OptimizerMemorySystem.h"
#include "platform/kit/SimpleMemorySystem.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace Core {

namespace {

constexpr std::uint32_t kThreadErrorCode = 0x01040002;

std::atomic<Core*> g_core{nullptr};
// The router of a thread set up by initThread.
thread_local std::optional<kit::MemoryRouter> t_router;

} // namespace

Core::Core() { g_core.store(this); }

Core::~Core()
{
    quitMemorySystem();
    // The exchange clears the pointer only while it still names this object, so a Core constructed
    // later stays registered.
    Core* self = this;
    g_core.compare_exchange_strong(self, nullptr);
}

Core* Core::instance() { return g_core.load(); }

int Core::memoryModeForCommandLine(std::string_view commandLine)
{
    // Matches the option anywhere in the text, even inside a longer word.
    return commandLine.find(kDebugMemoryOption) != std::string_view::npos ? kMemoryModeChecking : kMemoryModeFreeList;
}

std::unique_ptr<kit::MemorySystem> Core::createMemorySystem(int mode, kit::MemoryAllocator& base)
{
    switch (mode) {
    case kMemoryModeChecking:
        return std::make_unique<kit::CheckingMemorySystem>(base);
    case kMemoryModeOptimizer:
        return std::make_unique<kit::OptimizerMemorySystem>(base);
    case kMemoryModeSimple:
        return std::make_unique<kit::SimpleMemorySystem>(base);
    // Takes the free list mode and also every value without a case of its own.
    default:
        return std::make_unique<kit::FreeListMemorySystem>(base);
    }
}

kit::MemoryRouter& Core::initMemorySystem(int mode)
{
    if (m_memorySystem) {
        CORE_ERROR(kThreadErrorCode, "Core::Core::initMemorySystem", "the memory system is already running");
    }
    m_memoryMode = mode;
    m_memorySystem = createMemorySystem(mode, DlMallocAllocator::instance());
    m_mainRouter = &m_memorySystem->mainInit(kit::MemorySystem::FrameInfo{}, kit::MemorySystem::FlagAll);
    return *m_mainRouter;
}

void Core::quitMemorySystem()
{
    if (!m_memorySystem) {
        return;
    }
    // Cleared before mainQuit, so the calling thread does not keep a current router that has been
    // shut down.
    if (kit::MemoryRouter::current() == m_mainRouter) {
        kit::MemoryRouter::setCurrent(nullptr);
    }
    m_memorySystem->mainQuit(kit::MemorySystem::FlagAll);
    m_memorySystem.reset();
    m_mainRouter = nullptr;
}

void Core::initThread(bool ownQueue)
{
    if (!m_memorySystem) {
        CORE_ERROR(kThreadErrorCode, "Core::Core::initThread", "the memory system is not running");
    }
    if (t_router) {
        CORE_ERROR(kThreadErrorCode, "Core::Core::initThread", "the thread is set up already");
    }
    kit::MemoryRouter& router = t_router.emplace();
    m_memorySystem->threadInit(router, kThreadRouterName, kit::MemorySystem::FlagAll);
    // exitThread reads m_tracking again, so it must not change in between, or hooking and
    // unhooking no longer pair up.
    if (m_tracking) {
        NettrackHookAllocator::hookThread(router);
    }
    kit::MemoryRouter::setCurrent(&router);
    if (ownQueue) {
        const auto queue = makeRef<MessageQueue>(MessageChannel::kSystem);
        ThreadSystemQueue::set(queue.get());
    }
}

void Core::exitThread()
{
    // Makes a second call, or one from a thread that was never set up, do nothing.
    if (!t_router) {
        return;
    }
    ThreadSystemQueue::release();
    kit::MemoryRouter::setCurrent(nullptr);
    if (m_tracking) {
        NettrackHookAllocator::unhookThread(*t_router);
    }
    if (m_memorySystem) {
        m_memorySystem->threadQuit(*t_router, kit::MemorySystem::FlagAll);
    }
    // Comes last because unhooking and threadQuit still work on the router; afterwards the thread
    // may call initThread again.
    t_router.reset();
}

} // namespace Core
