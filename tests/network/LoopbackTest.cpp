#include "NetworkFixture.h"

#include "network/NetMessage.h"
#include "network/System.h"
#include "network/Utility/NatTypeDetectionClientMgr.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/RakPeer.h"
#include "platform/net/lobby/LobbyServer.h"
#include "support/Loopback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

using Core::RefPtr;
using Network::Message;
using Network::NetMessage;
using Network::System;
using NetworkTest::EventLog;
using NetworkTest::NetworkFixture;
using NetworkTest::payload;
using TestSupport::pollUntil;

// Systems over ENet on 127.0.0.1; each started on a port the system chooses.
class LoopbackFixture : public NetworkFixture {
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // Has to follow the base set-up, so that no replacement peer factory is left in force when
        // the first node starts.
        net::RakPeerInterface::replaceFactory(nullptr);
    }

    // One started system with what the tests need to observe it. The event log is built on the
    // system and is declared after it, so it is destroyed first.
    struct Node {
        RefPtr<System> system;
        std::uint16_t port = 0;
        std::unique_ptr<EventLog> events;
    };

    // Starts a system and, if asked, opens it to connections with an optional password. Start
    // failures are reported with EXPECT because an ASSERT cannot return from a function that
    // yields a value.
    Node node(System::Settings settings = {}, bool accepting = false, const char* password = nullptr)
    {
        Node made;
        made.system = Core::makeRef<System>();
        // start() writes the port it bound through this pointer. The 0 in the node leaves the
        // choice to the system.
        settings.port = &made.port;
        EXPECT_TRUE(made.system->start(settings));
        if (accepting) {
            EXPECT_TRUE(made.system->acceptConnections(password));
        }
        made.events = std::make_unique<EventLog>(*made.system);
        return made;
    }

    // Updates the systems (and the lobby, when there is one) until the condition holds.
    bool until(const std::function<bool()>& condition, std::initializer_list<Node*> nodes, int rounds = 20000)
    {
        std::vector<Node*> all(nodes);
        // Only the listed nodes are updated; one left out neither sends nor answers meanwhile. The
        // result is false when the rounds run out first, so callers have to check it.
        return pollUntil(condition, [&] {
            if (lobby.isRunning()) {
                lobby.update();
            }
            for (Node* n : all) {
                n->system->update();
            }
        }, rounds);
    }

    // Pops messages until one has the identifier, and drops those before it. An empty pointer
    // means the queue ran dry, and the caller may try again after further updates.
    static Core::RefPtr<Message> firstReceived(System& system, std::uint8_t identifier)
    {
        while (Core::RefPtr<Message> message = system.popReceivedMessage()) {
            if (message->identifier() == identifier) {
                return message;
            }
        }
        return {};
    }

    // Not running in the plain loopback tests, where until() passes over it. The punch-through
    // fixture starts it.
    net::LobbyServer lobby;
};

using LoopbackSystemTest = LoopbackFixture;

