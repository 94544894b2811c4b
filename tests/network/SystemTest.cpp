/*
 * Drives a whole network system over a scripted peer: tests deliver raw packets or queue messages,
 * call update(), and then compare what the peer was asked to do, which events were posted and
 * which reports were raised. Nothing moves without update(), so the order of deliver, update and
 * check matters in each test. The groups follow the life of a system: starting, sending,
 * receiving, connecting to a host, and reaching a peer through a punch-through server. Lists such
 * as the peer's sent messages and calls grow until a test clears them, so many checks cover
 * everything since the last clear.
 */
#include "NetworkFixture.h"

#include "network/NetMessage.h"
#include "network/System.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Core::RefPtr;
using Network::Message;
using Network::NetMessage;
using Network::System;
using NetworkTest::EventLog;
using NetworkTest::ManualClock;
using NetworkTest::NetworkFixture;
using NetworkTest::payload;
using TestSupport::ScriptedPeer;

// The GUIDs are small and distinct so that they are easy to spot in failures and in packet bytes:
// 0xA1 appears on the wire as A1 followed by seven zero bytes.
constexpr std::uint64_t kHostA = 0xA1;
constexpr std::uint64_t kHostB = 0xB2;
constexpr std::uint64_t kHostC = 0xC3;

using SystemStartTest = NetworkFixture;

// With 2300 and 2301 taken, start() moves up one port at a time and succeeds at the third attempt.
// The caller's variable is the only place where the test learns the final port, 2302.
TEST_F(SystemStartTest, TakenPortsAreSkippedAndTheUsedOneWrittenBack)
{
    auto* prepared = new ScriptedPeer();
    prepared->portsInUse = {2300, 2301};
    // The peer is set up before the system exists because start() is what creates its peer; the
    // ports in use have to be known by then. Clearing up a peer nobody took is left to the
    // fixture.
    ScriptedPeer::prepared() = prepared;

    auto system = Core::makeRef<System>();
    std::uint16_t port = 2300;
    System::Settings settings;
    settings.port = &port;
    settings.maxConnections = 1;
    ASSERT_TRUE(system->start(settings));
    EXPECT_EQ(port, 2302);
    EXPECT_EQ(peer().callsStartingWith("Startup"),
              (std::vector<std::string>{"Startup 2300 2", "Startup 2301 2", "Startup 2302 2"}))
        << "a maximum of 1 connection starts the peer for 2";
    EXPECT_EQ(system->settings().maxConnections, 2);
    EXPECT_TRUE(system->isStarted());
    // The second start must not touch the peer, which the unchanged count of three Startup calls
    // shows.
    EXPECT_TRUE(system->start(settings)) << "a started system answers true at once";
    EXPECT_EQ(peer().callsStartingWith("Startup").size(), 3u);
}

// The search covers the wanted port and the ten after it, so 2300 to 2310 are all blocked here to
// exhaust it. A start that fails leaves the caller's port at 2300 instead of the last one tried.
TEST_F(SystemStartTest, ElevenTakenPortsOrNoPortFailTheStart)
{
    auto* prepared = new ScriptedPeer();
    for (std::uint16_t p = 2300; p <= 2310; ++p) {
        prepared->portsInUse.insert(p);
    }
    ScriptedPeer::prepared() = prepared;
    auto system = Core::makeRef<System>();
    std::uint16_t port = 2300;
    System::Settings settings;
    settings.port = &port;
    EXPECT_FALSE(system->start(settings));
    EXPECT_EQ(port, 2300);
    const std::vector<std::string> startups = peer().callsStartingWith("Startup");
    ASSERT_EQ(startups.size(), 11u);
    EXPECT_EQ(startups.back(), "Startup 2310 2");
    EXPECT_FALSE(system->isStarted());
    EXPECT_EQ(peer().attachedPlugins().size(), 3u) << "the plug-ins stay attached to the created peer";

    // The first system's peer has logged eleven Startup calls, so the empty list shows two things:
    // this system got a peer of its own, and it gave up before trying to open it.
    auto withoutPort = Core::makeRef<System>();
    EXPECT_FALSE(withoutPort->start(System::Settings()));
    EXPECT_TRUE(peer().callsStartingWith("Startup").empty());
}

// Checks first that the settings reach the peer, then that shutdown takes the system back to a
// state where calls are answered with neutral values instead of reaching for a peer.
TEST_F(SystemStartTest, StartAppliesTheSettingsAndShutdownLeavesNoPeer)
{
    System::Settings settings;
    settings.timeoutMs = 4000;
    settings.meshPlugins = true;
    settings.connectionsPerAddress = 1;
    auto system = startedSystem(settings);
    EXPECT_EQ(peer().callsStartingWith("SetTimeoutTime"), (std::vector<std::string>{"SetTimeoutTime 4000 255.255.255.255:65535"}));
    EXPECT_EQ(peer().callsStartingWith("SetPerConnectionOutgoingBandwidthLimit"),
              (std::vector<std::string>{"SetPerConnectionOutgoingBandwidthLimit 2097152"}));
    // Three plug-ins are attached without meshPlugins, as the failed start above shows; the
    // setting adds the other two.
    EXPECT_EQ(peer().attachedPlugins().size(), 5u) << "splitter, both NAT clients, mesh and graph";
    ASSERT_NE(system->typeDetectionManager(), nullptr);
    EXPECT_EQ(system->getOwnGuid(), ScriptedPeer::kOwnGuid);

    ASSERT_TRUE(system->acceptConnections("secret"));
    EXPECT_EQ(peer().incomingPassword, "secret");
    // The test sets no maximum of its own, so this is the same 2 that the Startup calls above
    // carry.
    EXPECT_EQ(peer().maxIncoming, 2);
    EXPECT_EQ(peer().maxIncomingPerAddress, 1);

    system->shutdown(300);
    // The pointer from peer() must not be used from here on, since the system has let go of its
    // peer; the checks below ask the system alone.
    EXPECT_EQ(system->peer(), nullptr);
    EXPECT_EQ(system->typeDetectionManager(), nullptr);
    EXPECT_FALSE(system->isStarted());
    // Without a peer every operation does nothing.
    EXPECT_FALSE(system->acceptConnections());
    // Both ping calls answer -1 and not 0, so that a missing peer differs from a very fast
    // connection.
    EXPECT_EQ(system->getAveragePing(kHostA), -1);
    EXPECT_EQ(system->getLastPing(kHostA), -1);
    EXPECT_EQ(system->getConnectionState(false), System::kNotConnected);
    EXPECT_EQ(system->getOwnGuid(), 0u);
    EXPECT_FALSE(system->connectToServer("127.0.0.1", 2300));
    EXPECT_FALSE(system->searchLan(2300));
    EXPECT_FALSE(system->disconnect(true));
}

