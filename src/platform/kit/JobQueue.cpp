/*
 * A first-in-first-out queue of functions guarded by one mutex. Worker threads block in
 * waitForJob, while processJobs lets a thread drain the queue without waiting.
 */
#include "platform/kit/JobQueue.h"

namespace kit {

JobQueue::JobQueue(int processorThreads, int jobTypeLimit)
    : m_processorThreads(processorThreads), m_jobTypeLimit(jobTypeLimit)
{
}

void JobQueue::addJob(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void JobQueue::processJobs()
{
    for (;;) {
        Job job;
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty()) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs with the lock released, so a job may itself add jobs, and this loop can pick them
        // up.
        job();
    }
}

JobQueue::Job JobQueue::waitForJob()
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_closed || !m_jobs.empty(); });
    // Jobs still queued at close are handed out first; the empty function comes back only when
    // none is left.
    if (m_jobs.empty()) {
        return {};
    }
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return job;
}

void JobQueue::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_wake.notify_all();
}

std::size_t JobQueue::pendingJobs() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

} // namespace kit