TEST_F(LoopbackSystemTest, ConnectedSystemsKnowEachOthersGuidsAndExchangePayloads)
{
    System::Settings hostSettings;
    hostSettings.maxConnections = 4;
    Node host = node(hostSettings, true);
    Node client = node();
    ASSERT_TRUE(client.system->connectToServer("127.0.0.1", host.port));
    // Both ends have to be waited for, since each learns of the connection in its own updates.
    ASSERT_TRUE(until([&] { return client.events->has(NetMessage::kOwnGuidReceived) &&
                                   host.events->has(NetMessage::kNewIncomingConnection); },
                      {&host, &client}));

    const std::uint64_t hostGuid = host.system->getOwnGuid();
    const std::uint64_t clientGuid = client.system->getOwnGuid();
    EXPECT_NE(hostGuid, clientGuid);
    EXPECT_EQ(client.events->first(NetMessage::kConnectionAccepted)->guid, hostGuid);
    EXPECT_EQ(client.events->first(NetMessage::kOwnGuidReceived)->guid, clientGuid);
    EXPECT_EQ(client.system->hostGuid(), hostGuid);
    EXPECT_EQ(client.system->getConnectionState(false), System::kConnected);
    const NetworkTest::Event* incoming = host.events->first(NetMessage::kNewIncomingConnection);
    EXPECT_EQ(incoming->address, "127.0.0.1");
    EXPECT_EQ(incoming->port, client.port);
    EXPECT_EQ(host.system->getGuidFromAddress(net::SystemAddress(0x7F000001u, client.port)), clientGuid);

    RefPtr<Message> request = payload(140, {1, 2, 3}, hostGuid);
    request->setReliability(3);
    client.system->sendMessage(request.get(), false);
    RefPtr<Message> answer = payload(141, {4}); // to every connected peer
    answer->setReliability(3);
    host.system->sendMessage(answer.get(), false);
    RefPtr<Message> atHost;
    RefPtr<Message> atClient;
    ASSERT_TRUE(until([&] {
        // A message once found is kept, because firstReceived() has taken it off the queue and a
        // second look would find nothing.
        atHost = atHost ? atHost : firstReceived(*host.system, 140);
        atClient = atClient ? atClient : firstReceived(*client.system, 141);
        return atHost && atClient;
    }, {&host, &client}));
    // The identifier is the first byte, so three payload bytes make a size of 4 and the last
    // payload byte, 3, is at index 3.
    EXPECT_EQ(atHost->size(), 4);
    EXPECT_EQ(atHost->data()[3], 3);
    EXPECT_EQ(atHost->source().guid, clientGuid);
    EXPECT_EQ(atHost->source().port, client.port);
    EXPECT_EQ(atClient->source().guid, hostGuid);
    // Loopback is so quick that 0 is a fair ping, hence no stricter bound.
    EXPECT_GE(client.system->getAveragePing(hostGuid), 0);
    EXPECT_GE(client.system->getLastPing(hostGuid), 0);

    ASSERT_TRUE(client.system->disconnect(false));
    ASSERT_TRUE(until([&] { return host.events->has(NetMessage::kDisconnected); }, {&host, &client}));
    EXPECT_EQ(host.events->first(NetMessage::kDisconnected)->guid, clientGuid);
}

TEST_F(LoopbackSystemTest, SplitMessageCrossesWholeAndALostReceiverEndsTheTransfer)
{
    Node host = node({}, true);
    Node client = node();
    ASSERT_TRUE(client.system->connectToServer("127.0.0.1", host.port));
    ASSERT_TRUE(until([&] { return host.events->has(NetMessage::kNewIncomingConnection) &&
                                   client.events->has(NetMessage::kConnectionAccepted); },
                      {&host, &client}));
    const std::uint64_t clientGuid = client.system->getOwnGuid();

    // 150000 counts the identifier byte, which leaves 149999 bytes to append.
    auto world = Core::makeRef<Message>(170, 150000);
    std::vector<std::uint8_t> bytes(149999);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // 251 does not divide the chunk size: 65536 % 251 is 25, so each chunk starts at a
        // different point of the pattern, and a swapped or repeated chunk would show in the
        // comparison.
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    world->append(bytes.data(), 149999, false);
    world->setChunkSize(65536);
    world->target().guid = clientGuid;
    world->setReliability(3);
    host.system->sendMessage(world.get(), true);
    RefPtr<Message> whole;
    int progress = 0;
    ASSERT_TRUE(until([&] {
        // Empties the queue in each round and tells progress reports from the message itself,
        // which arrives as one piece under its own identifier.
        while (RefPtr<Message> message = client.system->popReceivedMessage()) {
            if (message->identifier() == Message::kSplitProgress) {
                ++progress;
            } else {
                whole = message;
            }
        }
        return whole && host.events->has(NetMessage::kSplitFinished);
    }, {&host, &client}));
    EXPECT_EQ(progress, 1);
    ASSERT_EQ(whole->size(), 150000);
    EXPECT_EQ(whole->identifier(), 170);
    // Skips the identifier byte to compare just the payload.
    EXPECT_EQ(std::vector<std::uint8_t>(whole->data() + 1, whole->data() + 150000), bytes);
    EXPECT_EQ(host.events->first(NetMessage::kSplitFinished)->guid, clientGuid);

    // A second transfer, and the receiver goes away in the middle of it.
    host.events->events.clear();
    auto large = Core::makeRef<Message>(171, 0);
    // 1 << 20 bytes fill sixteen chunks of 65536, and the identifier byte goes beyond them, so
    // there is plenty left to send at the first progress report.
    const std::vector<std::uint8_t> megabyte(1 << 20, 0x42);
    large->append(megabyte.data(), static_cast<std::int32_t>(megabyte.size()), false);
    large->setChunkSize(65536);
    large->target().guid = clientGuid;
    large->setReliability(3);
    host.system->sendMessage(large.get(), false);
    // Waits for proof that the transfer is under way, so that the shutdown below falls into the
    // middle of it.
    ASSERT_TRUE(until([&] { return firstReceived(*client.system, Message::kSplitProgress) != nullptr; }, {&host, &client}));
    client.system->shutdown(300);
    // Only the host is updated, as the client has shut down. The event list was cleared before
    // this transfer, so the event found here belongs to it. It marks the end of a transfer and
    // does not prove delivery.
    ASSERT_TRUE(until([&] { return host.events->has(NetMessage::kSplitFinished); }, {&host}));
    EXPECT_EQ(host.events->first(NetMessage::kSplitFinished)->guid, clientGuid);
    EXPECT_TRUE(host.system->splitter().transfers().empty());
}

