#pragma once
#include "core/CountedSingleton.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/os/CriticalSection.h"
#include "platform/os/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace Core {

class Core;
class Message;

// Owns the "worker" thread. Work is handed over as messages: connect a handler to the
// scheduler queue for the message id and post the message there with postLocal; the handler
// then runs on the worker, which also dispatches its own "!System!" queue. Between passes the
// worker sleeps on a condition variable until a message is posted to either queue, the next
// timed message is due, or at most its idle wait (kIdleWaitMs unless given) has passed. A second
// thread, the "builder", does the same for its own queue: long builds go there so that the
// worker's short steps do not wait behind them.
class TaskScheduler : public ReferencedObject, public CountedSingleton<TaskScheduler> {
public:
    static constexpr const char* kSingletonName = "TaskScheduler";

    enum RunState : std::uint32_t { Stopped = 0, Starting = 1, Running = 2, StopRequested = 3 };
    static constexpr const char* kThreadName = "worker";
    static constexpr const char* kBuilderThreadName = "builder";
    static constexpr std::uint32_t kPollMilliseconds = 1;
    static constexpr std::uint32_t kIdleWaitMs = 100;

    // Starts the worker and builder threads; keeps a reference to the core object, whose memory
    // system their routers come from. Both look for work at least every `idleWaitMs`.
    explicit TaskScheduler(Core& core, std::uint32_t idleWaitMs = kIdleWaitMs);
    // Waits for a worker (and builder) that has not started its loop yet, stops it after its
    // current pass and joins it.
    ~TaskScheduler() override;

    MessageQueue& queue() const { return *m_worker.queue; }
    RunState runState() const { return static_cast<RunState>(m_worker.runState.load()); }
    // The builder's queue: handlers connected here run on the builder thread.
    MessageQueue& builderQueue() const { return *m_builder.queue; }
    RunState builderRunState() const { return static_cast<RunState>(m_builder.runState.load()); }

    // Posts the message to the scheduler queue once the process clock (ms since start) reaches
    // the due time. Entries wait behind an earlier entry that is not yet due.
    void postAt(std::uint32_t dueMilliseconds, const Message& message);

private:
    // One thread's queue, its state and what wakes it.
    struct Lane final : MessageQueue::PostListener {
        Lane();
        void onPosted() override { wake(); }
        void wake();

        RefPtr<MessageQueue> queue;
        std::atomic<std::uint32_t> runState{Starting};
        std::mutex wakeLock;
        std::condition_variable wakeCondition;
        bool woken = false; // a post came since the thread last looked
    };

    void threadMain(Lane& lane, bool timed);
    // Dispatches the lane's queue (after the due timed entries when `timed`) until a stop is
    // requested.
    void run(Lane& lane, bool timed);
    void deliverDue();
    // Sleeps until a post, the next due time (when `timed`) or the idle bound, whichever comes first.
    void waitForWork(Lane& lane, bool timed);
    static void stop(os::Thread& thread, Lane& lane);

    Lane m_worker;
    Lane m_builder;
    os::CriticalSection m_timedLock{0};
    std::multimap<std::uint32_t, RefPtr<const Message>> m_timed; // ascending due times
    std::uint32_t m_idleWaitMs;
    RefPtr<Core> m_core;
    os::Thread m_thread; // last two: start once everything above exists
    os::Thread m_builderThread;
};

} // namespace Core
