#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/os/CriticalSection.h"
#include "platform/os/Thread.h"

#include <atomic>
#include <cstdint>
#include <map>

namespace Core {

class Core;
class Message;
class MessageQueue;

// Owns the "worker" thread. Work is handed over as messages: connect a handler to the
// scheduler queue for the message id and post the message there with postLocal; the handler
// then runs on the worker, which also dispatches its own "!System!" queue. The worker polls
// every millisecond. A second thread, the "builder", does the same for its own queue: long
// builds go there so that the worker's short steps do not wait behind them.
class TaskScheduler : public ReferencedObject, public CountedSingleton<TaskScheduler> {
public:
    static constexpr const char* kSingletonName = "TaskScheduler";

    enum RunState : std::uint32_t { Stopped = 0, Starting = 1, Running = 2, StopRequested = 3 };
    static constexpr const char* kThreadName = "worker";
    static constexpr const char* kBuilderThreadName = "builder";
    static constexpr std::uint32_t kPollMilliseconds = 1;

    // Starts the worker and builder threads; keeps a reference to the core object, whose memory
    // system their routers come from.
    explicit TaskScheduler(Core& core);
    // Waits for a worker (and builder) that has not started its loop yet, stops it after its
    // current pass and joins it.
    ~TaskScheduler() override;

    MessageQueue& queue() const { return *m_queue; }
    RunState runState() const { return static_cast<RunState>(m_runState.load()); }
    // The builder's queue: handlers connected here run on the builder thread.
    MessageQueue& builderQueue() const { return *m_builderQueue; }
    RunState builderRunState() const { return static_cast<RunState>(m_builderRunState.load()); }

    // Posts the message to the scheduler queue once the process clock (ms since start) reaches
    // the due time. Entries wait behind an earlier entry that is not yet due.
    void postAt(std::uint32_t dueMilliseconds, const Message& message);

private:
    void threadMain(MessageQueue& queue, std::atomic<std::uint32_t>& runState, bool timed);
    // Dispatches the queue (after the due timed entries when `timed`) until a stop is requested.
    void run(MessageQueue& queue, std::atomic<std::uint32_t>& runState, bool timed);
    void deliverDue();
    static void stop(os::Thread& thread, std::atomic<std::uint32_t>& runState);

    RefPtr<MessageQueue> m_queue;
    std::atomic<std::uint32_t> m_runState{Starting};
    os::CriticalSection m_timedLock{0};
    std::multimap<std::uint32_t, RefPtr<const Message>> m_timed; // ascending due times
    RefPtr<Core> m_core;
    RefPtr<MessageQueue> m_builderQueue;
    std::atomic<std::uint32_t> m_builderRunState{Starting};
    os::Thread m_thread; // last two: start once everything above exists
    os::Thread m_builderThread;
};

} // namespace Core