TEST_F(LoopbackSystemTest, WrongPasswordAndAFullHostAreRefused)
{
    System::Settings small;
    small.maxConnections = 1; // room for 2
    Node host = node(small, true, "harbour");
    Node first = node();
    Node second = node();
    Node third = node();
    Node wrong = node();
    ASSERT_TRUE(first.system->connectToServer("127.0.0.1", host.port, "harbour"));
    ASSERT_TRUE(until([&] { return first.events->has(NetMessage::kConnectionAccepted); }, {&host, &first}));
    // Tried while one place is still free, so that the refusal can only come from the password and
    // not from a full host.
    ASSERT_TRUE(wrong.system->connectToServer("127.0.0.1", host.port, "cog"));
    ASSERT_TRUE(until([&] { return wrong.events->has(NetMessage::kInvalidPassword); }, {&host, &first, &wrong}));
    ASSERT_TRUE(second.system->connectToServer("127.0.0.1", host.port, "harbour"));
    ASSERT_TRUE(until([&] { return second.events->has(NetMessage::kConnectionAccepted); }, {&host, &first, &second}));
    // First and second now hold both places. The password is right this time, so what refuses the
    // third is the lack of room.
    ASSERT_TRUE(third.system->connectToServer("127.0.0.1", host.port, "harbour"));
    ASSERT_TRUE(until([&] { return third.events->has(NetMessage::kNoFreeIncomingConnections); },
                      {&host, &first, &second, &third}));
    EXPECT_EQ(host.system->peer()->NumberOfConnections(), 2);
    EXPECT_FALSE(wrong.events->has(NetMessage::kConnectionAccepted));
}

TEST_F(LoopbackSystemTest, AttemptWithoutAnswerFails)
{
    // A socket that this test holds but never reads, so the port is taken and the connection
    // requests get no answer.
    std::optional<os::UdpSocket> silent = TestSupport::holdPort(0);
    ASSERT_TRUE(silent);
    System::Settings quick;
    // Brings the attempts close together, so that the failure is reached sooner.
    quick.connectIntervalMs = 10;
    Node client = node(quick);
    ASSERT_TRUE(client.system->connectToServer("127.0.0.1", TestSupport::portOf(*silent)));
    // Checked before the first update: the attempt counts as connecting from the call on.
    EXPECT_EQ(client.system->getConnectionState(false), System::kConnecting);
    ASSERT_TRUE(until([&] { return client.events->has(NetMessage::kConnectionAttemptFailed); }, {&client}));
    EXPECT_EQ(client.system->getConnectionState(false), System::kNotConnected);
}