TEST_F(SystemStartTest, EverySystemHasItsOwnChannel)
{
    auto first = Core::makeRef<System>();
    auto second = Core::makeRef<System>();
    // The sum is computed as int and cast back to 16 bits, so the check also holds at the wrap:
    // 65535 + 1 becomes 0.
    EXPECT_EQ(static_cast<std::uint16_t>(first->channel() + 1), second->channel());
}

using SystemSendTest = NetworkFixture;

std::vector<std::uint64_t> targetsOf(const std::vector<ScriptedPeer::Sent>& sent)
{
    std::vector<std::uint64_t> out;
    for (const ScriptedPeer::Sent& s : sent) {
        // A broadcast is listed as 0 whatever its target field holds, matching the 0 that
        // payload() uses for a message without a target.
        out.push_back(s.broadcast ? 0 : s.target.g);
    }
    return out;
}

// The same untargeted message takes two routes. With no connection it leaves as a single real
// broadcast; with three it is queued as three messages, each addressed to one remote, in the order
// the remotes were added.
TEST_F(SystemSendTest, BroadcastBecomesOneCopyPerConnectionAndGoesOutAsBroadcastWithNone)
{
    auto system = startedSystem();
    RefPtr<Message> alone = payload(140, {1});
    system->sendMessage(alone.get(), false);
    system->update();
    ASSERT_EQ(peer().sent.size(), 1u);
    EXPECT_TRUE(peer().sent[0].broadcast);

    // Drops the broadcast of the first half, so that the list of targets below holds the three
    // copies alone.
    peer().sent.clear();
    peer().addRemote(kHostA, 3001);
    peer().addRemote(kHostB, 3002);
    peer().addRemote(kHostC, 3003);
    RefPtr<Message> message = payload(140, {2});
    system->sendMessage(message.get(), false);
    // One reference is the test's own. A higher count would mean that the queue shares this
    // object, and then giving each entry its own target would change the others.
    EXPECT_EQ(message->referenceCount(), 1u) << "the message itself is not queued";
    EXPECT_EQ(system->queuedForSending(), 3);
    system->update();
    EXPECT_EQ(targetsOf(peer().sent), (std::vector<std::uint64_t>{kHostA, kHostB, kHostC}));
    for (const ScriptedPeer::Sent& sent : peer().sent) {
        EXPECT_EQ(sent.bytes, (std::vector<std::uint8_t>{140, 2}));
        // payload() sets neither value, so 2 and 0 are what a message carries when nobody chooses.
        EXPECT_EQ(sent.priority, 2);
        EXPECT_EQ(sent.reliability, 0);
    }
}

// The acknowledgement a receiver sends for a sent fragment.
std::vector<std::uint8_t> ackFor(const ScriptedPeer::Sent& fragment)
{
    // The acknowledgement is the fragment's first 12 bytes with the identifier swapped. It thereby
    // repeats the serial in bytes 4 to 7 and the chunk index from byte 8, which tell the sender
    // what was received. The fragment must be at least 12 bytes long.
    std::vector<std::uint8_t> ack(fragment.bytes.begin(), fragment.bytes.begin() + 12);
    ack[0] = Message::kSplitAck;
    return ack;
}

bool isFragment(const ScriptedPeer::Sent& sent) { return sent.bytes[0] == Message::kSplitFragment; }

// The size includes the identifier byte, so 99 further bytes are appended for a size of 100. With
// a chunk size of 64 that takes two fragments (64 + 36), while a size of 30 fits into one.
RefPtr<Message> splitMessage(std::uint64_t target, int size, std::uint32_t chunk, std::uint8_t identifier = 150)
{
    auto message = Core::makeRef<Message>(identifier, size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size - 1));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The content counts upwards and starts again at 0 after 255.
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    message->append(bytes.data(), size - 1, false);
    message->setChunkSize(chunk);
    message->target().guid = target;
    message->setReliability(3);
    return message;
}

// Updates the system and answers every fragment it sends to the remote with its acknowledgement,
// until nothing more happens.
void acknowledgeAll(System& system, ScriptedPeer& peer, std::uint64_t remote)
{
    // The index is kept across the rounds, so each sent message is looked at once. It begins at 0,
    // which means that fragments sent before this call are answered too.
    std::size_t done = 0;
    // A fixed number of passes keeps the test from hanging if a split never finishes. The splits
    // used here go out one fragment per acknowledgement and need three at most, so 20 leaves ample
    // room.
    for (int round = 0; round < 20; ++round) {
        system.update();
        while (done < peer.sent.size()) {
            // Taken by value: a reference into the vector would dangle if the list grew while the
            // acknowledgement is being delivered.
            const ScriptedPeer::Sent sent = peer.sent[done++];
            if (isFragment(sent) && sent.target.g == remote) {
                peer.deliver(ackFor(sent), net::RakNetGUID(remote));
            }
        }
    }
}

