#include "core/TaskScheduler.h"

#include "core/Core.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "platform/os/Clock.h"

#include <mutex>

namespace Core {

TaskScheduler::TaskScheduler(Core& core)
    : m_queue(RefPtr<MessageQueue>::adopt(new MessageQueue())), m_core(&core),
      m_builderQueue(RefPtr<MessageQueue>::adopt(new MessageQueue())),
      m_thread(kThreadName, [this] { threadMain(*m_queue, m_runState, true); }),
      m_builderThread(kBuilderThreadName, [this] { threadMain(*m_builderQueue, m_builderRunState, false); })
{
}

TaskScheduler::~TaskScheduler()
{
    stop(m_builderThread, m_builderRunState);
    stop(m_thread, m_runState);
    std::lock_guard lock(m_timedLock);
    m_timed.clear();
}

void TaskScheduler::stop(os::Thread& thread, std::atomic<std::uint32_t>& runState)
{
    while (!thread.finished()) {
        std::uint32_t running = Running;
        if (!runState.compare_exchange_strong(running, StopRequested)) {
            os::sleepMs(kPollMilliseconds);
        }
    }
    thread.join();
}

void TaskScheduler::postAt(std::uint32_t dueMilliseconds, const Message& message)
{
    std::lock_guard lock(m_timedLock);
    m_timed.emplace(dueMilliseconds, RefPtr<const Message>(&message));
}

void TaskScheduler::threadMain(MessageQueue& queue, std::atomic<std::uint32_t>& runState, bool timed)
{
    m_core->initThread(true);
    run(queue, runState, timed);
    m_core->exitThread();
}

void TaskScheduler::run(MessageQueue& queue, std::atomic<std::uint32_t>& runState, bool timed)
{
    runState.store(Running);
    while (runState.load() == Running) {
        if (timed) {
            deliverDue();
        }
        queue.dispatchAll();
        if (MessageQueue* system = ThreadSystemQueue::get()) {
            system->dispatchAll();
        }
        os::sleepMs(kPollMilliseconds);
    }
    runState.store(Stopped);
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