TEST_F(LoopbackSystemTest, LanSearchFindsAnAcceptingHost)
{
    Node host = node({}, true);
    System::Settings searching;
    // Points the search at this machine, so the test does not depend on the local network.
    searching.lanSearchAddress = "127.0.0.1";
    Node client = node(searching);
    ASSERT_TRUE(client.system->searchLan(host.port));
    EXPECT_TRUE(client.system->isLanSearchActive());
    ASSERT_TRUE(until([&] { return !client.system->lanSearchResults().empty(); }, {&host, &client}));
    const Network::RemotePeer& found = client.system->lanSearchResults()[0];
    EXPECT_EQ(found.guid, host.system->getOwnGuid());
    EXPECT_STREQ(found.address, "127.0.0.1");
    EXPECT_EQ(found.port, host.port);
    EXPECT_GE(found.ping, 0);
}

TEST_F(LoopbackSystemTest, TakenPortsAreSkipped)
{
    // Finds three free ports in a row and then holds the first two. If the run starts at 50000,
    // then 50000 and 50001 are taken and the system has to end up on 50002.
    const std::uint16_t base = TestSupport::freePortRun(3);
    ASSERT_NE(base, 0);
    std::optional<os::UdpSocket> first = TestSupport::holdPort(base);
    std::optional<os::UdpSocket> second = TestSupport::holdPort(static_cast<std::uint16_t>(base + 1));
    ASSERT_TRUE(first && second);
    auto system = Core::makeRef<System>();
    // Goes in as the wanted port and comes back as the one bound, which the last check compares
    // with the system's own address.
    std::uint16_t port = base;
    System::Settings settings;
    settings.port = &port;
    ASSERT_TRUE(system->start(settings));
    EXPECT_EQ(port, base + 2);
    EXPECT_EQ(system->getOwnAddress().port, base + 2);
}

