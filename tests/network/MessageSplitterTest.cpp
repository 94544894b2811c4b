/*
 * Exercises the splitting of large messages into acknowledged fragments, using two systems in one
 * process joined by scripted peers. Some tests hand a message to one system and call run(), whose
 * rounds copy what each peer recorded as sent into the other, so fragments travel one way and
 * acknowledgements come back. Others deliver packets built by header() straight to a peer, to
 * check refusals, time-outs and buffer sizes. Results are read from the transfer list, the
 * received messages, the event log, the peers' records and the reports. Reports accumulate during
 * a test, so exact counts include earlier ones unless the test clears them.
 */
#include "NetworkFixture.h"

#include "network/NetMessage.h"
#include "network/Plugins/MessageSplitter.h"
#include "network/System.h"
#include "platform/net/WireBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Core::RefPtr;
using Network::Message;
using Network::MessageSplitter;
using Network::NetMessage;
using Network::System;
using NetworkTest::EventLog;
using NetworkTest::ManualClock;
using NetworkTest::NetworkFixture;
using TestSupport::ScriptedPeer;

constexpr std::uint64_t kSender = 0x5E4D;
constexpr std::uint64_t kReceiver = 0x2EC0;
constexpr std::uint64_t kStranger = 0x0DD;

// The size counts the identifier byte, so size - 1 pattern bytes are appended behind it: a size of
// 1000 gives the identifier and 999 bytes. Priority 1 and reliability 3 differ from a new
// message's defaults, which lets a test see that fragments take them from the message.
RefPtr<Message> bigMessage(std::uint64_t target, int size, std::uint32_t chunk, std::uint8_t identifier = 170)
{
    auto message = Core::makeRef<Message>(identifier, size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size - 1));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    message->append(bytes.data(), size - 1, false);
    message->setChunkSize(chunk);
    message->target().guid = target;
    message->setPriority(1);
    message->setReliability(3);
    return message;
}

// Builds the 12-byte header shared by fragments (129) and acknowledgements (130): identifier,
// three zero bytes, then little-endian serial, chunk index and last index. The last field is an
// index and not a count, so 2 announces three chunks. The payload is filler, and a payload of 0
// leaves a bare header.
std::vector<std::uint8_t> header(std::uint8_t identifier, std::uint32_t serial, std::uint16_t index, std::uint16_t last,
                                 std::size_t payload = 0)
{
    std::vector<std::uint8_t> bytes(12 + payload, 0x33);
    bytes[0] = identifier;
    bytes[1] = bytes[2] = bytes[3] = 0;
    net::writeU32Le(&bytes[4], serial);
    net::writeU16Le(&bytes[8], index);
    net::writeU16Le(&bytes[10], last);
    return bytes;
}

// A sender and a receiver system, each over its own scripted peer, connected to each other.
class MessageSplitterTest : public NetworkFixture {
protected:
    // Each peer pointer is taken directly after its system starts, because the same peer() call
    // yields the receiver's peer once the second system is running. Both sides also know
    // kStranger, so packets from it come from a connected peer and are judged by their content.
    void SetUp() override
    {
        NetworkFixture::SetUp();
        sender = startedSystem();
        senderPeer = &peer();
        senderPeer->guid = net::RakNetGUID(kSender);
        senderPeer->addRemote(kReceiver, 4001);
        senderPeer->addRemote(kStranger, 4002);
        receiver = startedSystem();
        receiverPeer = &peer();
        receiverPeer->guid = net::RakNetGUID(kReceiver);
        receiverPeer->addRemote(kSender, 4000);
        receiverPeer->addRemote(kStranger, 4002);
    }

