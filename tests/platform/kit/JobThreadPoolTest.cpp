/*
 * Checks that a pool's threads and the queue's owner together run all queued jobs, and that a pool
 * without threads leaves the work to the owner.
 */
#include "platform/kit/JobQueue.h"
#include "platform/kit/JobThreadPool.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(JobThreadPool, ThreadsRunEveryJobAndTheirHooks)
{
    kit::JobQueue queue(4, 10);
    std::atomic<int> setUps{0};
    std::atomic<int> tearDowns{0};
    std::atomic<int> done{0};
    {
        kit::JobThreadPool pool(queue, 3, [&] { ++setUps; }, [&] { ++tearDowns; });
        EXPECT_EQ(pool.threadCount(), 3);
        for (int i = 0; i < 200; ++i) {
            queue.addJob([&] { ++done; });
        }
        queue.processJobs(); // the owner helps
        EXPECT_TRUE(TestSupport::eventually([&] { return done.load() == 200; }, "every job done"));
    }
    // Counted after the pool's scope has closed, because the tear-down hooks are due when its
    // threads end.
    EXPECT_EQ(done.load(), 200);
    EXPECT_EQ(setUps.load(), 3);
    EXPECT_EQ(tearDowns.load(), 3);
}

TEST(JobThreadPool, OneProcessorGivesAPoolWithoutThreads)
{
    kit::JobQueue queue(1, 10);
    kit::JobThreadPool pool(queue, 0);
    EXPECT_EQ(pool.threadCount(), 0);
    int done = 0;
    queue.addJob([&] { ++done; });
    // No thread takes the job, so it waits until the owner calls processJobs; done can be a plain
    // int.
    EXPECT_EQ(queue.pendingJobs(), 1u);
    queue.processJobs();
    EXPECT_EQ(done, 1);
}

} // namespace
