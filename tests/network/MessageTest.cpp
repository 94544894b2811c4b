/*
 * Checks the message buffer, the events built on the same reference counting, and the ring-buffer
 * queue that holds messages. A message keeps its identifier as byte 0 of its data, so sizes
 * include it and appended bytes start at index 1. The queue tests rely on this: numbered() stores
 * a value in byte 1 and drain() reads it back to show the order. Ownership is checked through
 * reference counts, which start at 1 for a new object and rise with each holder.
 */
#include "NetworkFixture.h"

#include "network/DataMessage.h"
#include "network/Message.h"
#include "network/PackageQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Core::RefPtr;
using Network::Message;
using Network::PackageQueue;

TEST(NetworkMessageTest, IdentifiersBelowTheLowestBecomeItAndOthersAreKept)
{
    struct Case {
        std::uint8_t given;
        std::uint8_t stored;
    };
    // 126 is the lowest identifier kept: 125 is raised to it, while 126 itself and anything above
    // pass unchanged. The size is 1 at once, because the identifier already occupies the first
    // byte.
    for (const Case c : {Case{5, 126}, Case{0, 126}, Case{125, 126}, Case{126, 126}, Case{133, 133}, Case{255, 255}}) {
        const Message message(c.given, 16);
        EXPECT_EQ(message.identifier(), c.stored) << "given " << int(c.given);
        EXPECT_EQ(message.size(), 1);
    }
}

TEST(NetworkMessageTest, NewMessageHasItsDefaults)
{
    const Message message(140, 10);
    // The requested capacity covers the payload, and one byte is added for the identifier: 10
    // becomes 11.
    EXPECT_EQ(message.capacity(), 11);
    EXPECT_EQ(message.chunkSize(), 0u);
    EXPECT_EQ(message.priority(), 2);
    EXPECT_EQ(message.reliability(), 0);
    for (const Network::PeerAddress* peer : {&message.source(), &message.target()}) {
        EXPECT_EQ(peer->guid, 0u);
        EXPECT_EQ(peer->systemIndex, -1);
        EXPECT_EQ(peer->port, 0);
        EXPECT_STREQ(peer->address, "");
    }
}

TEST(NetworkMessageTest, CapacityZeroGivesTheDefaultRoomAndAFullBufferGrowsByTwiceItsCapacity)
{
    Message message(140, 0);
    EXPECT_EQ(message.capacity(), 1025);
    const std::vector<std::uint8_t> bytes(2000, 0x5A);
    ASSERT_TRUE(message.append(bytes.data(), 2000, false));
    // The 1025 bytes cannot hold the identifier and 2000 more, so the new capacity is the appended
    // length plus twice the old one: 2000 + 2050 = 4050. The later 100 bytes bring the size to
    // 2101, which still fits, so the buffer stays.
    EXPECT_EQ(message.capacity(), 2000 + 2 * 1025);
    EXPECT_EQ(message.size(), 2001);
    EXPECT_EQ(message.identifier(), 140);
    EXPECT_EQ(message.data()[2000], 0x5A);

    // What fits stays in the buffer.
    ASSERT_TRUE(message.append(bytes.data(), 100, false));
    EXPECT_EQ(message.capacity(), 4050);
    EXPECT_EQ(message.size(), 2101);
}

TEST(NetworkMessageTest, ReserveGrowsTheBufferKeepingItsBytesAndNeverShrinksIt)
{
    Message message(140, 4);
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(message.append(bytes, 3, false));
    ASSERT_TRUE(message.reserve(100));
    // Unlike the constructor, reserve() takes the total capacity and adds no byte for the
    // identifier.
    EXPECT_EQ(message.capacity(), 100);
    ASSERT_EQ(message.size(), 4);
    EXPECT_EQ(std::vector<std::uint8_t>(message.data(), message.data() + 4), (std::vector<std::uint8_t>{140, 1, 2, 3}));
    EXPECT_TRUE(message.reserve(10));
    EXPECT_EQ(message.capacity(), 100);
    // The shift is done in 64 bits, as 2147483648 does not fit a 32-bit int. The request fails and
    // leaves the buffer as it was.
    EXPECT_FALSE(message.reserve(std::int64_t{1} << 31)) << "past 2 GiB";
    EXPECT_EQ(message.capacity(), 100);
}

TEST(NetworkMessageTest, AppendWithReplaceIdMakesTheFirstByteTheIdentifier)
{
    Message message(140, 8);
    const std::uint8_t bytes[] = {150, 1, 2, 3};
    // With the flag set, the first byte overwrites the identifier instead of following it, so four
    // bytes give a size of 4 and not 5.
    ASSERT_TRUE(message.append(bytes, 4, true));
    EXPECT_EQ(message.identifier(), 150);
    ASSERT_EQ(message.size(), 4);
    EXPECT_EQ(std::vector<std::uint8_t>(message.data(), message.data() + 4), (std::vector<std::uint8_t>{150, 1, 2, 3}));

    EXPECT_FALSE(message.append(bytes, -1, false)) << "a negative length changes nothing";
    EXPECT_EQ(message.size(), 4);
}