    // Carries what each side sent to the other across.
    void relay(ScriptedPeer& from, std::size_t& done, ScriptedPeer& to)
    {
        // The caller's counter outlives the call, so a packet crosses once however often relay()
        // runs. Packets for another target are passed over but still counted.
        for (; done < from.sent.size(); ++done) {
            if (from.sent[done].target == to.guid) {
                to.deliver(from.sent[done].bytes, from.guid);
            }
        }
    }
    // In a round the receiver answers what the sender has just sent, but the sender reads that
    // answer only in its next update. After run(1) the first acknowledgements are therefore
    // delivered and not yet handled, and a message of n fragments needs n rounds plus one for the
    // last acknowledgement.
    void run(int rounds = 10)
    {
        for (int i = 0; i < rounds; ++i) {
            sender->update();
            relay(*senderPeer, senderDone, *receiverPeer);
            receiver->update();
            relay(*receiverPeer, receiverDone, *senderPeer);
        }
    }
    // Searches the peer's whole record, including packets relay() has already carried across, and
    // returns copies in sending order.
    std::vector<ScriptedPeer::Sent> sentWith(const ScriptedPeer& peer, std::uint8_t identifier) const
    {
        std::vector<ScriptedPeer::Sent> out;
        for (const ScriptedPeer::Sent& sent : peer.sent) {
            if (sent.bytes[0] == identifier) {
                out.push_back(sent);
            }
        }
        return out;
    }
    // The refusal of a packet from the remote: its report and the closed connection.
    void expectRefused(ScriptedPeer& peer, std::uint64_t remote, const std::string& reason)
    {
        // Both counts must be exactly one over the whole record. A test that expects the same
        // reason twice has to clear the reports in between.
        EXPECT_EQ(reportsContaining("refused " + reason), 1) << reason;
        EXPECT_EQ(peer.callsStartingWith("CloseConnection " + std::to_string(remote)).size(), 1u) << reason;
    }

    RefPtr<System> sender;
    RefPtr<System> receiver;
    ScriptedPeer* senderPeer = nullptr;
    ScriptedPeer* receiverPeer = nullptr;
    // Positions in the two sent records up to which relay() has worked; run() passes each with its
    // own peer.
    std::size_t senderDone = 0;
    std::size_t receiverDone = 0;
};

// Follows one transfer from end to end: the fragments on the wire, the acknowledgements, the
// progress message, the rebuilt message and the closing event on both sides.
TEST_F(MessageSplitterTest, LargeMessageTravelsInThreeFragmentsAndArrivesWhole)
{
    EventLog senderEvents(*sender);
    EventLog receiverEvents(*receiver);
    const RefPtr<Message> message = bigMessage(kReceiver, 150000, 65536);
    sender->sendMessage(message.get(), false);
    ASSERT_EQ(sender->splitter().transfers().size(), 1u);
    EXPECT_EQ(sender->splitter().transfers()[0].lastIndex, 2);
    EXPECT_TRUE(senderPeer->sent.empty()) << "nothing leaves before the next update";
    run();

    const std::vector<ScriptedPeer::Sent> fragments = sentWith(*senderPeer, Message::kSplitFragment);
    ASSERT_EQ(fragments.size(), 3u);
    // 150000 bytes in chunks of 65536 make two full chunks, 131072 bytes, and a rest of 18928. The
    // identifier is part of those 150000 bytes, so chunk i starts at offset i * 65536 of the
    // message data and the first payload byte of chunk 0 is 170.
    const std::size_t payloads[] = {65536, 65536, 18928};
    const std::uint32_t serial = net::readU32Le(&fragments[0].bytes[4]);
    for (std::uint16_t i = 0; i < 3; ++i) {
        const ScriptedPeer::Sent& fragment = fragments[i];
        EXPECT_EQ(fragment.bytes.size(), 12 + payloads[i]);
        EXPECT_EQ(net::readU32Le(&fragment.bytes[4]), serial);
        EXPECT_EQ(net::readU16Le(&fragment.bytes[8]), i);
        EXPECT_EQ(net::readU16Le(&fragment.bytes[10]), 2);
        EXPECT_EQ(fragment.bytes[12], i == 0 ? 170 : message->data()[i * 65536]);
        EXPECT_EQ(fragment.priority, 1);
        EXPECT_EQ(fragment.reliability, 3);
    }
    const std::vector<ScriptedPeer::Sent> acks = sentWith(*receiverPeer, Message::kSplitAck);
    ASSERT_EQ(acks.size(), 3u);
    for (const ScriptedPeer::Sent& ack : acks) {
        EXPECT_EQ(ack.bytes.size(), 12u);
        // Acknowledgements do not copy the priority of the fragments they answer: these go out
        // with 0, the fragments with 1.
        EXPECT_EQ(ack.priority, 0);
        EXPECT_EQ(ack.reliability, 3);
        EXPECT_EQ(ack.target.g, kSender);
    }

    RefPtr<Message> progress = receiver->popReceivedMessage();
    ASSERT_TRUE(progress);
    // The bytes are the progress identifier 132, then the index 1 and the last index 2 as
    // little-endian 16-bit values. The first and the last chunk produce no progress message, so
    // three chunks give one, queued ahead of the whole message.
    EXPECT_EQ(std::vector<std::uint8_t>(progress->data(), progress->data() + progress->size()),
              (std::vector<std::uint8_t>{132, 1, 0, 2, 0}))
        << "one progress message: chunk 1 of 2";
    RefPtr<Message> whole = receiver->popReceivedMessage();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->identifier(), 170);
    ASSERT_EQ(whole->size(), 150000);
    EXPECT_EQ(std::vector<std::uint8_t>(whole->data(), whole->data() + 150000),
              std::vector<std::uint8_t>(message->data(), message->data() + 150000));
    EXPECT_EQ(whole->source().guid, kSender);
    EXPECT_FALSE(receiver->popReceivedMessage());

    ASSERT_EQ(senderEvents.codes(), (std::vector<int>{NetMessage::kSplitFinished}));
    // The sender's event names the peer the message went to, while the receiver's carries guid 0.
    EXPECT_EQ(senderEvents.events[0].guid, kReceiver);
    ASSERT_EQ(receiverEvents.codes(), (std::vector<int>{NetMessage::kSplitFinished}));
    EXPECT_EQ(receiverEvents.events[0].guid, 0u);
    EXPECT_TRUE(sender->splitter().transfers().empty());
    EXPECT_TRUE(receiver->splitter().transfers().empty());
}

