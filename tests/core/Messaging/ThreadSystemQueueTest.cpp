/*
 * Checks the per-thread slot that holds a thread's system queue, using reference counts and
 * channel membership as evidence. Setting a queue adds a reference, and replacing, releasing or
 * ending the thread gives it back. The fixture supplies the message central that the queues'
 * channels belong to.
 */
#include "MessagingFixture.h"

#include "core/Messaging/MessageChannel.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Core::MessageQueue;
using Core::ThreadSystemQueue;
using MessagingTest::MessagingFixture;

using ThreadSystemQueueTest = MessagingFixture;

TEST_F(ThreadSystemQueueTest, SlotHoldsOneReferenceUntilReleasedOrReplaced)
{
    EXPECT_EQ(ThreadSystemQueue::get(), nullptr);
    auto first = Core::makeRef<MessageQueue>(Core::MessageChannel::kSystem);
    ThreadSystemQueue::set(first.get());
    EXPECT_EQ(ThreadSystemQueue::get(), first.get());
    // One reference is the local variable's, the other the slot's.
    EXPECT_EQ(first->referenceCount(), 2);

    auto second = Core::makeRef<MessageQueue>(Core::MessageChannel::kSystem);
    ThreadSystemQueue::set(second.get());
    EXPECT_EQ(first->referenceCount(), 1) << "the previous queue was released";
    EXPECT_EQ(second->referenceCount(), 2);

    ThreadSystemQueue::release();
    EXPECT_EQ(ThreadSystemQueue::get(), nullptr);
    EXPECT_EQ(second->referenceCount(), 1);
    ThreadSystemQueue::release(); // releasing an empty slot does nothing
}

TEST_F(ThreadSystemQueueTest, EachThreadHasItsOwnSlotAndAnEndingThreadLetsGo)
{
    auto mainQueue = Core::makeRef<MessageQueue>(Core::MessageChannel::kSystem);
    ThreadSystemQueue::set(mainQueue.get());
    // This pointer stays usable after the worker ends because mainQueue is still a member and
    // keeps the channel in being.
    Core::MessageChannel* channel = mainQueue->channel();

    std::thread worker([] {
        EXPECT_EQ(ThreadSystemQueue::get(), nullptr);
        auto own = Core::makeRef<MessageQueue>(Core::MessageChannel::kSystem);
        // Not released on purpose: the slot's reference must go when the thread ends, or
        // memberCount() would stay at 2.
        ThreadSystemQueue::set(own.get());
    });
    worker.join();
    EXPECT_EQ(channel->memberCount(), 1u) << "the worker's queue left when its thread ended";
    EXPECT_EQ(ThreadSystemQueue::get(), mainQueue.get());
    ThreadSystemQueue::release();
}

} // namespace