TEST(NetworkMessageTest, CopyHasItsOwnBufferOfTheSourceCapacity)
{
    Message original(140, 30);
    const std::uint8_t bytes[] = {7, 8, 9};
    original.append(bytes, 3, false);
    original.setChunkSize(64);
    original.target().guid = 99;
    original.setPriority(1);
    original.setReliability(3);

    Message copy(original);
    // The copy takes over the capacity of 31 and not just the 4 bytes in use, so both have the
    // same room to append.
    EXPECT_EQ(copy.capacity(), original.capacity());
    EXPECT_EQ(copy.size(), 4);
    EXPECT_NE(copy.data(), original.data());
    EXPECT_EQ(copy.data()[3], 9);
    EXPECT_EQ(copy.chunkSize(), 64u);
    EXPECT_EQ(copy.target().guid, 99u);
    EXPECT_EQ(copy.priority(), 1);
    EXPECT_EQ(copy.reliability(), 3);
    // The reference count is not copied; a copy starts with its own.
    EXPECT_EQ(copy.referenceCount(), 1u);
}

TEST(NetworkMessageTest, EventKeyCarriesCategoryCodeAndChannel)
{
    Network::GuidMessage event(Network::NetMessage::kSplitFinished, 77);
    // The key is made of category 6, code 131 and the channel, so changing the channel changes the
    // id while the code stays the same.
    EXPECT_EQ(event.id(), Core::MessageId(6, 131, 0).value());
    event.setChannel(9);
    EXPECT_EQ(event.id(), Core::MessageId(6, 131, 9).value());
    EXPECT_EQ(event.code(), 131);
    EXPECT_EQ(event.channel(), 9);

    const Network::AddressMessage address(3, "192.168.100.200 and more", 2300);
    EXPECT_STREQ(address.address(), "192.168.100.200") << "15 characters and the terminating zero";
    EXPECT_EQ(address.port(), 2300);
}

// The raw pointers keep the counts visible. The payload starts at 1, the event raises it to 2, and
// dropping the creator's reference leaves 1. From then on the payload lives only through the
// event, and the event's own release at the end frees both.
TEST(NetworkMessageTest, DataMessageKeepsItsPayloadAlive)
{
    auto* payload = new Message(140, 4);
    auto* event = new Network::DataMessage(payload);
    EXPECT_EQ(event->code(), Network::NetMessage::kData);
    payload->removeReference(); // the system's own reference goes
    ASSERT_EQ(event->payloadMessage(), payload);
    EXPECT_EQ(payload->referenceCount(), 1u);
    EXPECT_EQ(event->payloadMessage()->identifier(), 140);
    event->removeReference();
}

// Empties the queue; the null reference from an empty popFront() ends the loop.
std::vector<int> drain(PackageQueue& queue)
{
    std::vector<int> out;
    while (RefPtr<Message> message = queue.popFront()) {
        out.push_back(message->data()[1]);
    }
    return out;
}

// The number is stored in a single byte, so it has to stay between 0 and 255 to be read back
// unchanged.
RefPtr<Message> numbered(int n)
{
    auto message = Core::makeRef<Message>(140, 4);
    const auto byte = static_cast<std::uint8_t>(n);
    message->append(&byte, 1, false);
    return message;
}

TEST(PackageQueueTest, GrowsFromEightByDoublingAndKeepsQueueOrderAcrossTheWrap)
{
    PackageQueue queue;
    EXPECT_EQ(queue.capacity(), 0);
    EXPECT_FALSE(queue.popFront());

    for (int i = 0; i < 8; ++i) {
        queue.pushBack(numbered(i));
    }
    EXPECT_EQ(queue.capacity(), 8);
    // Move the head so that the full buffer wraps: 3..7 then 8..10 stored at the start.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(queue.popFront()->data()[1], i);
    }
    for (int i = 8; i < 11; ++i) {
        queue.pushBack(numbered(i));
    }
    EXPECT_EQ(queue.capacity(), 8);
    // Eight messages are held with the head at slot 3. Copying the slots to the larger buffer in
    // plain storage order would put 8, 9 and 10 ahead of 3.
    queue.pushBack(numbered(11)); // full: grows with the wrapped run moved behind the first
    EXPECT_EQ(queue.capacity(), 16);
    EXPECT_EQ(queue.count(), 9);
    EXPECT_EQ(drain(queue), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(PackageQueueTest, PushFrontGoesBeforeTheOldestAndWrapsAtTheStart)
{
    PackageQueue queue;
    queue.pushBack(numbered(2));
    queue.pushBack(numbered(3));
    queue.pushFront(numbered(1)); // head 0 wraps to the end
    queue.pushFront(numbered(0));
    // Four messages are held, with 0 and 1 at the end of the buffer. 4 to 7 fill the eight slots
    // and 8 forces the growth, so the doubling is tested with a head that moved backwards.
    for (int i = 4; i < 9; ++i) {
        queue.pushBack(numbered(i));
    }
    EXPECT_EQ(queue.count(), 9);
    EXPECT_EQ(queue.capacity(), 16);
    EXPECT_EQ(drain(queue), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(PackageQueueTest, QueueHoldsOneReferenceWhichClearReleases)
{
    RefPtr<Message> message = numbered(1);
    {
        PackageQueue queue;
        queue.pushBack(message);
        // The same message queued twice is held twice, so with the local reference the count is 3.
        queue.pushBack(message);
        EXPECT_EQ(message->referenceCount(), 3u);
        queue.clear();
        EXPECT_EQ(message->referenceCount(), 1u);
        // Queued again after clear(), so that the destructor has a reference to release at the end
        // of the block.
        queue.pushBack(message);
    }
    EXPECT_EQ(message->referenceCount(), 1u) << "the queue releases what it holds when it goes";
}

} // namespace
