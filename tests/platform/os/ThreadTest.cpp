/*
 * Checks named threads that join on destruction, and a lock its owner may enter repeatedly.
 * Results written by a thread are read after a join or a destructor has waited for it; values read
 * while threads may still run are atomic.
 */
#include "platform/os/CriticalSection.h"
#include "platform/os/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

TEST(Thread, RunsTheBodyUnderItsNameAndJoins)
{
    std::string seen;
    os::Thread thread("worker", [&] { seen = os::currentThreadName(); });
    thread.join();
    EXPECT_EQ(seen, "worker");
    EXPECT_TRUE(thread.finished());
    EXPECT_FALSE(thread.joinable());
}

TEST(Thread, KeepsTheFirstFifteenCharactersOfALongName)
{
    std::string seen;
    {
        os::Thread thread("a-rather-long-thread-name", [&] { seen = os::currentThreadName(); });
    } // the destructor waits
    // Linux keeps 16 bytes for a thread's name with the closing zero, which leaves 15 characters.
    EXPECT_EQ(seen, "a-rather-long-t");
}

TEST(Thread, FinishedTurnsTrueOnlyAfterTheBodyReturns)
{
    std::atomic<bool> release{false};
    os::Thread thread("waiting", [&] {
        while (!release.load()) {
        }
    });
    EXPECT_FALSE(thread.finished());
    release = true;
    while (!thread.finished()) {
    }
    thread.join();
    EXPECT_TRUE(os::Thread().finished());
}

TEST(Thread, MoveAssignmentWaitsForTheThreadItReplaces)
{
    std::atomic<int> done{0};
    os::Thread thread("first", [&] { ++done; });
    thread = os::Thread("second", [&] { ++done; });
    // The assignment waits for the first thread, so its count is certain; the second may or may
    // not have run yet.
    EXPECT_GE(done.load(), 1);
    thread.join();
    EXPECT_EQ(done.load(), 2);
}

TEST(CriticalSection, TheOwnerEntersAgainOthersWait)
{
    os::CriticalSection section(10000);
    section.lock();
    section.lock(); // re-entered by its owner
    bool otherGotIt = true;
    // Ownership belongs to a thread, so a different one has to try; this one would simply enter
    // again.
    std::thread([&] { otherGotIt = section.tryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    section.unlock();
    std::thread([&] { otherGotIt = section.tryLock(); }).join();
    EXPECT_FALSE(otherGotIt); // still held once
    section.unlock();
    std::thread([&] {
        otherGotIt = section.tryLock();
        if (otherGotIt) {
            section.unlock();
        }
    }).join();
    EXPECT_TRUE(otherGotIt);
}

TEST(CriticalSection, SerialisesThreads)
{
    for (unsigned spin : {0U, 4000U}) {
        os::CriticalSection section(spin);
        long counter = 0;
        std::vector<os::Thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back("counter", [&] {
                for (int i = 0; i < 20000; ++i) {
                    std::lock_guard lock(section);
                    ++counter;
                }
            });
        }
        // Each destructor waits for its thread, so all 4 * 20000 increments are done before the
        // plain counter is read.
        threads.clear();
        EXPECT_EQ(counter, 80000) << "spin " << spin;
    }
}

} // namespace
