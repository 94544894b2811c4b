/*
 * Stress test for system queues shared between threads. Four posters send numbered messages
 * through one entry queue, three owner threads dispatch them from their own queues, and another
 * thread keeps adding and removing queues on the same channel. The message value encodes poster
 * and position, which lets an owner detect loss, duplication or reordering without locks, since an
 * Owner is written by one thread and read after that thread is joined.
 */
#include "MessagingFixture.h"

#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageId.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Core::Message;
using Core::MessageQueue;
using Core::ThreadSystemQueue;
using MessagingTest::MessagingFixture;
using MessagingTest::TestMessage;

constexpr int kPosters = 4;
constexpr int kPerPoster = 3000;
constexpr std::uint32_t kWork = Core::MessageId(7, 3);

// What one owner thread saw: per poster, the next value it expects.
struct Owner {
    void onWork(const Message& message)
    {
        const int value = static_cast<const TestMessage&>(message).value;
        const int poster = value / kPerPoster;
        // Value 6001 splits into poster 2 and position 1, so next[2] must be 1, left there by
        // value 6000. The flag is never cleared, so one slip anywhere fails the test.
        if (value % kPerPoster != next[poster]) {
            outOfOrder = true;
        }
        next[poster] = value % kPerPoster + 1;
        ++received;
    }
    std::vector<int> next = std::vector<int>(kPosters, 0);
    int received = 0;
    bool outOfOrder = false;
};

using MessagingThreadsTest = MessagingFixture;

TEST_F(MessagingThreadsTest, ConcurrentPostersReachEveryOwnerInOrderWhileQueuesComeAndGo)
{
    constexpr int kOwners = 3;
    auto entry = Core::makeRef<MessageQueue>(Core::MessageChannel::kSystem); // the posters' door
    std::atomic<int> ownersReady{0};
    std::atomic<bool> postersDone{false};
    std::vector<Owner> owners(kOwners);

    std::vector<std::thread> ownerThreads;
    for (int o = 0; o < kOwners; ++o) {
        ownerThreads.emplace_back([&, o] {
            auto queue = Core::makeRef<MessageQueue>(Core::MessageChannel::kSystem);
            ThreadSystemQueue::set(queue.get());
            // Drops the local reference, leaving the thread's slot to keep the queue alive until
            // release().
            queue.reset();
            auto connection = ThreadSystemQueue::get()->connect(kWork, &owners[o], &Owner::onWork);
            ++ownersReady;
            // The flag is read before the queue: once it is true no more posts can come, so an
            // empty queue then means the work is finished.
            while (!postersDone.load() || !ThreadSystemQueue::get()->isEmpty()) {
                ThreadSystemQueue::get()->dispatchAll();
                std::this_thread::yield();
            }
            ThreadSystemQueue::get()->dispatchAll();
            connection.reset();
            ThreadSystemQueue::release();
        });
    }
    // Posting must not start before all three owners are connected, or a late one would miss
    // messages and fall short of 12000.
    while (ownersReady.load() < kOwners) {
        std::this_thread::yield();
    }

    // Threads setting up and tearing down system queues of their own meanwhile.
    std::atomic<bool> churn{true};
    std::thread churner([&] {
        while (churn.load()) {
            auto passing = Core::makeRef<MessageQueue>(Core::MessageChannel::kSystem);
            ThreadSystemQueue::set(passing.get());
            ThreadSystemQueue::release();
        }
    });

    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kPerPoster; ++i) {
                auto* message = new TestMessage(kWork, p * kPerPoster + i);
                entry->post(*message);
                // Gives up the creator's reference; from here the queues that took the message
                // keep it alive.
                message->removeReference();
            }
        });
    }
    for (auto& t : posters) {
        t.join();
    }
    // Set after the joins, since owners take it to mean that posting is over.
    postersDone = true;
    for (auto& t : ownerThreads) {
        t.join();
    }
    churn = false;
    churner.join();

    for (const Owner& owner : owners) {
        EXPECT_EQ(owner.received, kPosters * kPerPoster);
        EXPECT_FALSE(owner.outOfOrder) << "each poster's messages arrive in posting order";
    }
    entry->dispatchAll(); // nothing connected: dropped and released
    entry.reset();
    // With owners, churner and entry queue all gone, the channel has no members left and must no
    // longer be found.
    EXPECT_EQ(central().findChannel(Core::MessageChannel::kSystem), nullptr);
}

} // namespace