// Guards the rounding of the chunk count: 65536 bytes, identifier included, fill one chunk
// exactly, so the last index is 0 and no empty second fragment follows.
TEST_F(MessageSplitterTest, MessageOfExactlyOneChunkEndsWithTheFirstAcknowledgement)
{
    EventLog senderEvents(*sender);
    sender->sendMessage(bigMessage(kReceiver, 65536, 65536).get(), false);
    EXPECT_EQ(sender->splitter().transfers()[0].lastIndex, 0);
    run(1);
    EXPECT_EQ(sentWith(*senderPeer, Message::kSplitFragment).size(), 1u);
    EXPECT_EQ(sentWith(*receiverPeer, Message::kSplitAck).size(), 1u);
    RefPtr<Message> whole = receiver->popReceivedMessage();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 65536) << "no progress message for a single fragment";
    // run(1) left the acknowledgement waiting at the sender's peer; this update reads it and ends
    // the transfer.
    sender->update();
    EXPECT_TRUE(senderEvents.has(NetMessage::kSplitFinished));
    EXPECT_TRUE(sender->splitter().transfers().empty());
}

TEST_F(MessageSplitterTest, LosingThePeerEndsEveryTransferWithIt)
{
    EventLog senderEvents(*sender);
    EventLog receiverEvents(*receiver);
    sender->sendMessage(bigMessage(kReceiver, 150000, 65536).get(), false);
    // 100000 bytes make two fragments and 150000 make three, so after one round neither message is
    // complete and both sides still hold two transfers.
    sender->sendMessage(bigMessage(kReceiver, 100000, 65536).get(), false);
    run(1); // the first fragments are across and acknowledged
    ASSERT_EQ(receiver->splitter().transfers().size(), 2u);

    senderPeer->lose(kReceiver);
    receiverPeer->lose(kSender);
    sender->update();
    receiver->update();
    // The finished events, one for each outgoing transfer, come before the lost connection is
    // reported. A listener can thus release what waited for a message before it handles the loss
    // of the peer.
    EXPECT_EQ(senderEvents.codes(), (std::vector<int>{NetMessage::kSplitFinished, NetMessage::kSplitFinished,
                                                      NetMessage::kConnectionLost}));
    EXPECT_EQ(senderEvents.events[0].guid, kReceiver);
    EXPECT_EQ(senderEvents.events[1].guid, kReceiver);
    EXPECT_EQ(receiverEvents.codes(), (std::vector<int>{NetMessage::kConnectionLost}))
        << "the receiver drops its transfers silently";
    EXPECT_TRUE(sender->splitter().transfers().empty());
    EXPECT_TRUE(receiver->splitter().transfers().empty());
}

