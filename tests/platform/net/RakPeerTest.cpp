/*
 * Runs real peers against each other over loopback to check connecting, closing, sending, pinging
 * and packet logging. A Node owns one peer and copies out the packets it receives, while its
 * RecordingPlugin writes down the connection callbacks as short strings. Calls such as connect
 * only start something, and until then updates the listed nodes by turns until their records show
 * the outcome. These records pile up, so a test that repeats a step clears them first, or an old
 * packet would end the next wait at once.
 */
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/PacketFileLogger.h"
#include "platform/net/PluginInterface2.h"
#include "platform/net/RakPeer.h"
#include "support/Loopback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using net::Packet;
using net::RakPeer;
using TestSupport::pollUntil;

// Records what a peer tells its plug-ins.
class RecordingPlugin : public net::PluginInterface2 {
public:
    void OnNewConnection(const net::SystemAddress&, net::RakNetGUID guid, bool isIncoming) override
    {
        log.push_back(std::string(isIncoming ? "incoming " : "outgoing ") + std::to_string(guid.g));
    }
    void OnClosedConnection(const net::SystemAddress&, net::RakNetGUID guid, net::PI2_LostConnectionReason reason) override
    {
        // The reason is written as its number: the closing test sees 0 on the side that closed, 1
        // on the side that was notified and 2 after a lost connection.
        log.push_back("closed " + std::to_string(guid.g) + " " + std::to_string(reason));
    }
    // Writes the first byte, the packet's identifier, as a number, so a refusal for lack of places
    // reads "failed 20".
    void OnFailedConnectionAttempt(Packet* packet) override { log.push_back("failed " + std::to_string(packet->data[0])); }
    std::vector<std::string> log;
};

// A peer on 127.0.0.1 with the packets it handed out.
struct Node {
    std::unique_ptr<net::RakPeerInterface> peer = std::make_unique<RakPeer>();
    RecordingPlugin plugin;
    // A copy of the packet's contents, since the packet itself goes back to the peer within
    // update.
    struct Received {
        std::vector<unsigned char> bytes;
        net::RakNetGUID guid;
        net::SystemAddress address;
    };
    std::vector<Received> received;

    // By default a node accepts no incoming connections and so acts as a client. A server passes a
    // second argument. The peer keeps a pointer to the plugin member, so a node has to stay where
    // it was made.
    explicit Node(unsigned int maxConnections = 4, unsigned short incoming = 0)
    {
        const net::SocketDescriptor socket(0, "127.0.0.1");
        EXPECT_EQ(peer->Startup(maxConnections, &socket, 1, 0), net::RAKNET_STARTED);
        peer->SetMaximumIncomingConnections(incoming);
        peer->AttachPlugin(&plugin);
    }
    // The plugin is declared after the peer and would be destroyed before it. Resetting the peer
    // here keeps it from calling a plug-in that is gone.
    ~Node() { peer.reset(); }

    // The socket is bound to port 0, so the real port is found by asking the peer for the address
    // that belongs to its own GUID.
    std::uint16_t port() const { return peer->GetSystemAddressFromGuid(peer->GetMyGUID()).port; }
    std::uint64_t guid() const { return peer->GetMyGUID().g; }
    void update()
    {
        while (Packet* packet = peer->Receive()) {
            received.push_back({std::vector<unsigned char>(packet->data, packet->data + packet->length), packet->guid,
                                packet->systemAddress});
            peer->DeallocatePacket(packet);
        }
    }
    // Returns the oldest packet with this identifier, or null. The pointer leads into received, so
    // another update or a clear may make it invalid.
    const Received* first(unsigned char identifier) const
    {
        for (const Received& r : received) {
            if (!r.bytes.empty() && r.bytes[0] == identifier) {
                return &r;
            }
        }
        return nullptr;
    }
    // Returns what the peer says at once, which for a good attempt is only that it has started. A
    // missing password is passed on with length 0.
    net::ConnectionAttemptResult connect(const Node& to, const char* password = nullptr, unsigned int attempts = 12,
                                         unsigned int intervalMs = 500)
    {
        return peer->Connect("127.0.0.1", to.port(), password, password != nullptr ? int(std::strlen(password)) : 0,
                             nullptr, 0, attempts, intervalMs, 0);
    }
};

