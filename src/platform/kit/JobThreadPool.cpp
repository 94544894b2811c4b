/*
 * Starts threads that loop on the queue's waitForJob and run what it returns, between the two
 * optional hooks.
 */
#include "platform/kit/JobThreadPool.h"

#include <string>

namespace kit {

JobThreadPool::JobThreadPool(JobQueue& queue, int threadCount, ThreadHook setUp, ThreadHook tearDown)
    : m_queue(queue)
{
    for (int i = 0; i < threadCount; ++i) {
        m_threads.emplace_back("job " + std::to_string(i), [this, setUp, tearDown] {
            if (setUp) {
                setUp();
            }
            // An empty function tests false, which ends the loop after close once the queue is
            // drained.
            while (JobQueue::Job job = m_queue.waitForJob()) {
                job();
            }
            if (tearDown) {
                tearDown();
            }
        });
    }
}

JobThreadPool::~JobThreadPool()
{
    // Must come before the joins: idle threads would otherwise wait forever.
    m_queue.close();
    for (os::Thread& thread : m_threads) {
        thread.join();
    }
}

} // namespace kit
