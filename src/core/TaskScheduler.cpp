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
      m_thread(kThreadName, [this] { threadMain(); })
{
}

TaskScheduler::~TaskScheduler()
{
    while (!m_thread.finished()) {
        std::uint32_t running = Running;
        if (!m_runState.compare_exchange_strong(running, StopRequested)) {
            os::sleepMs(kPollMilliseconds);
        }
    }
    m_thread.join();
    std::lock_guard lock(m_timedLock);
    m_timed.clear();
}

void TaskScheduler::postAt(std::uint32_t dueMilliseconds, const Message& message)
{
    std::lock_guard lock(m_timedLock);
    m_timed.emplace(dueMilliseconds, RefPtr<const Message>(&message));
}

void TaskScheduler::threadMain()
{
    m_core->initThread(true);
    run();
    m_core->exitThread();
}

void TaskScheduler::run()
{
    m_runState.store(Running);
    while (m_runState.load() == Running) {
        deliverDue();
        m_queue->dispatchAll();
        if (MessageQueue* system = ThreadSystemQueue::get()) {
            system->dispatchAll();
        }
        os::sleepMs(kPollMilliseconds);
    }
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