// Counts everything received so far, so a pong from an earlier ping is included.
int pongCount(const Node& node)
{
    int count = 0;
    for (const Node::Received& r : node.received) {
        count += r.bytes[0] == net::ID_UNCONNECTED_PONG ? 1 : 0;
    }
    return count;
}

// The host resolver while it lives: answers the names it was given, refuses the rest and keeps
// every name it was asked, so that no name reaches the network's name service.
class FakeResolver {
public:
    // Replaces the resolver used by the network code and keeps the former one for the destructor.
    // The function put in place holds a pointer to this object, which is why copying is ruled out.
    explicit FakeResolver(std::map<std::string, std::uint32_t> known = {}) : m_known(std::move(known))
    {
        m_previous = net::replaceHostResolver([this](const char* host) -> std::optional<std::uint32_t> {
            // Noted before the lookup, so a name that is then refused is listed too.
            asked.emplace_back(host);
            const auto found = m_known.find(host);
            return found != m_known.end() ? std::optional(found->second) : std::nullopt;
        });
    }
    ~FakeResolver() { net::replaceHostResolver(std::move(m_previous)); }
    FakeResolver(const FakeResolver&) = delete;
    FakeResolver& operator=(const FakeResolver&) = delete;

    std::vector<std::string> asked;

private:
    std::map<std::string, std::uint32_t> m_known;
    net::HostResolver m_previous;
};

bool until(const std::function<bool()>& condition, std::initializer_list<Node*> nodes)
{
    return pollUntil(condition, [&] {
        for (Node* node : nodes) {
            node->update();
        }
    });
}

TEST(RakPeerTest, StartupReportsATakenPortAndASecondStart)
{
    Node first;
    RakPeer second;
    // Takes the port the first node is already bound to, so this start has to fail.
    const net::SocketDescriptor same(first.port(), nullptr);
    EXPECT_EQ(second.Startup(2, &same, 1, 0), net::SOCKET_PORT_ALREADY_IN_USE);
    EXPECT_FALSE(second.IsActive());
    const net::SocketDescriptor any(0, nullptr);
    EXPECT_EQ(first.peer->Startup(2, &any, 1, 0), net::RAKNET_ALREADY_STARTED);
    // The failed start left this peer inactive, so these calls get as far as the checks of their
    // arguments. On the running peer above, the answer is that it has already started.
    EXPECT_EQ(second.Startup(0, &any, 1, 0), net::INVALID_MAX_CONNECTIONS);
    EXPECT_EQ(second.Startup(2, nullptr, 0, 0), net::INVALID_SOCKET_DESCRIPTORS);
}