// The first pass sends fragment 0 to A and message 2 to B, while 1 and 3 wait for the split. After
// the acknowledgements come fragment 1 and then 1 and 3 in their original order, five messages in
// all.
TEST_F(SystemSendTest, HeldSplitDelaysLaterMessagesToItsPeerUntilItFinishes)
{
    auto system = startedSystem();
    peer().addRemote(kHostA, 3001);
    peer().addRemote(kHostB, 3002);
    EventLog events(*system);

    // The true marks the split as one that holds back later messages to the same peer. The
    // temporary reference is gone at the end of the statement, so the test keeps no hold on the
    // message while it is being sent in parts.
    system->sendMessage(splitMessage(kHostA, 100, 64).get(), true);
    system->sendMessage(payload(140, {1}, kHostA).get(), false);
    system->sendMessage(payload(140, {2}, kHostB).get(), false);
    system->sendMessage(payload(140, {3}, kHostA).get(), false);
    system->update();
    ASSERT_EQ(peer().sent.size(), 2u);
    EXPECT_TRUE(isFragment(peer().sent[0]));
    EXPECT_EQ(peer().sent[1].bytes, (std::vector<std::uint8_t>{140, 2})) << "other peers do not wait";

    acknowledgeAll(*system, peer(), kHostA);
    ASSERT_TRUE(events.has(NetMessage::kSplitFinished));
    // The event names the peer the split went to, so a listener can tell several transfers apart.
    EXPECT_EQ(events.first(NetMessage::kSplitFinished)->guid, kHostA);
    ASSERT_EQ(peer().sent.size(), 5u);
    EXPECT_TRUE(isFragment(peer().sent[2]));
    EXPECT_EQ(peer().sent[3].bytes, (std::vector<std::uint8_t>{140, 1}));
    EXPECT_EQ(peer().sent[4].bytes, (std::vector<std::uint8_t>{140, 3}));
}

// Three stages to one peer: a split of two fragments, a split of one and a plain message. Each may
// begin only when the one before it is through, so the first pass sends a single fragment.
TEST_F(SystemSendTest, SecondHeldSplitWaitsBehindTheFirst)
{
    auto system = startedSystem();
    peer().addRemote(kHostA, 3001);
    system->sendMessage(splitMessage(kHostA, 100, 64, 150).get(), true);
    system->sendMessage(splitMessage(kHostA, 30, 64, 151).get(), true);
    system->sendMessage(payload(140, {9}, kHostA).get(), false);
    system->update();
    ASSERT_EQ(peer().sent.size(), 1u) << "only the first split has begun";

    acknowledgeAll(*system, peer(), kHostA);
    // Fragments as "<which split>:<chunk index>", the splits numbered as they began.
    std::vector<std::string> order;
    // The serial values themselves are not part of the check. Each new one gets the next number by
    // its place in this list, so the first split seen is 0 and the second is 1.
    std::vector<std::uint32_t> serials;
    for (const ScriptedPeer::Sent& sent : peer().sent) {
        if (!isFragment(sent)) {
            // A message that is not a fragment enters the list by its identifier, here 140.
            order.push_back(std::to_string(sent.bytes[0]));
            continue;
        }
        const std::uint32_t serial = net::readU32Le(&sent.bytes[4]);
        if (std::find(serials.begin(), serials.end(), serial) == serials.end()) {
            serials.push_back(serial);
        }
        const auto which = std::find(serials.begin(), serials.end(), serial) - serials.begin();
        // Byte 8 is the first byte of the chunk index, which is enough for the few chunks here.
        // Fragment 1 of the first split becomes "0:1".
        order.push_back(std::to_string(which) + ":" + std::to_string(sent.bytes[8]));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"0:0", "0:1", "1:0", "140"}))
        << "the second split, then the message that waited behind both";
}

// The first bytes after the identifier of every message sent, in order.
std::vector<int> sentNumbers(const std::vector<ScriptedPeer::Sent>& sent)
{
    std::vector<int> out;
    for (const ScriptedPeer::Sent& s : sent) {
        // A message of the identifier alone gives -1, so it cannot be confused with one numbered
        // 0.
        out.push_back(s.bytes.size() > 1 ? s.bytes[1] : -1);
    }
    return out;
}

// A failed send must not let later messages to the same peer overtake it, and must not hold up
// other peers either. The test checks both sides, then lets the sends succeed and looks at the
// order.
TEST_F(SystemSendTest, AFailedSendWaitsWithItsPeersLaterMessagesAndGoesFirstNextPass)
{
    constexpr const char* kFailed = "Report from 'Network::System::sendPackages' : failed to send message.";
    auto system = startedSystem();
    peer().addRemote(kHostA, 3001);
    peer().addRemote(kHostB, 3002);
    for (std::uint8_t n = 1; n <= 5; ++n) {
        // Odd numbers go to A and even ones to B: 1, 3, 5 against 2, 4.
        system->sendMessage(payload(140, {n}, n % 2 == 1 ? kHostA : kHostB).get(), false);
    }
    // Sends to A fail from here on. The pass tries 1, fails, and keeps 3 and 5 without trying
    // them, which leaves three in the queue and one report.
    peer().failingTargets.insert(kHostA);
    system->update();
    EXPECT_EQ(sentNumbers(peer().sent), (std::vector<int>{2, 4})) << "the other peer does not wait";
    EXPECT_EQ(system->queuedForSending(), 3) << "the failed message and the later ones to its peer";
    EXPECT_EQ(reportsContaining(kFailed), 1) << "the later ones were not tried";

    // Queued while older messages still wait, so it has to come out after 5 and not ahead of 1.
    system->sendMessage(payload(140, {6}, kHostA).get(), false);
    peer().failingTargets.clear();
    peer().sent.clear();
    system->update();
    EXPECT_EQ(sentNumbers(peer().sent), (std::vector<int>{1, 3, 5, 6})) << "in the order they were queued";
    EXPECT_EQ(system->queuedForSending(), 0);
    EXPECT_EQ(reportsContaining(kFailed), 1);
}