TEST_F(MessageSplitterTest, FailedFragmentIsRepeatedWithTheSameHeader)
{
    sender->sendMessage(bigMessage(kReceiver, 1000, 256).get(), false);
    // One send fails, then sending works again. The transfer must stay in its sending state and
    // keep the built fragment, so that the next update repeats the same bytes instead of moving on
    // to the next chunk.
    senderPeer->failingSends = 1;
    sender->update();
    EXPECT_TRUE(senderPeer->sent.empty());
    EXPECT_EQ(reportsContaining("Report from 'Network::MessageSplitter::send' : failed to send message."), 1);
    ASSERT_EQ(sender->splitter().transfers().size(), 1u);
    const MessageSplitter::Transfer& transfer = sender->splitter().transfers()[0];
    EXPECT_EQ(transfer.state, MessageSplitter::kSending);
    ASSERT_TRUE(transfer.pendingFragment);
    // The bytes are copied because the next update sends the fragment and empties pendingFragment.
    const std::vector<std::uint8_t> kept(transfer.pendingFragment->data(),
                                         transfer.pendingFragment->data() + transfer.pendingFragment->size());

    sender->update();
    ASSERT_EQ(senderPeer->sent.size(), 1u);
    EXPECT_EQ(senderPeer->sent[0].bytes, kept);
    EXPECT_EQ(net::readU16Le(&kept[8]), 0);
    EXPECT_FALSE(sender->splitter().transfers()[0].pendingFragment);
    run();
    RefPtr<Message> whole = receiver->popReceivedMessage();
    ASSERT_TRUE(whole);
    // 1000 bytes in chunks of 256 need four fragments, so progress messages are queued before the
    // rebuilt one and have to be skipped. The loop also stops on an empty queue, which the
    // assertion behind it then reports.
    while (whole && whole->identifier() == Message::kSplitProgress) {
        whole = receiver->popReceivedMessage();
    }
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 1000);
}

// A message that cannot be delivered still ends with a finished event, so nothing waits for it
// forever. The event repeats the target as given: 0xABC, which is no connected remote, and 0 for a
// message without a target.
TEST_F(MessageSplitterTest, TransferWithoutTargetOrToAGonePeerEndsAsOnAClosedConnection)
{
    EventLog events(*sender);
    sender->sendMessage(bigMessage(0xABC, 1000, 256).get(), false); // not connected
    sender->sendMessage(bigMessage(0, 1000, 256).get(), false);     // no target
    sender->update();
    EXPECT_TRUE(sender->splitter().transfers().empty());
    ASSERT_EQ(events.codes(), (std::vector<int>{NetMessage::kSplitFinished, NetMessage::kSplitFinished}));
    EXPECT_EQ(events.events[0].guid, 0xABCu);
    EXPECT_EQ(events.events[1].guid, 0u);
}

TEST_F(MessageSplitterTest, MessageNeedingMoreThan65536FragmentsIsNotSplit)
{
    EventLog events(*sender);
    // With one byte per chunk, 70000 bytes would need 70000 fragments. The header holds the index
    // in 16 bits, which ends at 65535 and so allows 65536 chunks; the message is turned down
    // before a transfer exists.
    sender->sendMessage(bigMessage(kReceiver, 70000, 1).get(), true);
    EXPECT_TRUE(sender->splitter().transfers().empty());
    EXPECT_EQ(reportsContaining("does not fit 65536 chunks"), 1);
    sender->update();
    EXPECT_EQ(events.codes(), (std::vector<int>{NetMessage::kSplitFinished})) << "what waited for it is released";
}

TEST_F(MessageSplitterTest, IdleReceivingTransferIsDropped)
{
    ManualClock clock;
    receiverPeer->deliver(header(129, 77, 0, 2, 100), net::RakNetGUID(kSender));
    receiver->update();
    ASSERT_EQ(receiver->splitter().transfers().size(), 1u);
    // The limit is exclusive: a transfer idle for exactly timeoutMs survives the update, and one
    // millisecond more drops it.
    clock.advance(receiver->settings().timeoutMs);
    receiver->update();
    EXPECT_EQ(receiver->splitter().transfers().size(), 1u) << "not idle longer than the time-out yet";
    clock.advance(1);
    receiver->update();
    EXPECT_TRUE(receiver->splitter().transfers().empty());
    EXPECT_EQ(reportsContaining("dropped a split message from " + std::to_string(kSender)), 1);
}

