/*
 * Runs two lanes, each a thread with its own message queue; only the worker lane also delivers
 * timed messages. A lane's thread dispatches its queue and its thread's system queue, then sleeps
 * until a wake, a due time or the idle limit. Timed messages wait in a shared map under its own
 * lock and move to the worker's queue when due. Destruction stops the builder before the worker.
 */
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

TaskScheduler::Lane::Lane() : queue(RefPtr<MessageQueue>::adopt(new MessageQueue())) {}

void TaskScheduler::Lane::wake()
{
    {
        // The flag outlasts the notification: a wake that arrives while the lane is still
        // dispatching makes its next wait return at once.
        std::lock_guard lock(wakeLock);
        woken = true;
    }
    wakeCondition.notify_one();
}

TaskScheduler::TaskScheduler(Core& core, std::uint32_t idleWaitMs)
    : m_idleWaitMs(idleWaitMs), m_core(&core), m_thread(kThreadName, [this] { threadMain(m_worker, true); }),
      m_builderThread(kBuilderThreadName, [this] { threadMain(m_builder, false); })
{
}

TaskScheduler::~TaskScheduler()
{
    stop(m_builderThread, m_builder);
    stop(m_thread, m_worker);
    std::lock_guard lock(m_timedLock);
    m_timed.clear();
}

void TaskScheduler::stop(os::Thread& thread, Lane& lane)
{
    while (!thread.finished()) {
        std::uint32_t running = Running;
        // Fails while the thread has not reached Running, where run() would overwrite an early
        // request. The loop then polls and tries again; once the request is in, it polls until the
        // thread has finished.
        if (lane.runState.compare_exchange_strong(running, StopRequested)) {
            lane.wake();
        } else {
            os::sleepMs(kPollMilliseconds);
        }
    }
    thread.join();
}

void TaskScheduler::postAt(std::uint32_t dueMilliseconds, const Message& message)
{
    {
        std::lock_guard lock(m_timedLock);
        m_timed.emplace(dueMilliseconds, RefPtr<const Message>(&message));
    }
    // The worker may be sleeping toward a later due time and has to work out its wait again.
    m_worker.wake();
}

void TaskScheduler::waitForWork(Lane& lane, bool timed)
{
    std::uint32_t waitMs = m_idleWaitMs;
    if (timed) {
        std::lock_guard lock(m_timedLock);
        if (!m_timed.empty()) {
            const std::uint32_t now = os::processClockMs();
            const std::uint32_t due = m_timed.begin()->first;
            // With now 1200, due 1500 and an idle limit of 1000 the wait is 300 ms. A past due
            // time gives 0, because the unsigned difference would wrap.
            waitMs = due <= now ? 0 : std::min(m_idleWaitMs, due - now);
        }
    }
    std::unique_lock lock(lane.wakeLock);
    // The condition is tested before sleeping too, so a wake or stop that came earlier is not
    // missed.
    lane.wakeCondition.wait_for(lock, std::chrono::milliseconds(waitMs),
                                [&lane] { return lane.woken || lane.runState.load() != Running; });
    lane.woken = false;
}

void TaskScheduler::threadMain(Lane& lane, bool timed)
{
    m_core->initThread(true);
    run(lane, timed);
    m_core->exitThread();
}

void TaskScheduler::run(Lane& lane, bool timed)
{
    MessageQueue* const system = ThreadSystemQueue::get();
    lane.queue->setPostListener(&lane);
    if (system != nullptr) {
        system->setPostListener(&lane);
    }
    lane.runState.store(Running);
    while (lane.runState.load() == Running) {
        if (timed) {
            // Runs before the dispatch, so messages that are due go out in the same pass.
            deliverDue();
        }
        lane.queue->dispatchAll();
        if (system != nullptr) {
            system->dispatchAll();
        }
        waitForWork(lane, timed);
    }
    if (system != nullptr) {
        // Both queues drop the listener before the lane reports Stopped.
        system->setPostListener(nullptr);
    }
    lane.queue->setPostListener(nullptr);
    lane.runState.store(Stopped);
}

void TaskScheduler::deliverDue()
{
    const std::uint32_t now = os::processClockMs();
    std::lock_guard lock(m_timedLock);
    while (!m_timed.empty() && m_timed.begin()->first <= now) {
        // Takes the reference out before the erase, which could otherwise destroy the message
        // before it is posted.
        const RefPtr<const Message> message = std::move(m_timed.begin()->second);
        m_timed.erase(m_timed.begin());
        m_worker.queue->postLocal(*message);
    }
}

} // namespace Core