// Two exceptions to plain waiting. A message to a peer that is no longer connected is given up,
// since no later pass could deliver it; a broadcast has no peer that could be gone, so it stays
// queued.
TEST_F(SystemSendTest, AFailedSendToAPeerThatIsGoneIsDroppedAndABroadcastIsTriedAgain)
{
    constexpr const char* kFailed = "Report from 'Network::System::sendPackages' : failed to send message.";
    auto system = startedSystem();
    peer().addRemote(kHostA, 3001);
    // The remote is still listed but disconnected, so the system can look up its state after the
    // failed send and find that waiting is pointless.
    peer().addRemote(kHostB, 3002).state = net::IS_DISCONNECTED;
    system->sendMessage(payload(140, {1}, kHostB).get(), false);
    system->sendMessage(payload(140, {2}, kHostB).get(), false);
    system->sendMessage(payload(140, {3}, kHostA).get(), false);
    system->update();
    EXPECT_EQ(sentNumbers(peer().sent), (std::vector<int>{3}));
    EXPECT_EQ(system->queuedForSending(), 0) << "nothing waits for a peer that is gone";
    // Message 1 was dropped and so held nothing back, which is why 2 was tried as well and raised
    // a report of its own.
    EXPECT_EQ(reportsContaining(kFailed), 2) << "each message to it was tried and reported";

    // With no connection a broadcast goes out as one message to nobody in particular.
    peer().remotes.clear();
    peer().sent.clear();
    system->sendMessage(payload(140, {4}).get(), false);
    // Makes a single send fail, in contrast to failingTargets, which lasts until it is cleared.
    // The first pass uses it up and the second one gets through.
    peer().failingSends = 1;
    system->update();
    EXPECT_TRUE(peer().sent.empty());
    EXPECT_EQ(system->queuedForSending(), 1) << "a failed broadcast waits for the next pass";
    system->update();
    ASSERT_EQ(peer().sent.size(), 1u);
    EXPECT_TRUE(peer().sent[0].broadcast);
    EXPECT_EQ(system->queuedForSending(), 0);
}

using SystemReceiveTest = NetworkFixture;

// Runs one packet per identifier through the same system and checks both outputs, the posted event
// and the report. A row with -1 must post nothing, and a row with a null report must raise no line
// at all that starts with the system's own address.
TEST_F(SystemReceiveTest, EachIdentifierGivesItsEventAndReport)
{
    struct Case {
        std::uint8_t identifier;
        int event; // -1: none
        const char* report; // after "<own address>: "; null: none
    };
    const Case cases[] = {
        {17, 1, "Connection attempt failed."},
        {18, 2, "Client already connected."},
        {19, 3, "New incoming connection."},
        {20, 4, "No free incoming connections."},
        {21, 5, "Disconnected from server."},
        {22, 6, "Connection lost."},
        {23, 7, "Connection banned."},
        {24, 8, "Invalid password!"},
        {25, 9, "Incompatible protocol version."},
        {26, 10, "Ip recently connected"},
        {27, -1, "timestamp received"},
        {29, 11, "Advertise system."},
        {30, 15, "Download progress."},
        {31, 12, "Client disconnected."},
        {32, 13, "lient connection lost."},
        {33, 14, "New incoming client connection."},
        {47, 30, "RakVoice open channel request."},
        {48, 31, "RakVoice open channel reply."},
        {49, 32, "RakVoice close channel."},
        // 61 and 62 belong to the punch-through client plug-in, which takes them first.
        {60, 16, "Nat punchthrough request."},
        {63, 19, "nat client ready."},
        {64, 20, "nat target not connected."},
        {65, 21, "nat target unresponsive."},
        {66, 22, "nat connection to target lost."},
        {67, 23, "nat already in progress."},
        {68, 24, "nat punchthrough failed."},
        {93, 27, "nat type detection result."},
        {0, -1, nullptr},
        {15, -1, nullptr},
        {50, -1, nullptr},
        {100, -1, "Unknown raknet packet identifier. 100"},
        {126, -1, "Unknown raknet packet identifier. 126"},
    };
    auto system = startedSystem();
    peer().addRemote(kHostA, 3001);
    EventLog events(*system);
    for (const Case& c : cases) {
        events.events.clear();
        TestSupport::RecordedReports::lines().clear();
        // A time-stamped packet carries its identifier at byte 5.
        const std::vector<std::uint8_t> bytes =
            c.identifier == 27 ? std::vector<std::uint8_t>{27, 0, 0, 0, 0, 27, 0, 0, 0, 0}
                               : std::vector<std::uint8_t>{c.identifier, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The packets are padded to ten bytes, so that an identifier which reads further fields
        // finds them, filled with zeros. For 93 the byte after the identifier is therefore a NAT
        // type of 0.
        peer().deliver(bytes, net::RakNetGUID(kHostA));
        system->update();
        if (c.event < 0) {
            EXPECT_TRUE(events.events.empty()) << int(c.identifier);
        } else {
            // The whole list is compared, so a second event for the same packet would fail the
            // case. ASSERT stops the test here because the next line reads the first element.
            ASSERT_EQ(events.codes(), (std::vector<int>{c.event})) << int(c.identifier);
            const NetworkTest::Event& event = events.events[0];
            // Losing the host (5), losing a connection (6) and a failed punch-through (24) are the
            // events checked for the sender's GUID.
            if (c.event == 5 || c.event == 6 || c.event == 24) {
                EXPECT_EQ(event.guid, kHostA) << int(c.identifier);
            }
            // A new incoming connection is identified by address and port, and 3001 is the port
            // the remote was added with.
            if (c.event == 3) {
                EXPECT_EQ(event.address, "127.0.0.1");
                EXPECT_EQ(event.port, 3001);
            }
        }
        const std::string expected = c.report != nullptr ? std::string("127.0.0.1:2300: ") + c.report : "";
        // With a report expected, exactly one line may contain address and text. Without one, the
        // search is for the address alone and must find nothing.
        EXPECT_EQ(NetworkFixture::reportsContaining(c.report != nullptr ? expected : "127.0.0.1:2300"),
                  c.report != nullptr ? 1 : 0)
            << int(c.identifier);
    }
}

// A packet that begins with 27 has four bytes of time after it, and the identifier that counts is
// at byte 5. The three packets cover a system notice, a payload and one that ends before that
// byte; six bytes are the least that can be handled.
TEST_F(SystemReceiveTest, TimestampedPacketIsHandledByItsByteFive)
{
    auto system = startedSystem();
    peer().addRemote(kHostA, 3001);
    EventLog events(*system);
    peer().deliver({27, 1, 2, 3, 4, 19}, net::RakNetGUID(kHostA));
    peer().deliver({27, 1, 2, 3, 4, 160, 7}, net::RakNetGUID(kHostA));
    peer().deliver({27, 1, 2}, net::RakNetGUID(kHostA)); // too short to name its identifier
    system->update();
    EXPECT_EQ(events.codes(), (std::vector<int>{NetMessage::kNewIncomingConnection}));
    RefPtr<Message> received = system->popReceivedMessage();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->identifier(), 160);
    // The payload is passed on whole, time stamp included: 1 + 4 + 1 + 1 = 7 bytes. Only the
    // identifier is taken from byte 5.
    EXPECT_EQ(received->size(), 7);
    EXPECT_EQ(NetworkFixture::reportsContaining("timestamp packet of 3 bytes dropped."), 1);
}

