#include "core/TaskScheduler.h"

#include "core/Core.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace Core {

TaskScheduler::TaskScheduler(Core& core, std::uint32_t idleWaitMs)
    : m_queue(RefPtr<MessageQueue>::adopt(new MessageQueue())), m_idleWaitMs(idleWaitMs), m_core(&core),
      m_thread(kThreadName, [this] { threadMain(); })
{
}

TaskScheduler::~TaskScheduler()
{
    while (!m_thread.finished()) {
        std::uint32_t running = Running;
        if (m_runState.compare_exchange_strong(running, StopRequested)) {
            wake();
        } else {
            os::sleepMs(kPollMilliseconds);
        }
    }
    m_thread.join();
    std::lock_guard lock(m_timedLock);
    m_timed.clear();
}

void TaskScheduler::postAt(std::uint32_t dueMilliseconds, const Message& message)
{
    {
        std::lock_guard lock(m_timedLock);
        m_timed.emplace(dueMilliseconds, RefPtr<const Message>(&message));
    }
    wake();
}

void TaskScheduler::onPosted() { wake(); }

void TaskScheduler::wake()
{
    {
        std::lock_guard lock(m_wakeLock);
        m_woken = true;
    }
    m_wakeCondition.notify_one();
}

void TaskScheduler::waitForWork()
{
    std::uint32_t waitMs = m_idleWaitMs;
    {
        std::lock_guard lock(m_timedLock);
        if (!m_timed.empty()) {
            const std::uint32_t now = os::processClockMs();
            const std::uint32_t due = m_timed.begin()->first;
            waitMs = due <= now ? 0 : std::min(m_idleWaitMs, due - now);
        }
    }
    std::unique_lock lock(m_wakeLock);
    m_wakeCondition.wait_for(lock, std::chrono::milliseconds(waitMs),
                             [this] { return m_woken || m_runState.load() != Running; });
    m_woken = false;
}

void TaskScheduler::threadMain()
{
    m_core->initThread(true);
    run();
    m_core->exitThread();
}

void TaskScheduler::run()
{
    MessageQueue* const system = ThreadSystemQueue::get();
    m_queue->setPostListener(this);
    if (system != nullptr) {
        system->setPostListener(this);
    }
    m_runState.store(Running);
    while (m_runState.load() == Running) {
        deliverDue();
        m_queue->dispatchAll();
        if (system != nullptr) {
            system->dispatchAll();
        }
        waitForWork();
    }
    if (system != nullptr) {
        system->setPostListener(nullptr);
    }
    m_queue->setPostListener(nullptr);
    m_runState.store(Stopped);
}

void TaskScheduler::deliverDue()
{
    const std::uint32_t now = os::processClockMs();
    std::lock_guard lock(m_timedLock);
    while (!m_timed.empty() && m_timed.begin()->first <= now) {
        const RefPtr<const Message> message = std::move(m_timed.begin()->second);
        m_timed.erase(m_timed.begin());
        m_queue->postLocal(*message);
    }
}

} // namespace Core
