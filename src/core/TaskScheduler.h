#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/os/CriticalSection.h"
#include "platform/os/Thread.h"

#include "core/Messaging/MessageQueue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <map>

namespace Core {

class Core;
class Message;
class MessageQueue;

// Owns the "worker" thread. Work is handed over as messages: connect a handler to the
// scheduler queue for the message id and post the message there with postLocal; the handler
// then runs on the worker, which also dispatches its own "!System!" queue. Between passes the
// worker sleeps on a condition variable until a message is posted to either queue, the next
// timed message is due, or at most its idle wait (kIdleWaitMs unless given) has passed.
class TaskScheduler : public ReferencedObject,
                      public CountedSingleton<TaskScheduler>,
                      private MessageQueue::PostListener {
public:
    static constexpr const char* kSingletonName = "TaskScheduler";

    enum RunState : std::uint32_t { Stopped = 0, Starting = 1, Running = 2, StopRequested = 3 };
    static constexpr const char* kThreadName = "worker";
    static constexpr std::uint32_t kPollMilliseconds = 1;
    static constexpr std::uint32_t kIdleWaitMs = 100;

    // Starts the worker thread; keeps a reference to the core object, whose memory system the
    // worker's router comes from. The worker looks for work at least every `idleWaitMs`.
    explicit TaskScheduler(Core& core, std::uint32_t idleWaitMs = kIdleWaitMs);
    // Waits for a worker that has not started its loop yet, stops it after its current pass
    // and joins it.
    ~TaskScheduler() override;

    MessageQueue& queue() const { return *m_queue; }
    RunState runState() const { return static_cast<RunState>(m_runState.load()); }

    // Posts the message to the scheduler queue once the process clock (ms since start) reaches
    // the due time. Entries wait behind an earlier entry that is not yet due.
    void postAt(std::uint32_t dueMilliseconds, const Message& message);

private:
    void threadMain();
    void run();
    void deliverDue();
    // Sleeps until a post, the next due time or the idle bound, whichever comes first.
    void waitForWork();
    void onPosted() override;
    void wake();

    RefPtr<MessageQueue> m_queue;
    std::atomic<std::uint32_t> m_runState{Starting};
    os::CriticalSection m_timedLock{0};
    std::multimap<std::uint32_t, RefPtr<const Message>> m_timed; // ascending due times
    std::mutex m_wakeLock;
    std::condition_variable m_wakeCondition;
    bool m_woken = false; // a post came since the worker last looked
    std::uint32_t m_idleWaitMs;
    RefPtr<Core> m_core;
    os::Thread m_thread; // last: starts once everything above exists
};

} // namespace Core