// Follows the GUID exchange from both ends over one connection. As a client the system asks with
// 127 once it is accepted; as the side being asked it answers with 128 and the GUID of whoever
// asked. The last part delivers such an answer to the system itself.
TEST_F(SystemReceiveTest, AcceptedConnectionAsksForTheGuidAndTheAnswerNamesTheRequester)
{
    auto system = startedSystem();
    peer().addRemote(kHostA, 3001);
    // Stores the host address, which the last check needs to look up the host's GUID.
    ASSERT_TRUE(system->connectToServer("127.0.0.1", 3001));
    EventLog events(*system);

    peer().deliver({net::ID_CONNECTION_REQUEST_ACCEPTED}, net::RakNetGUID(kHostA));
    peer().deliver({Message::kGuidRequest}, net::RakNetGUID(kHostA));
    system->update();
    ASSERT_EQ(events.codes(), (std::vector<int>{NetMessage::kConnectionAccepted}));
    EXPECT_EQ(events.events[0].guid, kHostA);
    ASSERT_EQ(peer().sent.size(), 2u);
    // sent[0] is the system's own question, caused by the acceptance, and sent[1] is its reply to
    // the request delivered second. The two are told apart by order alone.
    EXPECT_EQ(peer().sent[0].bytes, (std::vector<std::uint8_t>{127}));
    EXPECT_EQ(peer().sent[0].priority, 0);
    EXPECT_EQ(peer().sent[0].reliability, 3);
    EXPECT_EQ(peer().sent[1].bytes, (std::vector<std::uint8_t>{128, 0xA1, 0, 0, 0, 0, 0, 0, 0}))
        << "the answer carries the requester's GUID";

    events.events.clear();
    // The eight bytes are read lowest first: 04 03 02 01 0D 0C 0B 0A gives 0x0A0B0C0D01020304, the
    // scripted peer's own GUID. The event carries this value, while hostGuid() takes the sender of
    // the packet.
    peer().deliver({128, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A}, net::RakNetGUID(kHostA));
    system->update();
    ASSERT_EQ(events.codes(), (std::vector<int>{NetMessage::kOwnGuidReceived}));
    EXPECT_EQ(events.events[0].guid, ScriptedPeer::kOwnGuid);
    EXPECT_TRUE(system->isGuidReceived());
    EXPECT_EQ(system->hostGuid(), kHostA) << "the host GUID names the peer that answered";
    EXPECT_EQ(system->getGuidFromAddress(system->hostAddress()), kHostA);
}

// Seven bytes follow the identifier where a GUID needs eight. The report comes all the same, but
// no event is posted and the system does not count its GUID as known.
TEST_F(SystemReceiveTest, ShortGuidAnswerOnlyReports)
{
    auto system = startedSystem();
    peer().addRemote(kHostA, 3001);
    EventLog events(*system);
    peer().deliver({128, 1, 2, 3, 4, 5, 6, 7}, net::RakNetGUID(kHostA));
    system->update();
    EXPECT_TRUE(events.events.empty());
    EXPECT_FALSE(system->isGuidReceived());
    EXPECT_EQ(NetworkFixture::reportsContaining("127.0.0.1:2300: received guid of connected peer."), 1);
}

// The same kind of packet takes one of two ways out, depending on deliverAsEvents: into the queue
// read by popReceivedMessage(), or onto the event channel. The second half checks that it does not
// appear in both.
TEST_F(SystemReceiveTest, PayloadsAreQueuedWithTheirSenderOrPostedAsEvents)
{
    auto system = startedSystem();
    peer().addRemote(kHostA, 3001);
    peer().deliver({140, 1, 2, 3}, net::RakNetGUID(kHostA));
    system->update();
    RefPtr<Message> received = system->popReceivedMessage();
    ASSERT_TRUE(received);
    // The received data still begins with the identifier, so the size is 4 and not 3.
    EXPECT_EQ(std::vector<std::uint8_t>(received->data(), received->data() + received->size()),
              (std::vector<std::uint8_t>{140, 1, 2, 3}));
    EXPECT_EQ(received->source().guid, kHostA);
    EXPECT_STREQ(received->source().address, "127.0.0.1");
    EXPECT_EQ(received->source().port, 3001);
    // An empty queue answers with a null reference, not with an error.
    EXPECT_FALSE(system->popReceivedMessage());

    System::Settings settings;
    settings.deliverAsEvents = true;
    // This second start creates a new scripted peer, and peer() now means that one. The remote has
    // to be added again because the new peer knows nobody.
    auto evented = startedSystem(settings);
    peer().addRemote(kHostA, 3001);
    EventLog events(*evented);
    peer().deliver({141, 9}, net::RakNetGUID(kHostA));
    evented->update();
    ASSERT_EQ(events.codes(), (std::vector<int>{NetMessage::kData}));
    ASSERT_TRUE(events.events[0].payload);
    EXPECT_EQ(events.events[0].payload->identifier(), 141);
    EXPECT_FALSE(evented->popReceivedMessage());
}