TEST(RakPeerTest, HelloGivesBothSidesTheOthersGuidAndTheSpareSlotRefuses)
{
    // A single place, which the client takes and the late node then finds gone.
    Node server(1, 1);
    Node client;
    Node late;
    EXPECT_EQ(client.connect(server), net::CONNECTION_ATTEMPT_STARTED);
    // Asked again before any update, so the first attempt is still open.
    EXPECT_EQ(client.connect(server), net::CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS);
    EXPECT_EQ(client.peer->GetConnectionState(net::SystemAddress(0x7F000001u, server.port())), net::IS_CONNECTING);
    // Each side learns of the connection from its own packet, so both are awaited before either
    // record is read.
    ASSERT_TRUE(until([&] { return client.first(net::ID_CONNECTION_REQUEST_ACCEPTED) &&
                                   server.first(net::ID_NEW_INCOMING_CONNECTION); },
                      {&server, &client}));
    EXPECT_EQ(client.first(net::ID_CONNECTION_REQUEST_ACCEPTED)->guid.g, server.guid());
    EXPECT_EQ(server.first(net::ID_NEW_INCOMING_CONNECTION)->guid.g, client.guid());
    EXPECT_EQ(server.first(net::ID_NEW_INCOMING_CONNECTION)->address, net::SystemAddress(0x7F000001u, client.port()));
    EXPECT_EQ(client.plugin.log, (std::vector<std::string>{"outgoing " + std::to_string(server.guid())}));
    EXPECT_EQ(server.plugin.log, (std::vector<std::string>{"incoming " + std::to_string(client.guid())}));
    EXPECT_EQ(client.peer->GetConnectionState(net::RakNetGUID(server.guid())), net::IS_CONNECTED);
    EXPECT_EQ(client.connect(server), net::ALREADY_CONNECTED_TO_ENDPOINT);
    EXPECT_EQ(server.peer->NumberOfConnections(), 1);
    EXPECT_EQ(server.peer->GetGUIDFromIndex(0).g, client.guid());
    EXPECT_EQ(server.peer->GetGuidFromSystemAddress(net::SystemAddress(0x7F000001u, client.port())).g, client.guid());
    // Asked about the unassigned address, the peer gives its own GUID.
    EXPECT_EQ(server.peer->GetGuidFromSystemAddress(net::UNASSIGNED_SYSTEM_ADDRESS).g, server.guid());

    EXPECT_EQ(late.connect(server), net::CONNECTION_ATTEMPT_STARTED);
    ASSERT_TRUE(until([&] { return late.first(net::ID_NO_FREE_INCOMING_CONNECTIONS) != nullptr; },
                      {&server, &client, &late}));
    // 20 is the number of the refusal's identifier, the first byte of the packet awaited above.
    EXPECT_EQ(late.plugin.log, (std::vector<std::string>{"failed 20"}));
    EXPECT_EQ(server.peer->NumberOfConnections(), 1);
}

