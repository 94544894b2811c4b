#pragma once
#include "platform/kit/JobQueue.h"
#include "platform/os/Thread.h"

#include <functional>
#include <vector>

namespace kit {

// Threads that take jobs from one job queue until the pool goes. Each thread runs the
// set-up function first and the tear-down function last (the system gives its threads their
// memory routers there).
class JobThreadPool {
public:
    using ThreadHook = std::function<void()>;

    JobThreadPool(JobQueue& queue, int threadCount, ThreadHook setUp = {}, ThreadHook tearDown = {});
    // Closes the queue and joins every thread.
    ~JobThreadPool();
    JobThreadPool(const JobThreadPool&) = delete;
    JobThreadPool& operator=(const JobThreadPool&) = delete;

    int threadCount() const { return static_cast<int>(m_threads.size()); }

private:
    JobQueue& m_queue;
    std::vector<os::Thread> m_threads;
};

} // namespace kit