// Walks through one search on a clock set by hand: an answer before it, a good one, a short one, a
// repeated one and a late one. Only the good one may end up in the results.
TEST_F(SystemReceiveTest, LanAnswersCountOnceEachWhileTheSearchLasts)
{
    // Declared ahead of the system, so the system starts on the manual time of 1000 and the real
    // source comes back only after the system is gone.
    ManualClock clock;
    System::Settings settings;
    settings.timeoutMs = 500;
    auto system = startedSystem(settings);
    // An answer is the identifier and the eight-byte time of the ping, nine bytes in all. The
    // stamp is what the round trip is computed from.
    auto pong = [](std::uint64_t stamp) {
        std::vector<std::uint8_t> bytes(9);
        bytes[0] = net::ID_UNCONNECTED_PONG;
        net::writeU64Le(&bytes[1], stamp);
        return bytes;
    };
    const net::SystemAddress hostA(0x7F000001u, 2300);
    const net::SystemAddress hostB(0x7F000001u, 2301);

    peer().deliver(pong(ManualClock::now()), net::RakNetGUID(kHostA), hostA);
    system->update();
    EXPECT_TRUE(system->lanSearchResults().empty()) << "no search yet";

    ASSERT_TRUE(system->searchLan(2300));
    EXPECT_EQ(peer().callsStartingWith("Ping"), (std::vector<std::string>{"Ping 255.255.255.255:2300 accepting"}));
    // The answers carry the time of the search itself, as if the hosts had echoed the stamp of
    // this ping.
    const std::uint64_t sentAt = ManualClock::now();
    clock.advance(7);
    peer().deliver(pong(sentAt), net::RakNetGUID(kHostA), hostA);
    // Comes from another address on purpose: if it were not refused, the result list would hold
    // two entries.
    peer().deliver({net::ID_UNCONNECTED_PONG, 1, 2}, net::RakNetGUID(kHostC), hostB); // too short
    system->update();
    clock.advance(5);
    peer().deliver(pong(sentAt), net::RakNetGUID(kHostA), hostA); // the same host again
    system->update();
    ASSERT_EQ(system->lanSearchResults().size(), 1u);
    const Network::RemotePeer& found = system->lanSearchResults()[0];
    EXPECT_EQ(found.guid, kHostA);
    EXPECT_STREQ(found.address, "127.0.0.1");
    EXPECT_EQ(found.port, 2300);
    // 1007 - 1000 = 7. The repeated answer arrives at 1012 and would give 12, so the 7 also shows
    // that the first measurement is kept.
    EXPECT_EQ(found.ping, 7);
    // A host that has merely answered a search is not connected, so it has no index among the
    // connections.
    EXPECT_EQ(found.systemIndex, -1);
    EXPECT_EQ(found.matchValue0, 0u);
    EXPECT_EQ(NetworkFixture::reportsContaining("LAN search answer of 3 bytes dropped."), 1);

    // The clock now reads 1000 + 7 + 5 + 500 = 1512, past the 1500 that the 500 ms timeout allows.
    // It takes an update() to notice this and end the search.
    clock.advance(500); // past the deadline
    system->update();
    EXPECT_FALSE(system->isLanSearchActive());
    // Complete and from a host not yet listed, so nothing but the passed deadline can be the
    // reason for leaving it out.
    peer().deliver(pong(sentAt), net::RakNetGUID(kHostB), hostB);
    system->update();
    EXPECT_EQ(system->lanSearchResults().size(), 1u) << "an answer after the deadline adds nothing";
}

using SystemConnectTest = NetworkFixture;

// A new attempt needs two looks in a row that find the system not connected: the one remembered
// from the call before and the current one. This keeps a connection that was just lost from being
// tried again at once.
TEST_F(SystemConnectTest, ConnectToServerTriesOnlyFromNotConnectedTwice)
{
    System::Settings settings;
    settings.connectIntervalMs = 250;
    auto system = startedSystem(settings);
    ASSERT_TRUE(system->connectToServer("127.0.0.1", 2400, "pw"));
    // The last number is connectIntervalMs; tests that leave the setting alone get 500 there.
    EXPECT_EQ(peer().callsStartingWith("Connect"), (std::vector<std::string>{"Connect 127.0.0.1:2400 password=pw 12x250"}));
    EXPECT_EQ(system->hostAddress(), net::SystemAddress(0x7F000001u, 2400));
    EXPECT_EQ(NetworkFixture::reportsContaining("127.0.0.1:2300: Trying to connect to 127.0.0.1:2400"), 1);
    EXPECT_EQ(NetworkFixture::reportsContaining("connection attempt result: connection attempt started."), 1);

    // Connecting: no new attempt. Then lost: the state seen last is still "connecting", so one
    // more call passes before the next attempt.
    peer().addRemote(0xD4, 2400, net::IS_CONNECTING);
    EXPECT_EQ(system->getConnectionState(false), System::kConnecting);
    // The answer is true although nothing was started, because an attempt is already under way.
    // The caller cannot tell from the result whether Connect was called.
    EXPECT_TRUE(system->connectToServer("127.0.0.1", 2400));
    peer().remotes.clear();
    // The current state is not connected, but the remembered one is still connecting, so this call
    // merely updates the memory. The next one finds both not connected and starts the second
    // attempt.
    EXPECT_TRUE(system->connectToServer("127.0.0.1", 2400));
    EXPECT_EQ(peer().callsStartingWith("Connect").size(), 1u);
    EXPECT_TRUE(system->connectToServer("127.0.0.1", 2400));
    EXPECT_EQ(peer().callsStartingWith("Connect").size(), 2u);
}

// Three of the six results count as success: started, already connected and already in progress.
// The host address is stored for these alone, so a refused attempt leaves it unassigned.
TEST_F(SystemConnectTest, RefusedAttemptFailsWithItsReport)
{
    struct Case {
        net::ConnectionAttemptResult result;
        bool accepted;
        const char* text;
    };
    const Case cases[] = {
        {net::CONNECTION_ATTEMPT_STARTED, true, "connection attempt started."},
        {net::INVALID_PARAMETER, false, "invalid parameter."},
        {net::CANNOT_RESOLVE_DOMAIN_NAME, false, "can not resolve domain name."},
        {net::ALREADY_CONNECTED_TO_ENDPOINT, true, "already connected to endpoint."},
        {net::CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS, true, "connection attempt already in progress."},
        {net::SECURITY_INITIALIZATION_FAILED, false, "security initialization failed."},
    };
    for (const Case& c : cases) {
        // Each case needs a new system, since an address stored by an earlier case would hide that
        // a refused attempt stores none.
        auto system = startedSystem();
        peer().connectResult = c.result;
        TestSupport::RecordedReports::lines().clear();
        EXPECT_EQ(system->connectToServer("127.0.0.1", 2400), c.accepted) << c.text;
        EXPECT_EQ(NetworkFixture::reportsContaining(std::string("connection attempt result: ") + c.text), 1);
        EXPECT_EQ(system->hostAddress() != net::UNASSIGNED_SYSTEM_ADDRESS, c.accepted) << c.text;
    }
    auto system = startedSystem();
    // A number that matches no result must still print a line, with a general text.
    system->printConnectionAttemptResult(17);
    EXPECT_EQ(NetworkFixture::reportsContaining("127.0.0.1:2300: connection attempt result: invalid result"), 1);
}