TEST_F(LoopbackSystemTest, HostUpdatedOnItsOwnThreadReceivesEveryMessage)
{
    constexpr int kMessages = 50;
    Node host = node({}, true);
    Node client = node();
    ASSERT_TRUE(client.system->connectToServer("127.0.0.1", host.port));
    // Shared between the two threads, hence atomic. Once the server thread runs, it alone uses the
    // host system, and the main thread updates just the client.
    std::atomic<int> received{0};
    std::atomic<bool> stop{false};
    std::thread server([&] {
        // Ends after the fiftieth message, or on stop if some never arrive.
        while (!stop.load() && received.load() < kMessages) {
            host.system->update();
            while (RefPtr<Message> message = host.system->popReceivedMessage()) {
                received += message->identifier() == 150 ? 1 : 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Kept in a variable instead of asserted, because an early return would destroy a thread that
    // is still joinable, and that ends the program. The checks wait until after join().
    const bool connected =
        until([&] { return client.events->has(NetMessage::kConnectionAccepted); }, {&client});
    // Taken from the client's event instead of asking the host system, which the other thread is
    // using.
    const std::uint64_t hostGuid = connected ? client.events->first(NetMessage::kConnectionAccepted)->guid : 0;
    for (int i = 0; connected && i < kMessages; ++i) {
        RefPtr<Message> message = payload(150, {static_cast<std::uint8_t>(i)}, hostGuid);
        message->setReliability(3);
        client.system->sendMessage(message.get(), false);
    }
    const bool all = connected && until([&] { return received.load() == kMessages; }, {&client});
    // Set before the join; otherwise the server thread would loop forever if a message were
    // missing.
    stop = true;
    server.join();
    EXPECT_TRUE(connected);
    EXPECT_TRUE(all) << received.load() << " of " << kMessages;
}

// Adds a running lobby on a port chosen by the system, which the helpers below ask for with
// lobby.port().
class LoopbackPunchthroughTest : public LoopbackFixture {
protected:
    void SetUp() override
    {
        LoopbackFixture::SetUp();
        net::LobbyServer::Settings settings;
        settings.port = 0;
        settings.bindAddress = "127.0.0.1";
        // A virtual call, which reaches the override of a derived fixture because SetUp() runs
        // after construction.
        settings.punchTargetAnswerMs = targetAnswerMs();
        ASSERT_TRUE(lobby.start(settings));
    }
    // Short, so that a target that never answers is given up quickly.
    virtual std::uint32_t targetAnswerMs() const { return 100; }
    void TearDown() override
    {
        // The nodes are locals of the test body and are already gone when the lobby stops.
        lobby.shutdown();
        LoopbackFixture::TearDown();
    }

    // A system with the lobby as its punch-through server.
    Node player(bool host, bool typeDetection = false)
    {
        System::Settings settings;
        settings.host = host;
        settings.natPunchthrough = true;
        settings.natTypeDetection = typeDetection;
        Node made = node(settings, host);
        made.system->setPunchthroughServer("127.0.0.1", lobby.port());
        return made;
    }

    // A bare peer connected to the lobby that takes no part in punch-through.
    std::unique_ptr<net::RakPeer> bystander()
    {
        auto peer = std::make_unique<net::RakPeer>();
        const net::SocketDescriptor socket(0, "127.0.0.1");
        EXPECT_EQ(peer->Startup(2, &socket, 1, 0), net::RAKNET_STARTED);
        EXPECT_EQ(peer->Connect("127.0.0.1", lobby.port(), nullptr, 0, nullptr, 0, 12, 500, 0), net::CONNECTION_ATTEMPT_STARTED);
        return peer;
    }
};

// A host that answers in time, however busy the machine: the lobby's own answer window.
class LoopbackPunchthroughAnsweringTest : public LoopbackPunchthroughTest {
protected:
    std::uint32_t targetAnswerMs() const override { return 2000; }
};

TEST_F(LoopbackPunchthroughAnsweringTest, JoiningPlayerPunchesThroughAndConnectsToTheHost)
{
    Node host = player(true);
    // The host has to be known to the lobby first, since the joiner names it by GUID alone.
    ASSERT_TRUE(host.system->connectToServer("127.0.0.1", lobby.port()));
    ASSERT_TRUE(until([&] { return host.events->has(NetMessage::kOwnGuidReceived); }, {&host}));
    EXPECT_EQ(host.events->first(NetMessage::kOwnGuidReceived)->guid, host.system->getOwnGuid())
        << "the lobby tells the host its own GUID";
    EXPECT_EQ(host.system->hostAddress(), net::UNASSIGNED_SYSTEM_ADDRESS) << "the lobby is no game host";
    EXPECT_EQ(host.system->punchthroughServerGuid(), lobby.guid().g);

    Node joiner = player(false, true);
    // Both systems run in this process, so one capture holds the lines printed by the joiner and
    // by the host.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(joiner.system->connectToPunchthroughServer(host.system->getOwnGuid()));
    // Not asserted before the capture is ended below: only one capture can be active at a time,
    // and one left open would disturb later tests.
    const bool joined = until([&] { return joiner.events->has(NetMessage::kNatPunchthroughSucceeded) &&
                                          host.events->has(NetMessage::kNatPunchthroughSucceeded) &&
                                          joiner.system->hostGuid() == host.system->getOwnGuid() &&
                                          joiner.events->has(NetMessage::kNatTypeDetectionResult) &&
                                          host.events->has(NetMessage::kNewIncomingConnection); },
                              {&host, &joiner});
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(joined);
    const NetworkTest::Event* success = joiner.events->first(NetMessage::kNatPunchthroughSucceeded);
    EXPECT_EQ(success->address, "127.0.0.1");
    EXPECT_EQ(success->port, host.port);
    EXPECT_NE(printed.find("NAT punch success to remote system 127.0.0.1:" + std::to_string(host.port) + "."),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("NAT punch success from remote system 127.0.0.1:" + std::to_string(joiner.port) + "."),
              std::string::npos)
        << printed;
    EXPECT_TRUE(host.events->has(NetMessage::kNatPunchthroughSucceeded));
    EXPECT_EQ(host.system->hostAddress(), net::UNASSIGNED_SYSTEM_ADDRESS) << "a host does not connect itself";
    EXPECT_EQ(joiner.system->hostAddress(), net::SystemAddress(0x7F000001u, host.port));
    // The GUID is looked for as a signed 64-bit number, so one with its top bit set appears with a
    // minus sign.
    EXPECT_EQ(reportsContaining("opening nat " + std::to_string(static_cast<std::int64_t>(host.system->getOwnGuid()))),
              1);
    ASSERT_NE(joiner.system->typeDetectionManager(), nullptr);
    EXPECT_EQ(joiner.system->typeDetectionManager()->natType(), 0) << "the loopback address keeps the port";
    // Asked at every accepted connection: the lobby's, then the host's.
    EXPECT_GE(reportsContaining("NAT Type is None (Open)"), 1);
}

TEST_F(LoopbackPunchthroughTest, FacilitatorReportsTargetsItCannotPair)
{
    Node joiner = player(false);
    testing::internal::CaptureStdout();
    // No system connected to the lobby has this GUID, so the answer comes without a target being
    // asked.
    ASSERT_TRUE(joiner.system->connectToPunchthroughServer(0x1234));
    const bool answered =
        until([&] { return joiner.events->has(NetMessage::kNatTargetNotConnected); }, {&joiner});
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Failed: ID_NAT_TARGET_NOT_CONNECTED\n") != std::string::npos,
              true);
    ASSERT_TRUE(answered);

    // A target that never takes part: the first request waits and times out, a second one meanwhile
    // is already in progress.
    std::unique_ptr<net::RakPeer> silent = bystander();
    // Receives inside the condition to keep the bystander going, and gives each packet back to the
    // peer that allocated it.
    ASSERT_TRUE(until([&] {
        while (net::Packet* packet = silent->Receive()) {
            silent->DeallocatePacket(packet);
        }
        return silent->NumberOfConnections() == 1;
    }, {&joiner}));
    testing::internal::CaptureStdout();
    // Sent twice without an update in between, so that the second request meets the first one
    // still pending.
    ASSERT_TRUE(joiner.system->connectToPunchthroughServer(silent->GetMyGUID().g));
    ASSERT_TRUE(joiner.system->connectToPunchthroughServer(silent->GetMyGUID().g));
    const bool failed = until([&] {
        // Takes the lobby's packets and drops them, so the target stays connected but silent until
        // the 100 ms window has passed.
        while (net::Packet* packet = silent->Receive()) {
            silent->DeallocatePacket(packet);
        }
        return joiner.events->has(NetMessage::kNatTargetUnresponsive);
    }, {&joiner});
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(joiner.events->has(NetMessage::kNatAlreadyInProgress));
    EXPECT_NE(printed.find("Failed: ID_NAT_TARGET_UNRESPONSIVE\n"), std::string::npos);

    // A target that leaves while it is asked.
    std::unique_ptr<net::RakPeer> leaving = bystander();
    ASSERT_TRUE(until([&] {
        while (net::Packet* packet = leaving->Receive()) {
            leaving->DeallocatePacket(packet);
        }
        return leaving->NumberOfConnections() == 1;
    }, {&joiner}));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(joiner.system->connectToPunchthroughServer(leaving->GetMyGUID().g));
    bool asked = false;
    const bool lost = until([&] {
        while (net::Packet* packet = leaving->Receive()) {
            // The target leaves once the lobby's question has reached it, not earlier, since
            // otherwise it would count as not connected. The flag keeps the shutdown from running
            // twice.
            if (packet->data[0] == net::ID_NAT_GET_MOST_RECENT_PORT && !asked) {
                asked = true;
                leaving->Shutdown(0, 0, net::LOW_PRIORITY);
            }
            leaving->DeallocatePacket(packet);
        }
        return joiner.events->has(NetMessage::kNatConnectionToTargetLost);
    }, {&joiner});
    // Ends the capture; the text itself is not needed.
    testing::internal::GetCapturedStdout();
    // Checked apart from the result, so that a failure tells whether the question never arrived or
    // the loss was not reported.
    EXPECT_TRUE(asked);
    EXPECT_TRUE(lost);
}

} // namespace