TEST_F(MessageSplitterTest, MalformedFragmentsAreRefusedAndTheirSenderDisconnected)
{
    struct Case {
        const char* reason;
        std::vector<std::vector<std::uint8_t>> packets; // from the sender; the last is refused
        std::uint64_t refusedFrom = kSender;
    };
    const std::vector<std::uint8_t> tooLong(40000, 1);
    // The announced size is judged from the first fragment: 2000 chunks of 40000 bytes before the
    // last one come to 80,000,000 bytes. The refusal needs no further fragment.
    std::vector<std::uint8_t> overLimit = header(129, 3, 0, 2000);
    overLimit.insert(overLimit.end(), tooLong.begin(), tooLong.end());
    // The first fragment also fixes the chunk size. In the overrun case it brings 10 bytes and
    // announces two chunks, which leaves room for 20; the second brings 11 and would make 21. In
    // the index case, 3 lies past the last index 2. A first fragment needs at least one payload
    // byte, since that byte is the message's identifier.
    const Case cases[] = {
        {"a fragment shorter than its header", {{129, 0, 0, 0, 1, 0, 0, 0, 0, 0}}},
        {"an acknowledgement shorter than its header", {{130, 0, 0, 0, 1}}},
        {"a chunk index beyond the last index", {header(129, 2, 3, 2, 10)}},
        {"a split message larger than the split limit", {overLimit}},
        {"a first fragment without the message identifier", {header(129, 4, 0, 1)}},
        {"a fragment that overruns its message", {header(129, 5, 0, 1, 10), header(129, 5, 1, 1, 11)}},
    };
    for (const Case& c : cases) {
        // A refusal closes the sender's connection, so each case gets fresh systems; otherwise
        // later packets would come from a peer that is gone.
        TearDown();
        SetUp();
        for (const std::vector<std::uint8_t>& packet : c.packets) {
            receiverPeer->deliver(packet, net::RakNetGUID(kSender));
        }
        receiver->update();
        expectRefused(*receiverPeer, kSender, c.reason);
        // This matters most for the overrun case, where the first packet had been accepted: its
        // transfer must vanish with the connection and leave no partial message behind.
        EXPECT_TRUE(receiver->splitter().transfers().empty()) << c.reason;
        EXPECT_FALSE(receiver->popReceivedMessage()) << c.reason;
    }
}

TEST_F(MessageSplitterTest, FragmentsOfAnotherSendersTransferAreRefused)
{
    // Another sender reuses a serial being received.
    receiverPeer->deliver(header(129, 9, 0, 2, 10), net::RakNetGUID(kSender));
    // Serial, last index and chunk index all fit the open transfer, so only the sender's guid can
    // tell that this packet does not belong to it.
    receiverPeer->deliver(header(129, 9, 1, 2, 10), net::RakNetGUID(kStranger));
    receiver->update();
    expectRefused(*receiverPeer, kStranger, "a fragment of a transfer begun by another sender");
    ASSERT_EQ(receiver->splitter().transfers().size(), 1u);
    EXPECT_EQ(receiver->splitter().transfers()[0].chunkIndex, 0) << "the sender's own transfer is untouched";

    // A fragment naming one of our own outgoing transfers.
    TestSupport::RecordedReports::lines().clear();
    sender->sendMessage(bigMessage(kReceiver, 1000, 256).get(), false);
    sender->update();
    const std::uint32_t serial = static_cast<std::uint32_t>(sender->splitter().transfers()[0].serial);
    // The packet comes from the very peer the transfer goes to. That peer may acknowledge
    // fragments of the transfer but not send any, so it is refused like a foreign sender.
    senderPeer->deliver(header(129, serial, 1, 3, 10), net::RakNetGUID(kReceiver));
    sender->update();
    expectRefused(*senderPeer, kReceiver, "a fragment of a transfer begun by another sender");
}