// Seven states of the peer are reduced to four: 0 connected, 1 pending or connecting, 2 either way
// of disconnecting, 3 not connected. The flag selects whose state is asked for, false for the host
// and true for the punch-through server.
TEST_F(SystemConnectTest, ConnectionStatesMapToFourValues)
{
    const std::pair<net::ConnectionState, int> cases[] = {
        {net::IS_PENDING, 1},        {net::IS_CONNECTING, 1}, {net::IS_CONNECTED, 0},
        {net::IS_DISCONNECTING, 2},  {net::IS_SILENTLY_DISCONNECTING, 2},
        {net::IS_DISCONNECTED, 3},   {net::IS_NOT_CONNECTED, 3},
    };
    auto system = startedSystem();
    ASSERT_TRUE(system->connectToServer("127.0.0.1", 2400));
    system->setPunchthroughServer("127.0.0.1", 61115);
    // The order matters: remotes[0] below is the host on port 2400 and remotes[1] the server on
    // 61115.
    peer().addRemote(0xD4, 2400);
    peer().addRemote(0xE5, 61115);
    for (const auto& [state, expected] : cases) {
        peer().remotes[0].state = state;
        EXPECT_EQ(system->getConnectionState(false), expected) << state;
        peer().remotes[1].state = state;
        EXPECT_EQ(system->getConnectionState(true), expected) << state;
    }
}

// The remotes are never added to the peer, so both count as not connected throughout and each call
// has to try again. The result is true only if no attempt was refused.
TEST_F(SystemConnectTest, EnsureConnectedReachesTheHostAndThePunchthroughServer)
{
    auto system = startedSystem();
    EXPECT_FALSE(system->ensureConnected()) << "no host yet";
    ASSERT_TRUE(system->connectToServer("127.0.0.1", 2400));
    // connectToServer() has logged a Connect of its own; clearing the log leaves just what
    // ensureConnected() does.
    peer().calls.clear();
    EXPECT_TRUE(system->ensureConnected());
    EXPECT_EQ(peer().callsStartingWith("Connect"), (std::vector<std::string>{"Connect 127.0.0.1:2400 password=none 12x500"}))
        << "without a punch-through server only the host";

    system->setPunchthroughServer("127.0.0.1", 61115);
    peer().calls.clear();
    EXPECT_TRUE(system->ensureConnected());
    EXPECT_EQ(peer().callsStartingWith("Connect"),
              (std::vector<std::string>{"Connect 127.0.0.1:2400 password=none 12x500",
                                        "Connect 127.0.0.1:61115 password=none 12x500"}));

    // Refuses the attempts from here on; a stored address alone is not enough for a true result.
    peer().connectResult = net::INVALID_PARAMETER;
    EXPECT_FALSE(system->ensureConnected());
}

TEST_F(SystemConnectTest, DisconnectClosesHostAndOnRequestThePunchthroughServer)
{
    auto system = startedSystem();
    ASSERT_TRUE(system->connectToServer("127.0.0.1", 2400));
    system->setPunchthroughServer("127.0.0.1", 61115);
    peer().addRemote(0xD4, 2400);
    peer().addRemote(0xE5, 61115);
    // Closes the host alone. Its GUID 0xD4 appears as 212 in the log, and the server's 0xE5 as
    // 229.
    EXPECT_TRUE(system->disconnect(false));
    EXPECT_EQ(peer().callsStartingWith("CloseConnection"), (std::vector<std::string>{"CloseConnection 212 notify"}));
    EXPECT_TRUE(system->disconnect(true));
    EXPECT_EQ(peer().callsStartingWith("CloseConnection").back(), "CloseConnection 229 notify");
    // Keeping the addresses lets a later ensureConnected() reach the same systems again.
    EXPECT_EQ(system->hostAddress(), net::SystemAddress(0x7F000001u, 2400)) << "the stored addresses stay";
}

using SystemPunchthroughTest = NetworkFixture;

// The server and the wanted game peer are separate systems. The target 0x7A shows up as 122 in
// reports and as the byte 7A in requests.
constexpr std::uint64_t kServer = 0x5E;
constexpr std::uint64_t kTarget = 0x7A;

// A request for a route: the identifier and the target GUID.
bool sentRouteRequest(const ScriptedPeer& peer, std::uint64_t target)
{
    for (const ScriptedPeer::Sent& sent : peer.sent) {
        // One identifier byte and eight GUID bytes make exactly 9. The size is checked first, so
        // the read of the GUID stays within the message.
        if (sent.bytes.size() == 9 && sent.bytes[0] == net::ID_NAT_PUNCHTHROUGH_REQUEST &&
            net::readU64Le(&sent.bytes[1]) == target) {
            return true;
        }
    }
    return false;
}

// Runs once with an ordinary target and once with the server as its own target. In the second case
// the acceptance already is the wanted connection, so no route may be requested.
TEST_F(SystemPunchthroughTest, ServerAcceptanceOpensTheRouteUnlessTheTargetIsTheServerItself)
{
    for (const std::uint64_t target : {kTarget, kServer}) {
        System::Settings settings;
        settings.natPunchthrough = true;
        auto system = startedSystem(settings);
        system->setPunchthroughServer("127.0.0.1", 61115);
        ASSERT_TRUE(system->connectToPunchthroughServer(target));
        EXPECT_EQ(peer().callsStartingWith("Connect"),
                  (std::vector<std::string>{"Connect 127.0.0.1:61115 password=none 12x500"}));
        // The host address is what ensureConnected() and disconnect() work on, so going through a
        // server must not overwrite it.
        EXPECT_EQ(system->hostAddress(), net::UNASSIGNED_SYSTEM_ADDRESS) << "the server does not become the host";

        // Adding the remote makes the peer report the server as connected, which the second half
        // depends on as well.
        peer().addRemote(kServer, 61115);
        TestSupport::RecordedReports::lines().clear();
        peer().deliver({net::ID_CONNECTION_REQUEST_ACCEPTED}, net::RakNetGUID(kServer));
        system->update();
        const bool opened = target != kServer;
        EXPECT_EQ(sentRouteRequest(peer(), target), opened) << target;
        EXPECT_EQ(NetworkFixture::reportsContaining("opening nat " + std::to_string(target)), opened ? 1 : 0);

        // Connected already: the route opens at once.
        peer().sent.clear();
        // With the connection in place there is no acceptance to wait for, so the request goes out
        // within this call and no update() is needed. The sent list was emptied just before, so a
        // request from the first half cannot satisfy the check.
        ASSERT_TRUE(system->connectToPunchthroughServer(kTarget));
        EXPECT_EQ(NetworkFixture::reportsContaining("system already connected to punch through server: opening nat."),
                  1);
        EXPECT_TRUE(sentRouteRequest(peer(), kTarget));
    }
}