TEST(RakPeerTest, OneAddressGetsNoMoreIncomingConnectionsThanItsLimit)
{
    Node server(8, 8);
    // Well below the eight places of the server, so the refusal of the third node can only come
    // from this limit.
    server.peer->SetMaximumIncomingConnectionsPerAddress(2);
    Node first;
    Node second;
    Node third;
    first.connect(server);
    second.connect(server);
    ASSERT_TRUE(until([&] { return first.first(net::ID_CONNECTION_REQUEST_ACCEPTED) &&
                                   second.first(net::ID_CONNECTION_REQUEST_ACCEPTED); },
                      {&server, &first, &second}));
    third.connect(server);
    ASSERT_TRUE(until([&] { return third.first(net::ID_NO_FREE_INCOMING_CONNECTIONS) != nullptr; },
                      {&server, &first, &second, &third}));
    EXPECT_EQ(server.peer->NumberOfConnections(), 2) << "six places are free, but not for this address";

    // A place the address gave up is its own again.
    first.peer->CloseConnection(net::RakNetGUID(server.guid()), true);
    // The place is free only once the server has handled the goodbye. Connecting earlier could
    // still meet the old count.
    ASSERT_TRUE(until([&] { return server.first(net::ID_DISCONNECTION_NOTIFICATION) != nullptr; },
                      {&server, &first, &second}));
    // Drops the refusal from the first attempt, so what follows belongs to the second.
    third.received.clear();
    third.connect(server);
    ASSERT_TRUE(until([&] { return third.first(net::ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; },
                      {&server, &second, &third}));
    EXPECT_EQ(server.peer->NumberOfConnections(), 2);
}

TEST(RakPeerTest, PasswordMustMatch)
{
    Node server(4, 4);
    server.peer->SetIncomingPassword("pw", 2);
    Node wrong;
    Node none;
    Node right;
    // The wrong password has the same length as the right one and differs in its last letter, so
    // comparing lengths or first letters would not be enough.
    wrong.connect(server, "px");
    none.connect(server);
    right.connect(server, "pw");
    ASSERT_TRUE(until([&] { return wrong.first(net::ID_INVALID_PASSWORD) && none.first(net::ID_INVALID_PASSWORD) &&
                                   right.first(net::ID_CONNECTION_REQUEST_ACCEPTED); },
                      {&server, &wrong, &none, &right}));
    EXPECT_EQ(server.peer->NumberOfConnections(), 1);
}

TEST(RakPeerTest, ClosingNotifiesTheOtherSideAndASilentCloseIsLostThere)
{
    Node server(4, 4);
    Node client;
    // A short timeout of 300 ms, so the silent close further down is noticed quickly.
    client.peer->SetTimeoutTime(300, net::UNASSIGNED_SYSTEM_ADDRESS);
    client.connect(server);
    ASSERT_TRUE(until([&] { return server.first(net::ID_NEW_INCOMING_CONNECTION) != nullptr; }, {&server, &client}));
    client.peer->CloseConnection(net::RakNetGUID(server.guid()), true, 0, net::LOW_PRIORITY);
    // Checked before any update: the connection is still closing, because the notice has yet to go
    // out.
    EXPECT_EQ(client.peer->GetConnectionState(net::RakNetGUID(server.guid())), net::IS_DISCONNECTING);
    ASSERT_TRUE(until([&] { return server.first(net::ID_DISCONNECTION_NOTIFICATION) != nullptr; }, {&server, &client}));
    EXPECT_EQ(server.first(net::ID_DISCONNECTION_NOTIFICATION)->guid.g, client.guid());
    EXPECT_EQ(client.plugin.log.back(), "closed " + std::to_string(server.guid()) + " 0");
    EXPECT_EQ(server.plugin.log.back(), "closed " + std::to_string(client.guid()) + " 1");
    EXPECT_EQ(client.first(net::ID_DISCONNECTION_NOTIFICATION), nullptr) << "the closing side hears nothing";

    // The first round left a connection packet on the server's side, which would end the next wait
    // before the new connection exists.
    server.received.clear();
    client.received.clear();
    client.connect(server);
    ASSERT_TRUE(until([&] { return server.first(net::ID_NEW_INCOMING_CONNECTION) != nullptr; }, {&server, &client}));
    // The second argument is false, so no notice is sent, and the client finds out only when its
    // timeout runs out.
    server.peer->CloseConnection(net::RakNetGUID(client.guid()), false, 0, net::LOW_PRIORITY);
    ASSERT_TRUE(until([&] { return client.first(net::ID_CONNECTION_LOST) != nullptr; }, {&server, &client}));
    EXPECT_EQ(client.first(net::ID_CONNECTION_LOST)->guid.g, server.guid());
    EXPECT_EQ(client.plugin.log.back(), "closed " + std::to_string(server.guid()) + " 2");
}

TEST(RakPeerTest, AttemptWithoutAnswerFailsAndBroadcastAddressesAreRefused)
{
    // Knows no names, so the lookup at the end fails here without asking the network.
    FakeResolver resolver;
    // Holds a port that nothing answers on. While it is held no other program can take the port
    // and reply.
    std::optional<os::UdpSocket> silent = TestSupport::holdPort(0);
    ASSERT_TRUE(silent);
    Node client;
    // Three tries 20 ms apart, so the attempt gives up in a fraction of a second. The usual 12
    // tries at 500 ms would take about six seconds.
    EXPECT_EQ(client.peer->Connect("127.0.0.1", TestSupport::portOf(*silent), nullptr, 0, nullptr, 0, 3, 20, 0),
              net::CONNECTION_ATTEMPT_STARTED);
    ASSERT_TRUE(until([&] { return client.first(net::ID_CONNECTION_ATTEMPT_FAILED) != nullptr; }, {&client}));
    EXPECT_EQ(client.plugin.log, (std::vector<std::string>{"failed 17"}));

    // A broadcast address, the address of all zeros and port 0 are turned down by the call itself,
    // with no attempt started and no packet to wait for.
    EXPECT_EQ(client.peer->Connect("255.255.255.255", 2300, nullptr, 0, nullptr, 0, 12, 500, 0), net::INVALID_PARAMETER);
    EXPECT_EQ(client.peer->Connect("0.0.0.0", 2300, nullptr, 0, nullptr, 0, 12, 500, 0), net::INVALID_PARAMETER);
    EXPECT_EQ(client.peer->Connect("127.0.0.1", 0, nullptr, 0, nullptr, 0, 12, 500, 0), net::INVALID_PARAMETER);
    EXPECT_EQ(client.peer->Connect("no-such-host.invalid", 2300, nullptr, 0, nullptr, 0, 12, 500, 0),
              net::CANNOT_RESOLVE_DOMAIN_NAME);
    EXPECT_EQ(resolver.asked, std::vector<std::string>{"no-such-host.invalid"}) << "dotted addresses are not looked up";
}

TEST(RakPeerTest, AHostNameConnectsToTheAddressItResolvesTo)
{
    FakeResolver resolver({{"harbour.test", 0x7F000001u}});
    Node server(4, 4);
    Node client;
    EXPECT_EQ(client.peer->Connect("harbour.test", server.port(), nullptr, 0, nullptr, 0, 12, 500, 0),
              net::CONNECTION_ATTEMPT_STARTED);
    ASSERT_TRUE(until([&] { return client.first(net::ID_CONNECTION_REQUEST_ACCEPTED) &&
                                   server.first(net::ID_NEW_INCOMING_CONNECTION); },
                      {&server, &client}));
    // Compares the whole list, so a second lookup of the same name would fail the test.
    EXPECT_EQ(resolver.asked, std::vector<std::string>{"harbour.test"});
}

TEST(RakPeerTest, PayloadsAndOutOfBandBytesArrive)
{
    Node server(4, 4);
    Node client;
    client.connect(server);
    ASSERT_TRUE(until([&] { return client.first(net::ID_CONNECTION_REQUEST_ACCEPTED) &&
                                   server.first(net::ID_NEW_INCOMING_CONNECTION); },
                      {&server, &client}));
    const char reliable[] = {char(140), 1, 2};
    const char unreliable[] = {char(141), 3};
    const net::RakNetGUID to(server.guid());
    // A result other than 0 means the message was taken. An empty message and a GUID without a
    // connection both give 0.
    EXPECT_NE(client.peer->Send(reliable, 3, net::HIGH_PRIORITY, net::RELIABLE_ORDERED, 0, to, false), 0u);
    EXPECT_NE(client.peer->Send(unreliable, 2, net::IMMEDIATE_PRIORITY, net::UNRELIABLE, 0, to, false), 0u);
    EXPECT_EQ(client.peer->Send(reliable, 0, net::HIGH_PRIORITY, net::RELIABLE_ORDERED, 0, to, false), 0u);
    EXPECT_EQ(client.peer->Send(reliable, 3, net::HIGH_PRIORITY, net::RELIABLE_ORDERED, 0, net::RakNetGUID(12345), false),
              0u);
    const char bytes[] = "hello";
    // Goes to an address and port and not to a GUID, outside the connection's own messages.
    EXPECT_TRUE(client.peer->SendOutOfBand("127.0.0.1", server.port(), bytes, 5));
    // The three messages travel in different ways, so their order is left open and the wait asks
    // for all of them.
    ASSERT_TRUE(until([&] { return server.first(140) && server.first(141) && server.first(net::ID_OUT_OF_BAND_INTERNAL); },
                      {&server, &client}));
    EXPECT_EQ(server.first(140)->bytes, (std::vector<unsigned char>{140, 1, 2}));
    EXPECT_EQ(server.first(140)->guid.g, client.guid());
    const Node::Received* outOfBand = server.first(net::ID_OUT_OF_BAND_INTERNAL);
    // The receiver gets the identifier, 13, in front of the five bytes that were sent.
    EXPECT_EQ(outOfBand->bytes, (std::vector<unsigned char>{13, 'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(outOfBand->address, net::SystemAddress(0x7F000001u, client.port()));

    Node alone;
    EXPECT_NE(alone.peer->Send(reliable, 3, net::HIGH_PRIORITY, net::RELIABLE_ORDERED, 0, net::UNASSIGNED_SYSTEM_ADDRESS, true),
              0u)
        << "a broadcast to nobody is no failure";
}

TEST(RakPeerTest, PingIsAnsweredOnlyByAcceptingSystemsWhenAsked)
{
    Node accepting(4, 4);
    // Has places for four connections but admits no incoming ones, which is what keeps it silent
    // when the ping asks for accepting systems only.
    Node closed(4, 0);
    Node searcher;
    ASSERT_TRUE(searcher.peer->Ping("127.0.0.1", closed.port(), true));
    ASSERT_TRUE(searcher.peer->Ping("127.0.0.1", accepting.port(), true));
    ASSERT_TRUE(until([&] { return searcher.first(net::ID_UNCONNECTED_PONG) != nullptr; }, {&accepting, &closed, &searcher}));
    // The closed system saw its ping first; let a few more rounds pass for an answer that must not come.
    for (int i = 0; i < 20; ++i) {
        // All three nodes keep running, so a late pong from the closed node would still reach the
        // searcher and be counted.
        for (Node* node : {&accepting, &closed, &searcher}) {
            node->update();
        }
    }
    int pongs = 0;
    for (const Node::Received& r : searcher.received) {
        if (r.bytes[0] == net::ID_UNCONNECTED_PONG) {
            ++pongs;
            EXPECT_EQ(r.guid.g, accepting.guid());
            EXPECT_EQ(r.bytes.size(), 9u);
        }
    }
    EXPECT_EQ(pongs, 1);

    ASSERT_TRUE(searcher.peer->Ping("127.0.0.1", closed.port(), false));
    // The earlier pong is still in the searcher's records, so one new answer brings the count to 1
    // + 1 = 2.
    ASSERT_TRUE(until([&] { return pongCount(searcher) == 2; }, {&accepting, &closed, &searcher}))
        << "asked for any answer, the closed system answers too";
}

TEST(PacketFileLoggerTest, WritesALinePerPacketSentAndReceived)
{
    // The random number gives each run a folder of its own, so runs side by side do not mix their
    // logs.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("merchant-packetlog-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    Node server(4, 4);
    Node client;
    net::PacketFileLogger logger;
    // Attached and started before connecting, so the packet that accepts the connection is logged
    // as well.
    client.peer->AttachPlugin(&logger);
    ASSERT_TRUE(logger.StartLog((folder / "network.log").string().c_str()));
    // Finding the path at position 0 means the name begins with it. The logger may add to the name
    // as long as it ends in ".csv".
    EXPECT_EQ(logger.GetFileName().rfind((folder / "network.log").string(), 0), 0u);
    EXPECT_EQ(logger.GetFileName().substr(logger.GetFileName().size() - 4), ".csv");
    client.connect(server);
    ASSERT_TRUE(until([&] { return client.first(net::ID_CONNECTION_REQUEST_ACCEPTED) != nullptr; }, {&server, &client}));
    const char bytes[] = {char(150), 7};
    client.peer->Send(bytes, 2, net::HIGH_PRIORITY, net::RELIABLE_ORDERED, 0, net::RakNetGUID(server.guid()), false);
    // The logger is declared after the client and so destroyed before it. Detaching it here keeps
    // the client from calling it afterwards, and the log no longer grows while it is read.
    client.peer->DetachPlugin(&logger);

    std::ifstream in(logger.GetFileName());
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_EQ(log.rfind("Clock,Direction,Identifier,Length,GUID,Address\n", 0), 0u);
    // The search starts at the comma after the clock value, which differs from run to run. The
    // accepting packet has identifier 16 and is one byte long, and the message sent above shows up
    // as 150 with two bytes.
    EXPECT_NE(log.find(",RCV,16,1," + std::to_string(server.guid()) + ",127.0.0.1:" + std::to_string(server.port())),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(",SND,150,2," + std::to_string(server.guid()) + ",127.0.0.1:" + std::to_string(server.port())),
              std::string::npos)
        << log;
    std::filesystem::remove_all(folder);
}

} // namespace
