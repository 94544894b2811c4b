#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace kit {

// The kit's job queue: jobs of up to a limited number of types, taken by the job threads and
// by any thread that helps with processJobs.
class JobQueue {
public:
    using Job = std::function<void()>;

    JobQueue(int processorThreads, int jobTypeLimit);
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    int processorThreads() const { return m_processorThreads; }
    int jobTypeLimit() const { return m_jobTypeLimit; }

    void addJob(Job job);
    // Runs waiting jobs on the calling thread until none is left.
    void processJobs();
    // Waits until a job is taken (returned) or the queue is closed (empty function).
    Job waitForJob();
    // Wakes every waiting thread; later waits return at once.
    void close();
    std::size_t pendingJobs() const;

private:
    const int m_processorThreads;
    const int m_jobTypeLimit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_closed = false;
};

} // namespace kit