// The same message is delivered twice, first from an ordinary remote and then from the server. The
// sender is the only difference, so it alone decides whether out-of-band packets go to the address
// named inside.
TEST_F(SystemPunchthroughTest, OnlyThePunchthroughServerStartsTheProbes)
{
    System::Settings settings;
    settings.natPunchthrough = true;
    auto system = startedSystem(settings);
    system->setPunchthroughServer("127.0.0.1", 61115);
    peer().addRemote(kServer, 61115);
    peer().addRemote(kHostA, 3001);
    // The 16 bytes are the identifier, the target's GUID in 1 to 8, the IP address in 9 to 12, the
    // port in 13 and 14, and a flag in 15. Numbers are written lowest byte first.
    std::vector<std::uint8_t> connectAtTime(16);
    connectAtTime[0] = net::ID_NAT_CONNECT_AT_TIME;
    net::writeU64Le(&connectAtTime[1], kTarget);
    net::writeU32Le(&connectAtTime[9], 0x7F000001u);
    net::writeU16Le(&connectAtTime[13], 2450);
    connectAtTime[15] = 1;
    EventLog events(*system);
    testing::internal::CaptureStdout();
    peer().deliver(connectAtTime, net::RakNetGUID(kHostA));
    system->update();
    EXPECT_TRUE(peer().callsStartingWith("SendOutOfBand").empty()) << "a game peer cannot send us probing";
    peer().deliver(connectAtTime, net::RakNetGUID(kServer));
    system->update();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(peer().callsStartingWith("SendOutOfBand"), (std::vector<std::string>{"SendOutOfBand 127.0.0.1:2450"}));
    // Covers both deliveries: the one that was ignored posts nothing either.
    EXPECT_TRUE(events.events.empty()) << "the client plug-in takes the message";
}

// After a punched route the client side has to open the connection, while a host waits for the
// other side. The event and the printed line are the same for both, and only the Connect call
// differs.
TEST_F(SystemPunchthroughTest, SuccessConnectsToThePunchedSystemUnlessHosting)
{
    for (const bool host : {false, true}) {
        System::Settings settings;
        settings.natPunchthrough = true;
        settings.host = host;
        auto system = startedSystem(settings);
        EventLog events(*system);
        testing::internal::CaptureStdout();
        peer().deliver({net::ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1}, net::RakNetGUID(kTarget),
                       net::SystemAddress(0x7F000001u, 2450));
        system->update();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "NAT punch success to remote system 127.0.0.1:2450.\n");
        ASSERT_EQ(events.codes(), (std::vector<int>{NetMessage::kNatPunchthroughSucceeded}));
        EXPECT_EQ(events.events[0].address, "127.0.0.1");
        EXPECT_EQ(events.events[0].port, 2450);
        // The Connect is counted but not its address, which the event fields above already pin
        // down.
        EXPECT_EQ(peer().callsStartingWith("Connect").size(), host ? 0u : 1u) << host;
    }

    // The second part starts without natPunchthrough, and the packet still leads to a connection
    // attempt. Its refusal is seen in the report alone.
    auto system = startedSystem();
    peer().connectResult = net::INVALID_PARAMETER;
    peer().deliver({net::ID_NAT_PUNCHTHROUGH_SUCCEEDED, 0}, net::RakNetGUID(kTarget),
                   net::SystemAddress(0x7F000001u, 2450));
    system->update();
    EXPECT_EQ(NetworkFixture::reportsContaining("failed to connect to game server."), 1);
}

// Four of the five failures are printed by the manager; the attempt already in progress posts its
// event and prints nothing. The test also makes sure that no failure leads to a new request.
TEST_F(SystemPunchthroughTest, FailuresReachTheManagerButAlreadyInProgressOnlyPostsItsEvent)
{
    struct Case {
        std::uint8_t identifier;
        int event;
        const char* printed;
    };
    const Case cases[] = {
        {net::ID_NAT_TARGET_NOT_CONNECTED, 20, "Failed: ID_NAT_TARGET_NOT_CONNECTED\n"},
        {net::ID_NAT_TARGET_UNRESPONSIVE, 21, "Failed: ID_NAT_TARGET_UNRESPONSIVE\n"},
        {net::ID_NAT_CONNECTION_TO_TARGET_LOST, 22, "Failed: ID_NAT_CONNECTION_TO_TARGET_LOST\n"},
        {net::ID_NAT_ALREADY_IN_PROGRESS, 23, ""},
        {net::ID_NAT_PUNCHTHROUGH_FAILED, 24, "Failed: ID_NAT_PUNCHTHROUGH_FAILED\n"},
    };
    System::Settings settings;
    settings.natPunchthrough = true;
    auto system = startedSystem(settings);
    peer().addRemote(kServer, 61115);
    EventLog events(*system);
    for (const Case& c : cases) {
        events.events.clear();
        testing::internal::CaptureStdout();
        // The identifier is followed by the target's GUID, 0x7A with the lowest byte first, and
        // the packet comes from the server and not from the target.
        peer().deliver({c.identifier, 0x7A, 0, 0, 0, 0, 0, 0, 0}, net::RakNetGUID(kServer));
        system->update();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << int(c.identifier);
        EXPECT_EQ(events.codes(), (std::vector<int>{c.event})) << int(c.identifier);
        // The list is not cleared between the cases, so this covers all packets sent since the
        // start.
        EXPECT_TRUE(peer().sent.empty()) << int(c.identifier);
    }
}

} // namespace