TEST_F(MessageSplitterTest, AcknowledgementsMustComeFromTheTargetForTheFragmentInFlight)
{
    EventLog events(*sender);
    sender->sendMessage(bigMessage(kReceiver, 1000, 256).get(), false);
    sender->update();
    const auto serial = static_cast<std::uint32_t>(sender->splitter().transfers()[0].serial);

    senderPeer->deliver(header(130, serial + 1, 0, 3), net::RakNetGUID(kReceiver)); // no such transfer: ignored
    // Serial and index are those of the fragment in flight and only the origin is wrong. The
    // stranger loses its connection, and the transfer stays at chunk 0 waiting for its real
    // target.
    senderPeer->deliver(header(130, serial, 0, 3), net::RakNetGUID(kStranger));
    sender->update();
    expectRefused(*senderPeer, kStranger, "an acknowledgement from a peer the transfer does not go to");
    ASSERT_EQ(sender->splitter().transfers().size(), 1u);
    EXPECT_EQ(sender->splitter().transfers()[0].chunkIndex, 0);

    // Chunk 0 is in flight, so an acknowledgement of chunk 2 claims something that was not sent
    // yet. Accepting it would skip chunks 1 and 2.
    senderPeer->deliver(header(130, serial, 2, 3), net::RakNetGUID(kReceiver));
    sender->update();
    expectRefused(*senderPeer, kReceiver, "an acknowledgement of a fragment not in flight");
    EXPECT_TRUE(sender->splitter().transfers().empty()) << "disconnecting the target ends the transfer";
    EXPECT_TRUE(events.has(NetMessage::kSplitFinished));
}

TEST_F(MessageSplitterTest, FirstFragmentsAnnouncingHugeMessagesTakeOnlyWhatArrivedAndTwoPerPeer)
{
    EventLog events(*receiver);
    // Each first fragment announces 60000 chunks of 1000 bytes (60 MB, under the split limit).
    for (std::uint32_t serial = 1; serial <= 130; ++serial) {
        receiverPeer->deliver(header(129, serial, 0, 60000, 1000), net::RakNetGUID(kSender));
    }
    receiver->update();
    ASSERT_EQ(receiver->splitter().transfers().size(), 0u) << "the sender was disconnected with its transfers";
    expectRefused(*receiverPeer, kSender, "a split message beyond the unfinished ones a peer may send");
    EXPECT_EQ(reportsContaining("refused"), 1) << "what the refused peer had sent before starts nothing";
    ASSERT_EQ(events.codes(), (std::vector<int>{NetMessage::kConnectionLost})) << "the owner hears the peer is gone";
    EXPECT_EQ(events.events[0].guid, kSender);

    // Two unfinished transfers per peer, each holding the bytes that came and no more.
    receiverPeer->addRemote(kSender, 4000);
    receiverPeer->deliver(header(129, 201, 0, 60000, 1000), net::RakNetGUID(kSender));
    receiverPeer->deliver(header(129, 202, 0, 60000, 1000), net::RakNetGUID(kSender));
    receiverPeer->deliver(header(129, 301, 0, 60000, 1000), net::RakNetGUID(kStranger));
    receiver->update();
    ASSERT_EQ(receiver->splitter().transfers().size(), 3u);
    for (const MessageSplitter::Transfer& transfer : receiver->splitter().transfers()) {
        // An announced size of about 60 MB must not be reserved in advance. The bound is the 1000
        // bytes that arrived plus one.
        EXPECT_LE(transfer.message->capacity(), 1001) << transfer.serial;
    }
    for (std::uint16_t index = 1; index <= 40; ++index) {
        receiverPeer->deliver(header(129, 201, index, 60000, 1000), net::RakNetGUID(kSender));
    }
    receiver->update();
    const MessageSplitter::Transfer& grown = receiver->splitter().transfers()[0];
    ASSERT_EQ(grown.serial, 201);
    // Chunks 0 to 40 are 41 chunks of 1000 bytes. Growth may leave spare room, but at most as much
    // again as the data.
    EXPECT_EQ(grown.message->size(), 41000);
    EXPECT_LE(grown.message->capacity(), 2 * 41000) << "the buffer grows with the bytes that came";
    // A message of a single fragment never stays unfinished: it may come beside the two.
    receiverPeer->deliver(header(129, 203, 0, 0, 500), net::RakNetGUID(kSender));
    receiver->update();
    // The one report still counted is from the first half of the test; the reports were not
    // cleared, so any new refusal would make it two.
    EXPECT_EQ(reportsContaining("refused"), 1);
    EXPECT_EQ(receiver->splitter().transfers().size(), 3u);
}

TEST_F(MessageSplitterTest, ARebuiltMessageGrowsNoFurtherThanItsAnnouncedSize)
{
    const RefPtr<Message> message = bigMessage(kReceiver, 10000, 1000);
    sender->sendMessage(message.get(), false);
    // Ten fragments take ten rounds and the last acknowledgement one more, so twelve are enough.
    run(12);
    RefPtr<Message> whole;
    // The rebuilt message is queued behind its progress messages, so the last one popped is the
    // whole.
    while (RefPtr<Message> next = receiver->popReceivedMessage()) {
        whole = next;
    }
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 10000);
    EXPECT_EQ(std::vector<std::uint8_t>(whole->data(), whole->data() + 10000),
              std::vector<std::uint8_t>(message->data(), message->data() + 10000));
    // Growing by a multiple of the capacity would overshoot here; the buffer has to stop at chunk
    // size times chunk count.
    EXPECT_EQ(whole->capacity(), 10000) << "ten chunks of 1000 bytes";
}

TEST_F(MessageSplitterTest, APeerThatConnectedMaySendOnlySmallSplitMessagesUntilAdmitted)
{
    constexpr std::uint64_t kNewcomer = 0x4E3;
    const std::uint32_t strangerLimit = receiver->settings().strangerSplitLimit;
    ASSERT_EQ(strangerLimit, System::kDefaultStrangerSplitLimit);
    ASSERT_LT(strangerLimit, receiver->settings().splitLimit);
    // A peer that connects to this system starts as a stranger with the lower limit, unlike the
    // remotes added in SetUp().
    receiverPeer->acceptIncoming(kNewcomer, 4005);
    receiver->update();
    EXPECT_TRUE(receiver->splitter().isStranger(kNewcomer));
    EXPECT_FALSE(receiver->splitter().isStranger(kSender)) << "a peer this system reached is no stranger";

    // Within the limit a stranger's message is taken; past it the stranger is refused.
    const std::uint16_t within = static_cast<std::uint16_t>(strangerLimit / 1000);
    receiverPeer->deliver(header(129, 11, 0, within, 1000), net::RakNetGUID(kNewcomer));
    receiver->update();
    EXPECT_EQ(receiver->splitter().transfers().size(), 1u);
    receiverPeer->deliver(header(129, 12, 0, static_cast<std::uint16_t>(within + 1), 1000),
                          net::RakNetGUID(kNewcomer));
    receiver->update();
    expectRefused(*receiverPeer, kNewcomer, "a split message larger than the split limit");
    EXPECT_TRUE(receiver->splitter().transfers().empty());
    EXPECT_FALSE(receiver->splitter().isStranger(kNewcomer)) << "forgotten with its connection";

    // Admitted, it may announce up to the split limit.
    TestSupport::RecordedReports::lines().clear();
    // A second guid is used because the first newcomer was disconnected. The update in between
    // lets the receiver notice the connection before admitPeer() lifts the lower limit.
    receiverPeer->acceptIncoming(kNewcomer + 1, 4006);
    receiver->update();
    receiver->admitPeer(kNewcomer + 1);
    receiverPeer->deliver(header(129, 13, 0, 60000, 1000), net::RakNetGUID(kNewcomer + 1));
    receiver->update();
    EXPECT_EQ(reportsContaining("refused"), 0);
    EXPECT_EQ(receiver->splitter().transfers().size(), 1u);
}

// The sender keeps to the same bound the receiver enforces, two unfinished split messages per
// peer. Starting a third at once would get it refused and disconnected, so the others wait their
// turn.
TEST_F(MessageSplitterTest, ASenderStartsTwoMessagesToAPeerAtOnceAndTheRestWaitInOrder)
{
    std::vector<RefPtr<Message>> messages;
    for (std::uint8_t identifier = 170; identifier < 174; ++identifier) {
        messages.push_back(bigMessage(kReceiver, 3000, 1000, identifier));
        sender->sendMessage(messages.back().get(), false);
    }
    sender->update();
    // Two packets mean one first fragment for each of the two started messages; their second
    // fragments wait for acknowledgements.
    EXPECT_EQ(sentWith(*senderPeer, Message::kSplitFragment).size(), 2u);
    run(20);
    EXPECT_EQ(reportsContaining("refused"), 0);
    std::vector<int> arrived;
    while (RefPtr<Message> next = receiver->popReceivedMessage()) {
        if (next->identifier() != Message::kSplitProgress) {
            arrived.push_back(next->identifier());
        }
    }
    EXPECT_EQ(arrived, (std::vector<int>{170, 171, 172, 173}));
    EXPECT_TRUE(sender->splitter().transfers().empty());
}

} // namespace
