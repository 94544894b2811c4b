// Hosting and joining over ENet on the loopback address: a hosted game answering peers of the
// test's own, and a second game joining it.
#include "GameFixture.h"

#include "app/NetAccess.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiDialogList.h"
#include "client/Ui/UiProxySet.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundDataMgr.h"
#include "sound/SoundSystem.h"
#include "client/MainApp.h"
#include "client/MessageMatchmaking.h"
#include "client/State/StateMgr.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "network/DataMessage.h"
#include "network/Message.h"
#include "network/System.h"
#include "core/Core.h"
#include "platform/audio/RingSystem.h"
#include "platform/net/lobby/Lobby2Wire.h"
#include "platform/net/lobby/LobbyServer.h"
#include "server/Engine/ChatLimit.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ReceiveActionQueue.h"
#include "server/Players/GameRequests.h"
#include "server/Players/PlayerRequests.h"
#include "services/integration/Voice/Voice_Win32.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionMessage.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "shared/Net/MessageJoinAccept.h"
#include "shared/Net/MessageJoinRequest.h"
#include "shared/NewGameSettings.h"
#include "shared/Request/BuildingRequests.h"
#include "shared/Request/GameRequests.h"
#include "shared/Request/PlayerRequests.h"
#include "shared/Sync/StepTimer.h"
#include "support/NullSoundDevice.h"
#include "support/ClientServices.h"
#include "support/Loopback.h"
#include "support/RecordedReports.h"
#include "support/ServerThreadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using AppTest::GameHarness;
using AppTest::ServerJob;
using Client::ServerAccess;
using Client::StateMgr;
using Bytes = std::vector<std::uint8_t>;

// The action types narrowed to one byte, the form they take in a serialized stream, so that tests
// can compare them with raw payload bytes: batchesOf looks at batch[0], and the join stream is
// expected to carry kNetClient at offset 5, behind the identifier and four more bytes.
constexpr std::uint8_t kNetClient = static_cast<std::uint8_t>(Shared::Sv2ClActionType::NetClient);
constexpr std::uint8_t kNetServer = static_cast<std::uint8_t>(Shared::Sv2ClActionType::NetServer);
constexpr std::uint8_t kNetServerInfo = static_cast<std::uint8_t>(Shared::Sv2ClActionType::NetServerInfo);
constexpr std::uint8_t kNetKick = static_cast<std::uint8_t>(Shared::Sv2ClActionType::NetKick);

// Reads a little-endian number by starting at the highest byte and shifting what it has up by
// eight bits before adding the next. The bytes 2A 01 followed by six zeros give 0x012A, which is
// 298. Eight bytes must be readable, so callers check the message's size first.
std::uint64_t readU64(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// The body of a join request (after its identifier).
Bytes joinRequest(std::uint32_t version, const Shared::ClientInfo& info)
{
    Bytes body;
    {
        Shared::ActionWriter out(body);
        // The body holds four bytes of version, one zero byte, then the client's entry, which
        // begins with the eight-byte peer id. In a whole message the identifier stands in front,
        // so the version starts at offset 1 and the peer id at offset 1 + 4 + 1 = 6, where the
        // joining test reads it.
        out.u32(version);
        out.u8(0);
        Shared::saveNetClientInfo(out.archive(), info);
    }
    return body;
}

// Turns one request into the bytes a client would send. Callers pass a newly allocated request and
// keep no pointer to it. The translation is a fresh, empty one, which suits requests that name a
// client by GUID or seat; a request pointing at a database object is written with the server's own
// translation instead, as the decoration test does.
Bytes requestStream(Shared::Cl2SvAction* request)
{
    Shared::Cl2SvActionQueue requests;
    requests.append(request);
    Shared::Translation ids;
    Bytes stream;
    requests.serialize(ids, stream);
    return stream;
}

// A peer of the test's own over ENet on 127.0.0.1, updated by the test's thread.
class ScriptedPeer {
public:
    // With accepting set the peer plays the host and takes connections, otherwise it connects to
    // one. The port goes in as 0 by address, and ScriptedHost reads the member afterwards as the
    // port to reach. Since the settings point into the object, it must stay where it is, and
    // copying is deleted.
    explicit ScriptedPeer(bool accepting = false) : system(Core::makeRef<Network::System>())
    {
        Network::System::Settings settings;
        settings.host = accepting;
        settings.port = &port;
        settings.maxConnections = 8;
        // Accepting is tried once the start has succeeded, and a failure of either leaves started
        // false. The constructor cannot report it, so tests have to look at started before they
        // rely on the peer.
        started = system->start(settings) && (!accepting || system->acceptConnections());
    }
    ~ScriptedPeer() { system->shutdown(0); }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    bool connect(std::uint16_t to) { return system->connectToServer("127.0.0.1", to); }
    // The connection state alone is not enough: payloads are addressed to the host's GUID, and a
    // peer counted as connected while that GUID is still 0 would send its first request to nobody.
    bool connected() const
    {
        return system->getConnectionState(false) == Network::System::kConnected && hostGuid() != 0;
    }
    std::uint64_t hostGuid() const { return NetAccess::hostGuidOf(*system); }
    std::uint64_t ownGuid() const { return system->getOwnGuid(); }
    void send(std::uint8_t identifier, const Bytes& body, std::uint64_t to)
    {
        system->sendMessage(NetAccess::makeMessage(identifier, body, to).get(), false);
    }
    void update()
    {
        // One pass of the network, then the received queue is emptied until it yields null.
        // Messages are kept in order of arrival and not removed, so first and count see the peer's
        // whole history; a test waiting for a further message of a kind must compare counts.
        system->update();
        while (Core::RefPtr<Network::Message> message = system->popReceivedMessage()) {
            received.push_back(message);
        }
    }
    // The first received payload with the identifier, or none.
    const Network::Message* first(std::uint8_t identifier) const
    {
        // The returned pointer stays good while later messages arrive: the vector holds
        // references, so its growth moves those and not the messages, and nothing here takes one
        // out.
        for (const auto& message : received) {
            if (message->identifier() == identifier) {
                return message.get();
            }
        }
        return nullptr;
    }
    std::size_t count(std::uint8_t identifier) const
    {
        return static_cast<std::size_t>(std::count_if(received.begin(), received.end(), [&](const auto& message) {
            return message->identifier() == identifier;
        }));
    }

    // The system is made in the initializer list, while port and started get their defaults before
    // the constructor's body runs, so the values written in the body are not overwritten.
    Core::RefPtr<Network::System> system;
    std::uint16_t port = 0;
    bool started = false;
    std::vector<Core::RefPtr<Network::Message>> received;
};

// A game hosting a LAN game on a port of its own choosing, its server thread running.
class HostedGame : public ::testing::Test {
protected:
    explicit HostedGame(GameHarness::MakeRules rules = &TestSupport::clientRules) : harness(rules) {}

    // Brings the host up step by step: main menu, network configuration, listener for join
    // requests, server, then the port and the first client. A failed assertion leaves at once,
    // perhaps with onServer still empty; the framework then skips the test's body, so tests may
    // use onServer without a check.
    void SetUp() override
    {
        ASSERT_TRUE(harness.coreStarted());
        ASSERT_TRUE(harness.start());
        Game& game = *harness.game;
        StateMgr& states = *harness.client().getStateMgr();
        ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
        NetAccess::Config config;
        // Port 0 lets the system pick a free one, so tests running side by side do not collide.
        // The port actually taken is read back from the game connection below.
        config.lanHostPort = 0;
        game.setNetworkConfig(config);
        m_requests = harness.client().getMessageQueue()->connect(Shared::MessageJoinRequest::kId, this,
                                                                  &HostedGame::onJoinRequest);
        Shared::ClientInfo own;
        own.name = Core::WideString(u"Hanna");
        own.avatar = 7;
        game.startServer(ServerAccess::kServerLanHost, own);
        // This has to hold before the first job: ServerJob::run waits without a time limit for the
        // server thread to dispatch its queue, so with no thread running the test would hang
        // instead of failing.
        ASSERT_EQ(game.getState(), ServerAccess::kStateHosting);
        onServer.emplace(GameProbe::serverQueue(game));
        // The network side belongs to the running server thread, so its connection is read there.
        // Capturing members and locals by reference is sound because run returns after the job has
        // ended.
        onServer->run([&] { port = GameProbe::net(game).gameConnection->getOwnAddress().port; });
        ASSERT_NE(port, 0);
        // The host itself takes a place in the server's list. Later counts build on this 1: one
        // joined peer makes 2, and a count back at 1 means that the peer's client has gone.
        ASSERT_TRUE(harness.framesUntil([&] { return clientCount() == 1; }, "the host's own client"));
    }

    // Keeps a copy of each entry put before the host's player, in the order asked. Tests pass such
    // a copy back to acceptJoin, so the peer id in it is the one the host filled in. The cast
    // relies on the listener being connected for this message id.
    void onJoinRequest(const Core::Message& message)
    {
        requests.push_back(static_cast<const Shared::MessageJoinRequest&>(message).info());
    }

    // Frames of the host and passes of the peers until the condition holds.
    bool until(const std::function<bool()>& condition, std::initializer_list<ScriptedPeer*> peers)
    {
        // Peers left out of the list are not updated, so a peer whose messages or connection the
        // condition reads must be named, even if it is another peer that acts.
        std::vector<ScriptedPeer*> all(peers);
        return TestSupport::pollUntil(condition, [&] {
            harness.frame();
            for (ScriptedPeer* peer : all) {
                peer->update();
            }
        });
    }
    // Connects the peer to the host.
    ::testing::AssertionResult connect(ScriptedPeer& peer)
    {
        // Starting the attempt says nothing about its outcome, so the wait follows. It ends when
        // the peer knows the host's GUID as well, after which the peer can send.
        if (!peer.started || !peer.connect(port)) {
            return ::testing::AssertionFailure() << "the peer cannot connect";
        }
        if (!until([&] { return peer.connected(); }, {&peer})) {
            return ::testing::AssertionFailure() << "the peer never connected";
        }
        return ::testing::AssertionSuccess();
    }
    // Everything the peer sent before has been handled once the host answers an information query
    // sent after it (one connection delivers in order).
    ::testing::AssertionResult handled(ScriptedPeer& peer)
    {
        // Replies already received are counted first, so an earlier query's answer cannot end the
        // wait. An answer shows that the messages before it were read from the connection; client
        // requests may still sit in the server's queue, which is why tests expecting no change
        // also wait for a pass.
        const std::size_t answers = peer.count(NetAccess::kInfoReply);
        peer.send(NetAccess::kInfoRequest, {1, 0, 0, 0}, peer.hostGuid());
        if (!until([&] { return peer.count(NetAccess::kInfoReply) > answers; }, {&peer})) {
            return ::testing::AssertionFailure() << "the host never answered";
        }
        return ::testing::AssertionSuccess();
    }

    // Counts on the server thread, because the list changes there. The count includes the host's
    // own client and records a test has added by hand, not just joined peers.
    std::size_t clientCount()
    {
        std::size_t count = 0;
        onServer->run([&] { count = harness.server().clients().count(); });
        return count;
    }
    // The peer connects, asks to join under the name and is let in with its join stream.
    ::testing::AssertionResult admit(ScriptedPeer& peer, const char16_t* name)
    {
        // Lets one peer in at a time: connect, ask, accept, then wait for the join stream. The
        // number of requests seen so far is taken before asking, so a second admission does not
        // settle for the first one's request, and requests.back() is then the new peer's.
        if (::testing::AssertionResult connected = connect(peer); !connected) {
            return connected;
        }
        Shared::ClientInfo info;
        info.name = Core::WideString(name);
        const std::size_t asked = requests.size();
        peer.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion, info), peer.hostGuid());
        if (!until([&] { return requests.size() > asked; }, {&peer})) {
            return ::testing::AssertionFailure() << "the host's player was never asked";
        }
        harness.game->acceptJoin(true, requests.back());
        if (!until([&] { return peer.first(NetAccess::kJoinStream) != nullptr; }, {&peer})) {
            return ::testing::AssertionFailure() << "no join stream";
        }
        return ::testing::AssertionSuccess();
    }
    // Copies the list inside a job, so the test compares a snapshot that the server thread cannot
    // change under it. The GUIDs are those of peers whose request still awaits the player's
    // answer; after the answer they have left this list.
    std::vector<std::uint64_t> pendingPeers()
    {
        std::vector<std::uint64_t> pending;
        onServer->run([&] { pending = GameProbe::net(*harness.game).pendingPeers; });
        return pending;
    }
    std::vector<std::uint64_t> joinedPeers()
    {
        std::vector<std::uint64_t> joined;
        onServer->run([&] { joined = GameProbe::net(*harness.game).joinedPeers; });
        return joined;
    }

    TestSupport::ClientServices services;
    GameHarness harness;
    std::uint16_t port = 0;
    std::vector<Shared::ClientInfo> requests;
    // Declared after the harness and so destroyed before it: the job holds a reference to the
    // game's server queue, which must still exist when its connection goes. The listener for join
    // requests below follows the same order.
    std::optional<ServerJob> onServer;

private:
    Core::MessageQueue::ConnectionRef m_requests;
};

TEST_F(HostedGame, AJoinRequestReachesThePlayerOnceAndHisAcceptLetsThePeerInWithTheJoinStream)
{
    ScriptedPeer ada;
    ASSERT_TRUE(connect(ada));
    Shared::ClientInfo claimed;
    claimed.peerId = 42; // not Ada's GUID: the host takes the transport's
    claimed.name = Core::WideString(u"Ada");
    claimed.avatar = 3;
    ada.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion, claimed), ada.hostGuid());
    ada.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion, claimed), ada.hostGuid());
    // The answered query proves that both requests were read, so finding a single entry below is
    // not just a matter of looking too early. The wait after it covers the way from the server
    // thread to the client's queue.
    ASSERT_TRUE(handled(ada));
    ASSERT_TRUE(until([&] { return !requests.empty(); }, {&ada}));
    ASSERT_EQ(requests.size(), 1u) << "a second request of a pending peer is ignored";
    EXPECT_EQ(requests[0].peerId, ada.ownGuid());
    EXPECT_EQ(requests[0].name, Core::WideString(u"Ada"));
    EXPECT_EQ(requests[0].avatar, 3);
    EXPECT_EQ(pendingPeers(), std::vector<std::uint64_t>{ada.ownGuid()});
    EXPECT_EQ(ada.count(NetAccess::kJoinAccepted) + ada.count(NetAccess::kJoinRejected), 0u) << "the player decides";

    harness.game->acceptJoin(true, requests[0]);
    ASSERT_TRUE(until([&] { return ada.first(NetAccess::kJoinStream) != nullptr; }, {&ada}));
    ASSERT_NE(ada.first(NetAccess::kJoinAccepted), nullptr);
    // The query sent by handled came before the player's answer, so its reply is the first payload
    // received. The acceptance must then be the second, which leaves no room for the stream ahead
    // of it.
    EXPECT_EQ(ada.received.front()->identifier(), NetAccess::kInfoReply);
    EXPECT_EQ(ada.received[1]->identifier(), NetAccess::kJoinAccepted) << "the acceptance comes before the stream";
    const Network::Message& stream = *ada.first(NetAccess::kJoinStream);
    // The checks below read up to offset 7: the identifier at 0, four bytes at 1 to 4, the action
    // type at 5, the slot at 6 and the slots in use at 7. Eight bytes are therefore the least the
    // stream may have.
    ASSERT_GE(stream.size(), 8);
    EXPECT_EQ(Bytes(stream.data() + 1, stream.data() + 5), (Bytes{1, 0, 1, 0}));
    EXPECT_EQ(stream.data()[5], kNetClient);
    EXPECT_EQ(stream.data()[6], 1) << "the new client's slot";
    EXPECT_EQ(stream.data()[7], 2) << "and the slots in use";
    // Then the world (none yet: the empty save form and the end mark), the speed in one byte
    // and the pause notice.
    std::int32_t speed = 0;
    // The speed is read from the server rather than written as a fixed number, so the expected
    // tail follows whatever speed the rules start with.
    onServer->run([&] { speed = harness.server().simulation().timer().speedIndex(); });
    const Bytes tail = {125, 5, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xAF, 0xDE, 0xBA,
                        131, static_cast<std::uint8_t>(speed), 129};
    // The expected tail is 17 bytes long and the range compared starts at the stream's size minus
    // 17. The check comes first because that start would lie before the data if the stream were
    // shorter.
    ASSERT_GE(stream.size(), static_cast<std::int32_t>(tail.size()));
    EXPECT_EQ(Bytes(stream.data() + stream.size() - tail.size(), stream.data() + stream.size()), tail);
    EXPECT_EQ(clientCount(), 2u);
    EXPECT_EQ(joinedPeers(), std::vector<std::uint64_t>{ada.ownGuid()});
    EXPECT_TRUE(pendingPeers().empty());

    // A peer that has not joined speaks for no client; a joined one only for its own.
    ScriptedPeer bo;
    ASSERT_TRUE(connect(bo));
    // The request names the joined peer's GUID but comes from a connection that has not joined.
    // Once the host has answered the query sent after it, the count must still be 2.
    bo.send(NetAccess::kClientRequests, requestStream(new Server::ServerActionGameLeave({.guid = ada.ownGuid()})),
            bo.hostGuid());
    ASSERT_TRUE(handled(bo));
    EXPECT_EQ(clientCount(), 2u);
    // The GUID in this request is 0, so it does not say who leaves. That the count falls from 2 to
    // 1 shows that the slot is found from the connection the request came in on.
    ada.send(NetAccess::kClientRequests, requestStream(new Server::ServerActionGameLeave({.guid = 0})), ada.hostGuid());
    ASSERT_TRUE(until([&] { return clientCount() == 1; }, {&ada, &bo})) << "Ada's request leaves her own slot";
}

TEST_F(HostedGame, APeerThatLeavesIsForgottenAndItsClientLeavesTheServer)
{
    ScriptedPeer ada;
    ASSERT_TRUE(connect(ada));
    Shared::ClientInfo info;
    info.name = Core::WideString(u"Ada");
    ada.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion, info), ada.hostGuid());
    ASSERT_TRUE(until([&] { return !requests.empty(); }, {&ada}));
    harness.game->acceptJoin(true, requests[0]);
    ASSERT_TRUE(until([&] { return ada.first(NetAccess::kJoinStream) != nullptr; }, {&ada}));
    ASSERT_EQ(clientCount(), 2u);

    // The peer goes without sending a leave request, so the host learns of it from the connection
    // alone. Both records must follow: the server's list falls back to the host, and the network
    // side's list of joined peers becomes empty.
    ada.system->disconnect(false);
    ASSERT_TRUE(until([&] { return clientCount() == 1 && joinedPeers().empty(); }, {&ada}));
}

// The host's player sees the joining player's name in the join dialog, and its OK lets him in.
TEST_F(HostedGame, TheJoinDialogShowsTheJoiningPlayersNameAndItsAnswerLetsHimIn)
{
    ScriptedPeer ada;
    ASSERT_TRUE(connect(ada));
    Shared::ClientInfo claimed;
    claimed.name = Core::WideString(u"Ada");
    ada.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion, claimed), ada.hostGuid());
    Client::UiProxySet& proxies = *harness.client().getUiProxies();
    Client::UiDialogList& dialogs = proxies.dialogList();
    // Looks the dialog up anew at each call, since entries come and go between frames and the
    // pointer is good just as long as its entry is listed. Null means that no such dialog is there
    // yet, which is what the wait below polls on.
    const auto joinDialog = [&]() -> Client::UiDialogEntry* {
        for (const auto& entry : dialogs.entries()) {
            if (entry->kind == Client::UiProxyNet::kJoinRequestDialog) {
                return entry.get();
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(until([&] { return joinDialog() != nullptr; }, {&ada}));
    EXPECT_EQ(joinDialog()->className, "NetworkClientJoinRequest");
    EXPECT_EQ(dialogs.dialogFacts("NetworkClientJoinRequest").peerName, u"Ada");

    // The harness runs without a GUI player here, so the entry may have no movie to answer
    // through. The answer then goes straight to the network proxy; either way the peer has to be
    // let in and the proxy has to end with no request left.
    if (NGFxGUI::GuiMovieBase* movie = joinDialog()->dialog.get()) {
        dialogs.answerDialog(movie, true);
    } else {
        proxies.net().answerJoinRequest(true);
    }
    ASSERT_TRUE(until([&] { return ada.first(NetAccess::kJoinStream) != nullptr; }, {&ada}));
    EXPECT_NE(ada.first(NetAccess::kJoinAccepted), nullptr);
    EXPECT_EQ(proxies.net().joinRequestCount(), 0u);
    EXPECT_EQ(joinedPeers(), std::vector<std::uint64_t>{ada.ownGuid()});
}

TEST_F(HostedGame, AJoinersNameIsCutOnArrivalAndItsOwnAnnouncementChangesNothing)
{
    ScriptedPeer ada;
    ASSERT_TRUE(connect(ada));
    Shared::ClientInfo info;
    // The name is far longer than an entry may hold. The cut is checked twice, in the request put
    // before the player and in the record the server keeps after the join, because both are read
    // from different places.
    info.name = Core::WideString(std::u16string(4000, u'a'));
    ada.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion, info), ada.hostGuid());
    ASSERT_TRUE(until([&] { return !requests.empty(); }, {&ada}));
    const std::u16string cut(Shared::ClientInfo::kMaxNameChars, u'a');
    EXPECT_EQ(std::u16string(requests[0].name.view()), cut) << "the player is asked about the name as cut";
    harness.game->acceptJoin(true, requests[0]);
    ASSERT_TRUE(until([&] { return ada.first(NetAccess::kJoinStream) != nullptr; }, {&ada}));
    // Copies the peer's record on the server thread. If the peer is not listed, the result is a
    // default entry, so a comparison with the expected name fails rather than following a null
    // pointer.
    const auto entry = [&] {
        Shared::ClientInfo held;
        onServer->run([&] {
            if (const Server::ClientRecord* client = harness.server().clients().find(ada.ownGuid())) {
                held = client->info;
            }
        });
        return held;
    };
    const Shared::ClientInfo joined = entry();
    EXPECT_EQ(std::u16string(joined.name.view()), cut);

    // Ada announces herself under another, long name; an avatar change she sends after it
    // shows when the server has read both.
    Shared::ClientInfo claimed;
    claimed.peerId = ada.ownGuid();
    claimed.name = Core::WideString(std::u16string(4000, u'b'));
    ada.send(NetAccess::kClientRequests, requestStream(new Server::ServerActionGameGuid({.info = claimed})),
             ada.hostGuid());
    ada.send(NetAccess::kClientRequests,
             requestStream(new Server::ServerActionPlayerChangeAvatar({.seat = 1, .avatar = 9})), ada.hostGuid());
    ASSERT_TRUE(until([&] { return entry().avatar == 9; }, {&ada}));
    // The cut name consists of the letter a and the announced one of the letter b, so a name taken
    // over from the announcement would show even if it had been cut to the same length.
    EXPECT_EQ(std::u16string(entry().name.view()), cut);
    // The announcement carries the GUID of a client already listed; the count of 2 shows that it
    // has not been entered a second time.
    EXPECT_EQ(clientCount(), 2u);
}

TEST_F(HostedGame, JoinRequestsOfAnotherVersionDamagedOrIntoAFullGameAreRefusedWith137)
{
    // A case gives the body to send and how many clients the server holds beforehand. The cases
    // run against one host in this order, and the clients added for the last one stay, so a case
    // needing an emptier server could not follow it.
    struct Case {
        const char* what;
        std::function<Bytes()> body;
        std::size_t clientsBefore;
    };
    Shared::ClientInfo info;
    info.name = Core::WideString(u"Ada");
    // The damaged bodies are made from this one. In it the version takes offsets 0 to 3, the zero
    // byte 4 and the peer id 5 to 12; the byte set at offset 14 therefore lies just behind the
    // peer id, where it spoils the name's length.
    const Bytes valid = joinRequest(NetAccess::kNetworkVersion, info);
    const std::vector<Case> cases = {
        {"another version", [&] { return joinRequest(NetAccess::kNetworkVersion - 1, info); }, 1},
        {"an entry cut short", [&] { return Bytes(valid.begin(), valid.end() - 3); }, 1},
        {"an entry with bytes after it", [&] { Bytes longer = valid; longer.push_back(0); return longer; }, 1},
        {"a name longer than the entry", [&] { Bytes damaged = valid; damaged[14] = 0x7F; return damaged; }, 1},
        {"a fifth player", [&] { return valid; }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onServer->run([&] {
            Server::ClientList& clients = harness.server().clients();
            // Fills the server up to the number the case wants, under made-up GUIDs from 1000 on.
            // The first four cases want 1, which the host already gives, so nothing is added; the
            // last wants 4 and adds 1000, 1001 and 1002.
            for (std::uint64_t guid = 1000; clients.count() < c.clientsBefore; ++guid) {
                Shared::ClientInfo other;
                other.peerId = guid;
                clients.add(other);
            }
        });
        ScriptedPeer peer;
        ASSERT_TRUE(connect(peer));
        peer.send(NetAccess::kJoinRequest, c.body(), peer.hostGuid());
        ASSERT_TRUE(until([&] { return peer.first(NetAccess::kJoinRejected) != nullptr; }, {&peer}));
        const Network::Message& refusal = *peer.first(NetAccess::kJoinRejected);
        // A refusal is the identifier and the eight bytes of the refused peer's GUID, 1 + 8 = 9.
        // The size is checked before the number is read from offset 1.
        ASSERT_EQ(refusal.size(), 9);
        EXPECT_EQ(readU64(refusal.data() + 1), peer.ownGuid());
        EXPECT_TRUE(pendingPeers().empty());
        EXPECT_EQ(peer.count(NetAccess::kJoinAccepted), 0u);
        EXPECT_EQ(clientCount(), c.clientsBefore);
    }
    // A request passed on to the player reaches the test during a frame, so one more is run before
    // the list is expected to be empty.
    harness.frame();
    EXPECT_TRUE(requests.empty()) << "the player is asked about none";
}

TEST_F(HostedGame, ASystemThatDoesNotAskToJoinInTimeIsDisconnectedUnlessThePlayerIsDeciding)
{
    const float limit = harness.game->networkConfig().joinRequestSeconds;
    // The times below are built on this value: the clock is moved by 30 seconds and then by one
    // more. If the setting changed, the test would no longer stand exactly at the limit, so it
    // stops here instead.
    ASSERT_EQ(limit, 30.0f);
    Shared::ClientInfo info;
    info.name = Core::WideString(u"Ada");
    ScriptedPeer idle;
    ScriptedPeer refused;
    ScriptedPeer asking;
    for (ScriptedPeer* peer : {&idle, &refused, &asking}) {
        ASSERT_TRUE(connect(*peer));
    }
    refused.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion - 1, info), refused.hostGuid());
    asking.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion, info), asking.hostGuid());
    ASSERT_TRUE(until([&] { return refused.first(NetAccess::kJoinRejected) != nullptr && !requests.empty(); },
                      {&refused, &asking}));

    // Just within the limit nobody goes.
    harness.serverTicks += static_cast<std::uint64_t>(limit) * GameHarness::kFrequency;
    // The clock stood at 0 while the peers connected and now reads 30 seconds, the limit itself,
    // which still counts as in time. An answer from the server to each peer shows that its thread
    // has run with the new clock before the connections are checked.
    for (ScriptedPeer* peer : {&idle, &refused, &asking}) {
        ASSERT_TRUE(handled(*peer));
    }
    for (ScriptedPeer* peer : {&idle, &refused, &asking}) {
        EXPECT_TRUE(peer->connected());
    }
    // Past it the idle system and the refused one go; the one whose request awaits the player's
    // answer stays, and once it has joined it stays for good.
    harness.serverTicks += GameHarness::kFrequency;
    // The clock is now at 31 seconds. The refused peer did send a request, but a refusal does not
    // make it pending, so it goes together with the one that sent none. The information queries of
    // the step before have not bought the idle peer more time either.
    EXPECT_TRUE(until([&] { return !idle.connected() && !refused.connected(); }, {&idle, &refused, &asking}));
    ASSERT_TRUE(handled(asking));
    EXPECT_EQ(pendingPeers(), std::vector<std::uint64_t>{asking.ownGuid()});
    harness.game->acceptJoin(true, requests[0]);
    ASSERT_TRUE(until([&] { return asking.first(NetAccess::kJoinStream) != nullptr; }, {&asking}));
    // With 100 seconds more the clock reads 131, far beyond the limit. The query answered next
    // shows that the server has run at that time, so the open connection is not just one it had
    // yet to look at.
    harness.serverTicks += 100 * GameHarness::kFrequency;
    ASSERT_TRUE(handled(asking));
    EXPECT_TRUE(asking.connected());
    EXPECT_EQ(joinedPeers(), std::vector<std::uint64_t>{asking.ownGuid()});
    EXPECT_EQ(clientCount(), 2u);
}

TEST_F(HostedGame, OneAddressTakesNoMoreThanEightOfTheHostsPlaces)
{
    // Peers can be neither copied nor moved, because their system keeps a pointer to the port
    // member, so the vector holds them by pointer. They connect from the loopback address and
    // therefore count against the same limit.
    std::vector<std::unique_ptr<ScriptedPeer>> peers;
    for (std::uint16_t i = 0; i < NetAccess::kHostConnectionsPerAddress; ++i) {
        peers.push_back(std::make_unique<ScriptedPeer>());
        ASSERT_TRUE(connect(*peers.back())) << i;
    }
    ScriptedPeer ninth;
    // Connects directly instead of through the fixture's helper, which would wait for a connection
    // that is not to come. Starting the attempt succeeds; the refusal shows later, when the state
    // reads not connected.
    ASSERT_TRUE(ninth.started && ninth.connect(port));
    EXPECT_TRUE(until([&] { return ninth.system->getConnectionState(false) == Network::System::kNotConnected; },
                      {&ninth}))
        << "refused although 24 places are free";
    for (const auto& peer : peers) {
        EXPECT_TRUE(peer->connected());
    }
}

TEST_F(HostedGame, ThePlayersAcceptIntoAGameFilledMeanwhileIsARefusal)
{
    onServer->run([&] {
        // The host and the added clients leave exactly one place free. Both peers can thus be put
        // before the player, since the room is there when they ask, and the shortage arises with
        // the second acceptance.
        for (std::uint64_t guid = 1000; harness.server().clients().count() < NetAccess::kMaxClients - 1; ++guid) {
            Shared::ClientInfo other;
            other.peerId = guid;
            harness.server().clients().add(other);
        }
    });
    Shared::ClientInfo info;
    info.name = Core::WideString(u"Ada");
    ScriptedPeer ada;
    ScriptedPeer bo;
    ASSERT_TRUE(connect(ada));
    ASSERT_TRUE(connect(bo));
    ada.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion, info), ada.hostGuid());
    bo.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion, info), bo.hostGuid());
    ASSERT_TRUE(until([&] { return requests.size() == 2; }, {&ada, &bo})) << "both asked while a place was free";
    // Both are accepted without a frame between them, so the second answer is given before the
    // first join shows on the client. Whether there is room must be decided again when the
    // acceptance is carried out.
    for (Shared::ClientInfo& request : requests) {
        harness.game->acceptJoin(true, request);
    }
    // Which of the two gets the place depends on whose request was read first, and the connections
    // give no fixed order between them. The waits therefore ask for one stream and one refusal
    // from either peer, and the final counts settle the rest.
    ASSERT_TRUE(until([&] { return ada.first(NetAccess::kJoinStream) != nullptr || bo.first(NetAccess::kJoinStream) != nullptr; },
                      {&ada, &bo}));
    ASSERT_TRUE(until([&] { return ada.first(NetAccess::kJoinRejected) != nullptr || bo.first(NetAccess::kJoinRejected) != nullptr; },
                      {&ada, &bo}));
    EXPECT_EQ(clientCount(), NetAccess::kMaxClients);
    EXPECT_EQ(joinedPeers().size(), 1u);
    EXPECT_TRUE(pendingPeers().empty());
}

TEST_F(HostedGame, AJoinedPeerFloodingTheHostIsDisconnectedAndItsClientLeavesTheServer)
{
    using Queue = Server::ReceiveActionQueue;
    // Writes the given number of chat requests back to back into one stream, with one translation
    // and one writer. A single message can so carry more requests than the server's queue for a
    // peer takes.
    const auto chats = [](std::size_t count) {
        Core::WideString hello;
        hello.assignChars(u"hi", 3);
        Shared::Translation ids;
        Bytes bytes;
        Shared::ActionWriter out(bytes);
        for (std::size_t i = 0; i < count; ++i) {
            Shared::writeRequest(Shared::GameChatRequest{.slot = 1, .text = hello}, ids, out);
        }
        return bytes;
    };
    struct Case {
        const char* what;
        std::function<void(ScriptedPeer&)> flood;
    };
    const Case cases[] = {
        {"more requests than a peer may queue",
         [&](ScriptedPeer& peer) {
             // One request more than the limit, so the test stands right at the edge: a limit
             // raised by one would let this stream pass and the peer would stay connected.
             peer.send(NetAccess::kClientRequests, chats(Queue::kPeerWaitingLimit + 1), peer.hostGuid());
         }},
        {"a stream longer than a peer may send",
         [&](ScriptedPeer& peer) {
             peer.send(NetAccess::kClientRequests, Bytes(Queue::kPeerStreamBytes + 1, 9), peer.hostGuid());
         }},
        {"a split message past the host's split limit",
         [&](ScriptedPeer& peer) {
             // Sent through the system directly, because the peer's own send does not set a chunk
             // size. The 200000 bytes in chunks of 16384 need 13 pieces, as 12 of them hold just
             // 196608.
             const auto message = NetAccess::makeMessage(NetAccess::kClientRequests, Bytes(200000, 9), peer.hostGuid());
             message->setChunkSize(16384);
             peer.system->sendMessage(message.get(), false);
         }},
    };
    Shared::ClientInfo info;
    info.name = Core::WideString(u"Ada");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPeer peer;
        ASSERT_TRUE(connect(peer));
        // Requests of earlier cases are still in the list, so the wait is for one more than before
        // and the newest is accepted.
        const std::size_t asked = requests.size();
        peer.send(NetAccess::kJoinRequest, joinRequest(NetAccess::kNetworkVersion, info), peer.hostGuid());
        ASSERT_TRUE(until([&] { return requests.size() > asked; }, {&peer}));
        harness.game->acceptJoin(true, requests.back());
        ASSERT_TRUE(until([&] { return peer.first(NetAccess::kJoinStream) != nullptr; }, {&peer}));
        ASSERT_EQ(clientCount(), 2u);

        c.flood(peer);
        EXPECT_TRUE(until([&] { return !peer.connected(); }, {&peer}));
        // Besides checking the case, this puts the host back to where the loop started: its own
        // client and no joined peer. The next case relies on that when it expects exactly 2
        // clients after its join.
        EXPECT_TRUE(until([&] { return clientCount() == 1 && joinedPeers().empty(); }, {&peer}));
    }
}

TEST_F(HostedGame, AnInformationQueryIsAnsweredWithTheVersionAndTheGamesSummary)
{
    ScriptedPeer asking;
    ASSERT_TRUE(connect(asking));
    asking.send(NetAccess::kInfoRequest, {9, 0, 0, 0}, asking.hostGuid());
    ASSERT_TRUE(until([&] { return asking.first(NetAccess::kInfoReply) != nullptr; }, {&asking}));
    const Network::Message& reply = *asking.first(NetAccess::kInfoReply);
    ASSERT_GE(reply.size(), 16);
    const Bytes head(reply.data(), reply.data() + 14);
    // The query's id, 9 here, comes back at offsets 10 to 13, so the asker can match reply and
    // query. Before it stand the identifier, the version 8 as four bytes with the lowest first,
    // the action type and four fixed bytes.
    EXPECT_EQ(head, (Bytes{NetAccess::kInfoReply, 8, 0, 0, 0, kNetServerInfo, 0xBE, 0xBA, 0x05, 0xB1, 9, 0, 0, 0}));
}

// A peer's chat: a line longer than a player types reaches the others cut, and a peer that
// floods the chat has its lines held back and is disconnected, the honest peer left playing.
TEST_F(HostedGame, APeersChatIsCutToALineAndAFloodingPeerIsDisconnected)
{
    const TestSupport::RecordedReports reports;
    ScriptedPeer honest;
    ScriptedPeer flooder;
    // The order of admission fixes the slots: the host has 0, the honest peer gets 1 and the
    // flooder 2. The search for relayed lines below counts on slot 2.
    ASSERT_TRUE(admit(honest, u"Ada"));
    ASSERT_TRUE(admit(flooder, u"Bo"));
    ASSERT_EQ(clientCount(), 3u);
    const auto chatStream = [](const std::vector<Core::WideString>& lines) {
        Shared::Translation ids;
        Bytes bytes;
        Shared::ActionWriter out(bytes);
        for (const Core::WideString& line : lines) {
            // The requests claim slot 0, the host's, while the relayed action is looked for under
            // slot 2. A line is therefore found just when the host has put the sender's own slot
            // in place of the claimed one.
            Shared::writeRequest(Shared::GameChatRequest{.slot = 0, .text = line}, ids, out);
        }
        return bytes;
    };
    // Whether the peer received the host's action for the line of slot 2.
    const auto heard = [](const ScriptedPeer& peer, const Core::WideString& line) {
        // Builds the action the host would send for the line, serializes it and looks for these
        // bytes anywhere in a received batch. A batch may hold several actions, so comparing whole
        // payloads would miss a line that shares its batch with others.
        Shared::Sv2ClActionQueue queue;
        queue.append(new Shared::DbActionNetChat(2, line));
        Shared::Translation ids;
        Bytes action;
        queue.serialize(ids, action);
        return std::any_of(peer.received.begin(), peer.received.end(), [&](const auto& message) {
            const Bytes bytes(message->data(), message->data() + message->size());
            return message->identifier() == NetAccess::kServerActions &&
                   std::search(bytes.begin(), bytes.end(), action.begin(), action.end()) != bytes.end();
        });
    };

    const std::u16string longLine(30000, u'w');
    flooder.send(NetAccess::kClientRequests, chatStream({Core::WideString(longLine)}), flooder.hostGuid());
    const Core::WideString cut(std::u16string_view(longLine).substr(0, Shared::GameChatRequest::kMaxChars));
    ASSERT_TRUE(until([&] { return heard(honest, cut); }, {&honest, &flooder}));

    // A hundred lines at once, the server's clock standing still: the rest of the burst is
    // relayed, and the peer that keeps going past it is disconnected.
    std::vector<Core::WideString> flood;
    for (int i = 0; i < 100; ++i) {
        flood.push_back(Core::WideString(u"flood " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                         std::u16string(1, static_cast<char16_t>(u'a' + i / 26))));
    }
    flooder.send(NetAccess::kClientRequests, chatStream(flood), flooder.hostGuid());
    EXPECT_TRUE(until([&] { return !flooder.connected(); }, {&honest, &flooder}));
    EXPECT_TRUE(until([&] { return clientCount() == 2 && joinedPeers() == std::vector<std::uint64_t>{honest.ownGuid()}; },
                      {&honest, &flooder}));
    EXPECT_TRUE(TestSupport::RecordedReports::said("keeps chatting past"));
    // The host's reply comes after whatever it sent this peer earlier on the same connection, so
    // the relayed lines have arrived once it is there. Counting sooner could miss some that were
    // still under way.
    ASSERT_TRUE(handled(honest));
    EXPECT_TRUE(honest.connected());
    const std::size_t burst = Server::ChatLimit::Rate{}.burst;
    std::size_t relayed = 0;
    for (const Core::WideString& line : flood) {
        relayed += heard(honest, line) ? 1 : 0;
    }
    // The server's clock does not move in this test, so no new allowance builds up with time. A
    // burst of n lines has one taken by the long line, which leaves n - 1 of the hundred to be
    // relayed.
    EXPECT_EQ(relayed, burst - 1) << "the long line took one of the burst";
}

// A hosted game with a world of the data set's rules.
class HostedWorld : public HostedGame {
protected:
    HostedWorld() : HostedGame(&AppTest::dataSetRules) {}

    void SetUp() override
    {
        HostedGame::SetUp();
        // A fatal failure in the base's SetUp returns from that function alone, and control comes
        // back here. Going on would use an empty onServer or a server that is not running.
        if (HasFatalFailure()) {
            return;
        }
        // The server thread is already running, so the creator is set on it. It has to be in place
        // before the start request below is pushed, since that request makes the server create the
        // world.
        onServer->run([&] {
            harness.server().simulation().setWorldCreator(
                [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
                    return TestSupport::RuleWorld::build(server.rules(), step, {});
                });
        });
        harness.client().getSendQueue()->push(new Client::ActionStartGame(Shared::NewGameSettings{}));
        ASSERT_TRUE(harness.framesUntil([&] { return harness.client().getSimulation()->worldReady(); }, "the world"));
    }
};

// Whatever changes the game as a whole is the host's: a joined peer's request for it changes
// nothing, the host's own does.
TEST_F(HostedWorld, AJoinedPeerChangesNothingOfTheWholeGame)
{
    ScriptedPeer ada;
    ASSERT_TRUE(admit(ada, u"Ada"));
    Server::ServerData& server = harness.server();
    // Each case has the same change twice, written as the peer's raw request and as the host's own
    // action, and a way to read the value concerned. The two versions must ask for the same
    // change, or the host's half would prove nothing about the peer's.
    struct Case {
        const char* what;
        std::function<void(Shared::Translation&, Shared::ActionWriter&)> write;
        std::function<Shared::Cl2SvAction*()> own;
        std::function<std::int64_t()> read; // on the server thread
    };
    const Case cases[] = {
        {"the pirates' activity",
         [](Shared::Translation& ids, Shared::ActionWriter& out) {
             Shared::writeRequest(Shared::GameActivityRequest{.activity = 2}, ids, out);
         },
         [] { return new Client::ActionGameActivity(2); },
         [&] { return std::int64_t{server.simulation().world()->activityLevel()}; }},
        {"a faster speed",
         [](Shared::Translation& ids, Shared::ActionWriter& out) {
             // The peer writes slot 0, the host's, into its request. A server that went by the
             // slot in the request would take it for the host's own wish.
             Shared::writeRequest(Shared::GameSpeedRequest{.slot = 0, .command = 0}, ids, out);
         },
         [] { return new Client::ActionGameSpeed(0, Client::ActionGameSpeed::kRaise); },
         [&] { return std::int64_t{server.simulation().timer().speedIndex()}; }},
        {"the pause on trade",
         [](Shared::Translation& ids, Shared::ActionWriter& out) {
             Shared::writeRequest(Shared::GamePauseOnTradeRequest{.slot = 0, .option = true}, ids, out);
         },
         [] { return new Client::ActionGamePauseOnTrade(0, true); },
         [&] { return std::int64_t{server.simulation().pauseOnTrade() ? 1 : 0}; }},
    };
    const auto value = [&](const Case& c) {
        std::int64_t read = 0;
        onServer->run([&] { read = c.read(); });
        return read;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t before = value(c);
        Bytes stream;
        {
            Shared::Translation ids;
            Shared::ActionWriter out(stream);
            c.write(ids, out);
        }
        ada.send(NetAccess::kClientRequests, stream, ada.hostGuid());
        ASSERT_TRUE(handled(ada));
        // A pass of the server has run the peer's request by the time it answers the query.
        harness.sleep.waitForPass();
        EXPECT_EQ(value(c), before) << "the peer's request";
        // The peer's request is ignored without putting it out: both clients are still there, and
        // the next case uses the same peer again.
        EXPECT_EQ(clientCount(), 2u);

        harness.client().getSendQueue()->push(c.own());
        // The counterpart to the check above: since the same change does take effect for the host,
        // the unchanged value before was a refusal and not a request that could change nothing.
        EXPECT_TRUE(until([&] { return value(c) != before; }, {&ada})) << "the host's own";
    }
}

// A joined peer's merchant places decorations on a town's map only inside the map and of a type
// the rules know.
TEST_F(HostedWorld, APeersDecorationLiesOnItsTownsMapAndIsOfAKnownType)
{
    ScriptedPeer ada;
    ASSERT_TRUE(admit(ada, u"Ada"));
    Server::ServerData& server = harness.server();
    Bytes create;
    {
        Shared::Translation ids;
        Shared::ActionWriter out(create);
        Shared::writeRequest(Shared::PlayerCreateRequest{.seat = 1, .profile = {}}, ids, out);
    }
    // A free game: the world's chapter would found no house.
    onServer->run([&] { server.simulation().world()->setCampaignStage(0); });
    ada.send(NetAccess::kClientRequests, create, ada.hostGuid());
    // Whether the client in slot 1 has been given a trader. A missing record counts as not yet, so
    // the wait can begin before the server has carried out the request.
    const auto seated = [&] {
        bool linked = false;
        onServer->run([&] {
            const Server::ClientRecord* client = server.clients().at(1);
            linked = client != nullptr && client->trader;
        });
        return linked;
    };
    ASSERT_TRUE(until(seated, {&ada})) << "Ada's merchant house";

    std::uint32_t types = 0;
    onServer->run([&] {
        const auto& starts = server.rules().buildings.variantStart;
        // The distance from the first decoration variant to the end of the table is the number of
        // decoration types. Valid types thus run from 0 to types - 1, and types itself is the
        // first one the rules do not know.
        types = starts[Shared::BuildingData::kTypes] - starts[Shared::BuildingData::kDecoration];
    });
    // Guards the last case: with an unsigned count of 0, types - 1 would wrap round to the largest
    // number instead of naming a type.
    ASSERT_GT(types, 0u);
    const auto decorations = [&] {
        std::size_t count = 0;
        onServer->run([&] { count = TestSupport::RuleWorld::town(*server.simulation().world(), 0).map.decorations().size(); });
        return count;
    };
    struct Case {
        const char* what;
        std::array<float, 4> at;
        std::uint32_t type;
        bool placed;
    };
    const Case cases[] = {
        {"far off the map", {3e38f, 0.0f, -3e38f, 1.0f}, 0, false},
        {"just past its east edge", {768.5f, 0.0f, -300.0f, 1.0f}, 0, false},
        {"a type the rules do not know", {300.0f, 0.0f, -300.0f, 1.0f}, types, false},
        {"on the map, of the last type", {300.0f, 0.0f, -300.0f, 1.0f}, types - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = decorations();
        Bytes stream;
        onServer->run([&] {
            // The request points at a town, so it has to be written with the server's translation,
            // which knows the town's id. Both belong to the server thread, hence the job around
            // it.
            Shared::PlayerTownCreateDecoRequest request{
                .town = &TestSupport::RuleWorld::town(*server.simulation().world(), 0),
                .type = static_cast<std::uint8_t>(c.type)};
            // Ones on the diagonal of the first three rows leave the decoration unturned and at
            // its own size. The fourth row takes the case's position with its closing 1, so the
            // cases differ in place and type alone.
            for (std::size_t i = 0; i < 3; ++i) {
                request.transform[i][i] = 1.0f;
            }
            request.transform[3] = c.at;
            Shared::ActionWriter out(stream);
            Shared::writeRequest(request, server.translation(), out);
        });
        ada.send(NetAccess::kClientRequests, stream, ada.hostGuid());
        ASSERT_TRUE(handled(ada));
        if (c.placed) {
            EXPECT_TRUE(until([&] { return decorations() == before + 1; }, {&ada}));
        } else {
            // That nothing is placed cannot be waited for, so the server is given a further pass
            // to carry the request out before the number is compared. In the valid case the wait
            // is for the number itself.
            harness.sleep.waitForPass();
            EXPECT_EQ(decorations(), before);
        }
    }
}

// A second game on the same core that joins: its own window, clock and sleep; its frames run
// on the test's thread between the host's.
class Joiner {
public:
    // The second game borrows the host's core, rule tables and maps, so the harness must outlive
    // it. Its clock and sleep are its own: holding or moving one game's server thread leaves the
    // other's alone.
    explicit Joiner(GameHarness& host)
        : m_host(host),
          game(std::make_unique<Game>(*host.client().getCore(), *host.ruleTables, *host.maps.navMap, *host.maps.names))
    {
        game->setClock([this] { return Game::ClockReading{ticks.load(), GameHarness::kFrequency}; });
        game->setSleep([this](std::uint32_t milliseconds) { sleep.sleep(milliseconds); });
    }
    ~Joiner()
    {
        // The order matters: a held server thread is let go first, since it could not end while
        // waiting in its sleep; the job goes while the queue it listens on still exists; then the
        // game is shut down.
        sleep.release();
        onServer.reset();
        game->shutdown();
    }
    Joiner(const Joiner&) = delete;
    Joiner& operator=(const Joiner&) = delete;

    ::testing::AssertionResult start()
    {
        return TestSupport::eventually(
            [&] {
                const bool done = game->init(m_host.time, m_host.device.get(), nullptr, &window, login);
                TestSupport::StartedCore::frame();
                return done;
            },
            "the joiner's start");
    }
    // Opens the joining network toward the host's LAN port; the information queries and the
    // lobby as the config says.
    void join(NetAccess::Config config)
    {
        // Both games run on one machine, so the joiner's own ports are left to the system. The LAN
        // host port comes from the caller, who knows where the host listens. The configuration is
        // taken by value, so the caller's copy is not changed.
        config.clientPort = 0;
        config.infoPort = 0;
        config.lanSearchAddress = "127.0.0.1";
        game->setNetworkConfig(config);
        game->joinServer();
        onServer.emplace(GameProbe::serverQueue(*game));
    }
    // One frame; the server thread's clock moves a millisecond.
    void frame()
    {
        // A thousandth of 1000000 ticks is 1000 ticks. The core's own frame is not run here: the
        // host's frame does it for both games, and the fixture calls that one first.
        ticks += GameHarness::kFrequency / 1000;
        game->update(m_host.time);
    }
    Client::Client::Data& client() { return *game->getClient(); }
    // The listed servers, read on the joiner's server thread.
    std::vector<NetAccess::ServerEntry> servers()
    {
        std::vector<NetAccess::ServerEntry> listed;
        onServer->run([&] { listed = GameProbe::net(*game).servers; });
        return listed;
    }

    std::atomic<std::uint64_t> ticks{0};
    AppTest::ServerSleep sleep;
    window::RecordingWindow window;
    Client::LoginData login{"Ada", "secret"};

private:
    GameHarness& m_host;

public:
    // Declared after the clock, the sleep and the window, so it is destroyed before them: the
    // clock and sleep functions given to the game reach into this object. The job below it goes
    // earlier still.
    std::unique_ptr<Game> game;
    std::optional<ServerJob> onServer;
};

// An information reply marks its server answered at the server thread's clock, even in that
// clock's first instant, when the time 0 would otherwise read as "being queried".
TEST(NetAccessInfo, AReplyMarksItsServerAnsweredAtAnyTimeOfTheClock)
{
    for (const float now : {0.0f, 2.5f}) {
        SCOPED_TRACE(now);
        // No game and no thread here: the network side is set up by hand as if it had asked server
        // 5 and were waiting. Server 6 has a time of its own, so a reply entered at the wrong
        // place would show.
        NetAccess net;
        net.infoConnection = Core::makeRef<Network::System>();
        net.servers.push_back({.id = 5, .peer = {}, .replyTime = 0.0f});
        net.servers.push_back({.id = 6, .peer = {}, .replyTime = -1.0f});
        net.queriedServerId = 5;
        net.infoState = NetAccess::kInfoWait;
        net.now = now;
        std::size_t posted = 0;
        net.toClient = [&](std::vector<std::uint8_t>) { ++posted; };

        net.clientServerInfoReply(0, 5, true);
        EXPECT_GT(net.servers[0].replyTime, 0.0f);
        // The two bounds give a narrow range. At 2.5 seconds the mark may be at most 2.5; at 0 it
        // may be at most the smallest normal float, which is above 0 but too small to count as
        // time passed.
        EXPECT_LE(net.servers[0].replyTime, std::max(now, std::numeric_limits<float>::min()));
        EXPECT_EQ(net.servers[1].replyTime, -1.0f) << "another server keeps its time";
        EXPECT_EQ(net.infoState, NetAccess::kInfoIdle);
        EXPECT_EQ(posted, 1u) << "the answered server is described to the client";
    }
}

// A hosted game with a world, and a second game that finds it, asks it for its summary and
// joins it.
class JoinedGame : public ::testing::Test {
protected:
    // Both games are brought to their main menus by shared frames, as neither may stand while the
    // other is waited for. Requests to join are listened for on the host's client alone.
    void SetUp() override
    {
        ASSERT_TRUE(harness.coreStarted());
        ASSERT_TRUE(harness.start());
        ASSERT_TRUE(joiner.start());
        StateMgr& states = *harness.client().getStateMgr();
        ASSERT_TRUE(frames([&] { return states.currentState() == StateMgr::kMainMenu &&
                                        joiner.client().getStateMgr()->currentState() == StateMgr::kMainMenu; },
                           "the main menus"));
        m_requests = harness.client().getMessageQueue()->connect(Shared::MessageJoinRequest::kId, this,
                                                                  &JoinedGame::onJoinRequest);
    }

    // Hosts a LAN game and starts its world.
    void host()
    {
        Game& game = *harness.game;
        // Set from the test's thread, before the server is started. HostedWorld does the same in a
        // job, because its server is already running by then.
        harness.server().simulation().setWorldCreator(
            [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
                return TestSupport::RuleWorld::build(server.rules(), step, {});
            });
        NetAccess::Config config;
        config.lanHostPort = 0;
        game.setNetworkConfig(config);
        Shared::ClientInfo own;
        own.name = Core::WideString(u"Hanna");
        game.startServer(ServerAccess::kServerLanHost, own);
        ASSERT_EQ(game.getState(), ServerAccess::kStateHosting);
        onHost.emplace(GameProbe::serverQueue(game));
        onHost->run([&] { port = GameProbe::net(game).gameConnection->getOwnAddress().port; });
        ASSERT_TRUE(frames([&] { return harness.client().getStateMgr()->observation().localPlayerSlot() == 0; },
                           "the host's slot"));
        harness.client().getSendQueue()->push(new Client::ActionStartGame(Shared::NewGameSettings{}));
        ASSERT_TRUE(frames([&] { return harness.client().getSimulation()->worldReady(); }, "the host's world"));
    }

    void onJoinRequest(const Core::Message& message)
    {
        requests.push_back(static_cast<const Shared::MessageJoinRequest&>(message).info());
    }

    // Frames of both games until the condition holds.
    template <class Condition>
    // Two games with their server threads and worlds step here: under a sanitizer on a busy
    // machine that takes longer than the usual bound.
    ::testing::AssertionResult frames(Condition condition, std::string_view what)
    {
        return TestSupport::eventually(
            [&] {
                harness.frame();
                joiner.frame();
                return condition();
            },
            what, std::chrono::minutes(3));
    }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules};
    // Built from the harness and declared after it, so it is taken down first, while the core, the
    // rule tables and the maps it shares are still there.
    Joiner joiner{harness};
    std::uint16_t port = 0;
    std::vector<Shared::ClientInfo> requests;
    std::optional<ServerJob> onHost;

private:
    Core::MessageQueue::ConnectionRef m_requests;
};

TEST_F(JoinedGame, TheJoinerFindsTheHostJoinsTakesItsWorldOverAndPlaysAlong)
{
    host();
    NetAccess::Config config;
    config.lanHostPort = port;
    joiner.join(config);
    ASSERT_EQ(joiner.game->getState(), ServerAccess::kStateJoined);
    ASSERT_TRUE(frames([&] { return joiner.game->canSearch(); }, "a joiner that may search"));
    joiner.game->startLanSearch();

    // The host is found on the loopback address and asked for its summary.
    std::vector<NetAccess::ServerEntry> listed;
    // The list is read anew in each round. A reply time above 0 is what tells an answered server
    // from one merely found, so the test goes on when the host has described itself, not at the
    // first sight of it.
    ASSERT_TRUE(frames([&] {
        listed = joiner.servers();
        return listed.size() == 1 && listed[0].replyTime > 0.0f;
    }, "the host's summary"));
    EXPECT_STREQ(listed[0].peer.address, "127.0.0.1");
    EXPECT_EQ(listed[0].peer.port, port);

    Shared::ClientInfo ada;
    ada.name = Core::WideString(u"Ada");
    joiner.game->requestJoin(listed[0].id, ada);
    ASSERT_TRUE(frames([&] { return !requests.empty(); }, "the host's player is asked"));
    EXPECT_EQ(requests[0].name, Core::WideString(u"Ada"));
    EXPECT_EQ(requests[0].peerId, joiner.game->getOwnGuid());
    harness.game->acceptJoin(true, requests[0]);

    // The world arrives whole through the splitter; the host's batches follow.
    ASSERT_TRUE(frames([&] { return joiner.client().getSimulation()->worldReady(); }, "the joiner's world"));
    std::uint8_t percent = 0;
    EXPECT_FALSE(joiner.game->getLoadProgress(percent)) << "the world has arrived";
    EXPECT_EQ(joiner.client().getStateMgr()->observation().localPlayerSlot(), 1);

    // The host's speed change reaches the joiner as a live batch.
    std::int32_t before = -1;
    onHost->run([&] { before = harness.server().simulation().timer().speedIndex(); });
    harness.client().getSendQueue()->push(new Client::ActionGameSpeed(0, Client::ActionGameSpeed::kRaise));
    std::int32_t hostSpeed = -1;
    ASSERT_TRUE(frames([&] {
        onHost->run([&] { hostSpeed = harness.server().simulation().timer().speedIndex(); });
        const Shared::StepTimer* timer = joiner.client().getSimulation()->timer();
        // The first part keeps the wait from ending at once: before the request is carried out
        // both sides have the old speed and would agree. The speed must have changed on the host
        // and then be the same on the joiner.
        return hostSpeed != before && timer != nullptr && timer->speedIndex() == hostSpeed;
    }, "the speed on the joiner"));

    // The joiner's requests reach the host's server as its own.
    joiner.client().getSendQueue()->push(new Client::ActionGamePause(1, Client::ActionGamePause::kMenuOpen, 1));
    ASSERT_TRUE(frames([&] {
        std::uint32_t bits = 0;
        // The host's record for slot 1 is read, not the joiner's own state, so the bit can have
        // come there just by way of the network. A missing record leaves the bits at 0 and the
        // wait goes on.
        onHost->run([&] {
            if (const Server::ClientRecord* client = harness.server().clients().at(1)) {
                bits = client->pauseBits;
            }
        });
        return (bits & Client::ActionGamePause::kMenuOpen) != 0;
    }, "the joiner's pause on the host"));

    // Once nothing is under way between them, the joiner's world is the host's.
    std::optional<::testing::AssertionResult> same;
    for (int attempt = 0; attempt < 200 && !same; ++attempt) {
        harness.frame();
        joiner.frame();
        // The comparison runs inside a job of the host's server thread while the test's thread
        // waits, so neither the host's world nor the joiner's client world moves meanwhile. It is
        // made when the three queues are empty; otherwise the round ends without a result and new
        // frames follow.
        onHost->run([&] {
            if (!GameProbe::clientQueue(*joiner.game).isEmpty() || !harness.server().sendQueue().empty() ||
                !joiner.client().getReceiveQueue()->empty()) {
                return;
            }
            same = TestSupport::ServerThreadHarness::compareWorldWith(
                harness.server(), joiner.client().getSimulation()->world(), *joiner.client().getTranslation());
        });
    }
    // An empty result means that the queues were not all empty in any of the 200 rounds. That is
    // told apart from a world that was compared and found different, which the next line reports.
    ASSERT_TRUE(same.has_value()) << "the exchange never settled";
    EXPECT_TRUE(*same);
}

TEST_F(JoinedGame, AJoinerTakesTheSeatNobodyPlaysAndLeavesTheHostsTraderAlone)
{
    host();
    // The host plays the world's player. A second player founds a house and leaves: his trader
    // is the one free seat.
    const auto humanTraders = [&] {
        std::vector<Database::Trader*> humans;
        for (const auto& trader : harness.server().simulation().world()->traders()) {
            if (trader && trader->kind == Database::Trader::kHumanPlayer) {
                humans.push_back(trader.get());
            }
        }
        return humans;
    };
    Database::Trader* hosts = nullptr;
    ASSERT_TRUE(frames([&] {
        onHost->run([&] {
            const Server::ClientRecord* client = harness.server().clients().at(0);
            hosts = client != nullptr ? client->trader.get() : nullptr;
        });
        return hosts != nullptr;
    }, "the host's trader"));
    Shared::ClientInfo bo;
    bo.peerId = 77;
    bo.name = Core::WideString(u"Bo");
    onHost->run([&] {
        // A free game: the world's chapter would found no house.
        harness.server().simulation().world()->setCampaignStage(0);
        // The second player needs no game of its own: his announcement, the founding of his house
        // and his leaving are put into one stream and handed straight to the server's queue. The
        // order is essential, since the house needs a client in slot 1 and must stand before he
        // goes.
        Shared::Cl2SvActionQueue requests;
        requests.append(new Server::ServerActionGameGuid({.info = bo}));
        requests.append(new Server::ServerActionPlayerCreate({.seat = 1}));
        requests.append(new Server::ServerActionGameLeave({.guid = bo.peerId}));
        Bytes stream;
        requests.serialize(harness.server().translation(), stream);
        harness.server().receiveQueue().receiveFromHost(stream, harness.server().translation());
    });
    std::uint32_t freeSeat = 0;
    ASSERT_TRUE(frames([&] {
        onHost->run([&] {
            const std::vector<Database::Trader*> humans = humanTraders();
            // Two human traders show that the house was founded, and a single client shows that
            // its founder has left again. One of these alone could hold in the middle of the three
            // requests. The seat is then the trader who is not the host's.
            if (humans.size() == 2 && harness.server().clients().count() == 1) {
                freeSeat = (humans[0] == hosts ? humans[1] : humans[0])->id();
            }
        });
        return freeSeat != 0;
    }, "a free seat"));

    NetAccess::Config config;
    config.lanHostPort = port;
    joiner.join(config);
    ASSERT_TRUE(frames([&] { return joiner.game->canSearch(); }, "a joiner that may search"));
    joiner.game->startLanSearch();
    std::vector<NetAccess::ServerEntry> listed;
    ASSERT_TRUE(frames([&] {
        listed = joiner.servers();
        return listed.size() == 1 && listed[0].replyTime > 0.0f;
    }, "the host's summary"));
    Shared::ClientInfo ada;
    ada.name = Core::WideString(u"Ada");
    joiner.game->requestJoin(listed[0].id, ada);
    ASSERT_TRUE(frames([&] { return !requests.empty(); }, "the host's player is asked"));
    harness.game->acceptJoin(true, requests[0]);

    // Ada's slot plays the free seat; the host keeps his.
    const Client::Observation& seen = joiner.client().getStateMgr()->observation();
    ASSERT_TRUE(frames([&] { return seen.localPlayer() != nullptr; }, "the joiner's trader"));
    EXPECT_EQ(seen.localPlayerSlot(), 1);
    EXPECT_EQ(seen.localPlayer()->id(), freeSeat);
    std::uint32_t playedBySlot1 = 0;
    const Database::Trader* playedBySlot0 = nullptr;
    // The link is checked on the server as well as on the joiner: slot 1 must play the free trader
    // and slot 0 still its own. A slot without client or trader gives 0 or null, which matches
    // neither expectation.
    onHost->run([&] {
        Server::ClientList& clients = harness.server().clients();
        playedBySlot0 = clients.at(0) != nullptr ? clients.at(0)->trader.get() : nullptr;
        playedBySlot1 = clients.at(1) != nullptr && clients.at(1)->trader ? clients.at(1)->trader->id() : 0;
    });
    EXPECT_EQ(playedBySlot1, freeSeat);
    EXPECT_EQ(playedBySlot0, hosts);
}

// The game joins a host of the test's own, which answers as the test says.
class ScriptedHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.coreStarted());
        ASSERT_TRUE(harness.start());
        StateMgr& states = *harness.client().getStateMgr();
        ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
        ASSERT_TRUE(hostPeer.started);
        net::LobbyServer::Settings lobbySettings;
        lobbySettings.port = 0;
        lobbySettings.bindAddress = "127.0.0.1";
        ASSERT_TRUE(lobby.start(lobbySettings));
        Game& game = *harness.game;
        // Connected before the game joins, so that batches posted from the first moment on are
        // caught. The listener sits on the game's client queue and keeps each payload, which lets
        // tests see what would be shown to the player.
        m_batches = GameProbe::clientQueue(game).connect(Shared::ActionMessage::kServerActionsId, this,
                                                         &ScriptedHost::onBatch);
        NetAccess::Config config;
        config.lanHostPort = hostPeer.port;
        config.clientPort = 0;
        config.infoPort = 0;
        config.lanSearchAddress = "127.0.0.1";
        config.lobbyHost = "127.0.0.1";
        // The service was started on port 0, so its real port is known just after the start. The
        // host's port is likewise the one its system was given.
        config.lobbyPort = lobby.port();
        game.setNetworkConfig(config);
        game.joinServer();
        ASSERT_EQ(game.getState(), ServerAccess::kStateJoined);
        onServer.emplace(GameProbe::serverQueue(game));
    }
    void TearDown() override { lobby.shutdown(); }

    void onBatch(const Core::Message& message)
    {
        batches.push_back(static_cast<const Shared::ActionMessage&>(message).payload());
    }
    // Frames of the game (its clock moving a millisecond each) and passes of the host and the
    // lobby until the condition holds.
    bool until(const std::function<bool()>& condition)
    {
        return TestSupport::pollUntil(condition, [&] {
            harness.serverTicks += GameHarness::kFrequency / 1000;
            harness.frame();
            hostPeer.update();
            lobby.update();
        });
    }
    std::vector<NetAccess::ServerEntry> servers()
    {
        std::vector<NetAccess::ServerEntry> listed;
        onServer->run([&] { listed = GameProbe::net(*harness.game).servers; });
        return listed;
    }
    std::int32_t infoState()
    {
        std::int32_t state = 0;
        onServer->run([&] { state = GameProbe::net(*harness.game).infoState; });
        return state;
    }
    // The batches the game's network side posted whose first action is of the type.
    std::size_t batchesOf(std::uint8_t type) const
    {
        // An empty batch has no first byte, so that is tested before the type is looked at. A
        // batch counts once, by its first action, whatever other actions follow in it.
        return static_cast<std::size_t>(std::count_if(batches.begin(), batches.end(), [&](const Bytes& batch) {
            return !batch.empty() && batch[0] == type;
        }));
    }
    // The host's information reply to the query.
    Bytes infoReply(std::uint32_t version, std::uint32_t id)
    {
        Bytes reply;
        {
            Shared::ActionWriter out(reply);
            // Follows the layout of a real host's reply: version, action type, then the action
            // with the query's id in it. The typed null stands for a host without world figures.
            // Version and id are parameters so that a test can send a reply that does not fit.
            out.u32(version);
            out.u8(kNetServerInfo);
            Shared::DbActionNetServerInfo info(id, static_cast<const Shared::ServerWorldFigures*>(nullptr),
                                               Core::WideString(u"Hansa"), 1, 7, true, 0);
            Shared::Translation ids;
            info.write(ids, out);
        }
        return reply;
    }
    // Lists the host through a LAN search and answers its first query with the reply.
    ::testing::AssertionResult listHost(const std::function<Bytes(std::uint32_t id)>& reply)
    {
        // Runs one search up to the end of its first query. It waits for exactly one query in the
        // host's history, so it serves once in a test. Success means that the query has ended,
        // whether the reply was taken or not; the caller checks what came of it.
        if (!until([&] { return harness.game->canSearch(); })) {
            return ::testing::AssertionFailure() << "no search";
        }
        harness.game->startLanSearch();
        if (!until([&] { return hostPeer.count(NetAccess::kInfoRequest) == 1; })) {
            return ::testing::AssertionFailure() << "no query";
        }
        const Network::Message& query = *hostPeer.first(NetAccess::kInfoRequest);
        // The id stands at offsets 1 to 4 behind the identifier, lowest byte first, so the byte at
        // 1 is the id as long as that is below 256. A query shorter than five bytes gives 0.
        const std::uint32_t id = query.size() >= 5 ? query.data()[1] : 0;
        hostPeer.send(NetAccess::kInfoReply, reply(id), query.source().guid);
        if (!until([&] { return infoState() == NetAccess::kInfoIdle; })) {
            return ::testing::AssertionFailure() << "the query never ended";
        }
        return ::testing::AssertionSuccess();
    }

    TestSupport::ClientServices services;
    GameHarness harness;
    ScriptedPeer hostPeer{true};
    net::LobbyServer lobby;
    std::vector<Bytes> batches;
    std::optional<ServerJob> onServer;

private:
    Core::MessageQueue::ConnectionRef m_batches;
};

TEST_F(ScriptedHost, AnInvalidInformationReplyShowsNothingAndTheEntryIsQueriedAgainOnlyWhenAsked)
{
    ASSERT_TRUE(listHost([&](std::uint32_t id) { return infoReply(NetAccess::kNetworkVersion - 1, id); }));
    std::vector<NetAccess::ServerEntry> listed = servers();
    ASSERT_EQ(listed.size(), 1u) << "the entry keeps its place";
    EXPECT_EQ(listed[0].replyTime, 0.0f);
    EXPECT_EQ(batchesOf(kNetServer) + batchesOf(kNetServerInfo), 0u) << "nothing is shown";
    // Many passes later it has not been asked again.
    for (int pass = 0; pass < 3; ++pass) {
        harness.sleep.waitForPass();
    }
    ASSERT_TRUE(until([&] { return infoState() == NetAccess::kInfoIdle; }));
    EXPECT_EQ(hostPeer.count(NetAccess::kInfoRequest), 1u);

    // Asked for, it is queried again; a valid reply is shown.
    harness.game->requestServerInfo(listed[0].id);
    ASSERT_TRUE(until([&] { return hostPeer.count(NetAccess::kInfoRequest) == 2; }));
    // The wait stopped as soon as the second query was there, so it is the last message received;
    // first would give the old one. The reply goes to the sender named in it.
    const Network::Message& query = *hostPeer.received.back();
    hostPeer.send(NetAccess::kInfoReply, infoReply(NetAccess::kNetworkVersion, listed[0].id), query.source().guid);
    ASSERT_TRUE(until([&] { return batchesOf(kNetServerInfo) == 1 && batchesOf(kNetServer) == 1; }));
    listed = servers();
    EXPECT_GT(listed[0].replyTime, 0.0f);
    // The wait above has seen such a batch, so the search finds one and its result may be
    // followed. The batch's last byte tells whether the host can be joined without the
    // punch-through service.
    const Bytes& described = *std::find_if(batches.begin(), batches.end(), [](const Bytes& b) { return b[0] == kNetServer; });
    const std::uint8_t direct = described.back();
    EXPECT_EQ(direct, 1) << "the host's port is the LAN port";
}

TEST_F(ScriptedHost, AListedLanHostIsJoinedDirectlyAndTheWorldsTransferReportsItsProgress)
{
    TestSupport::RecordedReports reports;
    ASSERT_TRUE(listHost([&](std::uint32_t id) { return infoReply(NetAccess::kNetworkVersion, id); }));
    const std::vector<NetAccess::ServerEntry> listed = servers();
    ASSERT_EQ(listed.size(), 1u);
    Shared::ClientInfo ada;
    ada.name = Core::WideString(u"Ada");
    harness.game->requestJoin(listed[0].id, ada);
    ASSERT_TRUE(until([&] { return hostPeer.first(NetAccess::kJoinRequest) != nullptr; }));
    const Network::Message& request = *hostPeer.first(NetAccess::kJoinRequest);
    const std::string direct = "Trying to connect to 127.0.0.1:" + std::to_string(hostPeer.port);
    EXPECT_EQ(reports.count(direct), 2) << "the query's connection and the game's";
    // The identifier, four bytes of version, one zero byte and the eight bytes of the GUID make
    // 14, which covers both reads below.
    ASSERT_GE(request.size(), 14);
    EXPECT_EQ(request.data()[1], NetAccess::kNetworkVersion);
    EXPECT_EQ(readU64(request.data() + 6), harness.game->getOwnGuid()) << "the entry names the joiner";
    std::uint8_t percent = 99;
    EXPECT_FALSE(harness.game->getLoadProgress(percent));

    const std::uint64_t joiner = request.source().guid;
    hostPeer.send(NetAccess::kJoinAccepted, {}, joiner);
    // The progress is reported from the acceptance on, before a byte of the world has come. The
    // variable started at 99, so the 0 checked next was really written by the call.
    ASSERT_TRUE(until([&] { return harness.game->getLoadProgress(percent); }));
    EXPECT_EQ(percent, 0) << "no progress yet";
    // The splitter's progress of chunk 3 of 12.
    onServer->run([&] {
        auto progress = Core::makeRef<Network::Message>(NetAccess::kSplitProgress, 4);
        // Two numbers of two bytes, lowest first: chunk 3 and 12 chunks in all, so 3 * 100 / 12
        // gives the 25 percent expected below.
        const std::uint8_t indices[] = {3, 0, 12, 0};
        progress->append(indices, 4, false);
        // The sender and the channel are set to those of the game's connection to its host, so the
        // event looks like one the network system delivered. The handler is called on the server
        // thread, where it runs otherwise too.
        progress->source().guid = NetAccess::hostGuidOf(*GameProbe::net(*harness.game).gameConnection);
        Network::DataMessage event(progress.get());
        event.setChannel(GameProbe::net(*harness.game).gameConnection->channel());
        GameProbe::clientData(*harness.game, event);
    });
    ASSERT_TRUE(harness.game->getLoadProgress(percent));
    EXPECT_EQ(percent, 25);

    // The world's stream: the joiner's entry in slot 1.
    Bytes stream = {1, 0, 1, 0};
    {
        Shared::ActionWriter out(stream);
        out.u8(kNetClient);
        Shared::ClientInfo entry;
        entry.peerId = joiner;
        Shared::DbActionNetClient(entry, 1, 2).write(*std::make_unique<Shared::Translation>(), out);
    }
    hostPeer.send(NetAccess::kJoinStream, stream, joiner);
    ASSERT_TRUE(until([&] { return !harness.game->getLoadProgress(percent); }));
    ASSERT_TRUE(until([&] { return batchesOf(kNetClient) == 1; }));

    // The host goes: the player hears he was put out.
    hostPeer.system->shutdown(300);
    ASSERT_TRUE(until([&] { return batchesOf(kNetKick) == 1; }));
    const Bytes& kick = *std::find_if(batches.begin(), batches.end(), [](const Bytes& b) { return b[0] == kNetKick; });
    // The kick is one byte of type, eight bytes of GUID and one closing byte, 1 + 8 + 1 = 10. The
    // GUID must be the player's own; for the closing byte the test takes 1 or 2.
    ASSERT_EQ(kick.size(), 10u);
    EXPECT_EQ(readU64(kick.data() + 1), harness.game->getOwnGuid());
    EXPECT_TRUE(kick[9] == 1 || kick[9] == 2);
}

TEST_F(ScriptedHost, AJoinedGamesVoiceChatConnectsToTheHostsVoicePortAndOpensAChannel)
{
    // The host's voice chat, on a port of its own, admitting anyone.
    // Every sound service started here runs on a null device with a ring-buffer voice system.
    TestSupport::NullSoundDevice nullDevices({}, true);
    const auto hostSound = Core::makeRef<Sound::SoundSystem>();
    ASSERT_EQ(hostSound->init(Core::Core::instance(), {}, 2, false), Sound::SoundSystem::kOk);
    const auto hostVoice = Core::makeRef<Integration::Voice_Win32>();
    std::uint16_t hostVoicePort = 0;
    Integration::Voice::Settings settings;
    settings.sound = hostSound.get();
    settings.port = &hostVoicePort;
    settings.punchthroughHost = "127.0.0.1";
    settings.punchthroughPort = 1;
    // The host's side of the voice chat takes in whoever connects, so whether the connection comes
    // about depends on the joiner alone, which is what the test is about.
    hostVoice->setPeerCheck([](std::uint64_t, const net::SystemAddress&) { return true; });
    ASSERT_TRUE(hostVoice->init(settings));

    Game& game = *harness.game;
    Integration::Voice_Win32* voice = harness.client().getVoice();
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->isInitialized()) << "the client's sound service has no sound system";
    EXPECT_EQ(game.connectVoicePeer(), 0);
    std::uint64_t guid = 1;
    EXPECT_FALSE(game.getVoiceGuid(guid));

    // The joiner's voice chat looks for the host's at the port it was given.
    onServer->run([&] { GameProbe::net(game).config.voicePort = hostVoicePort; });
    // The joiner's sound is switched on: its service starts.
    Client::Sound* sound = harness.client().getSound();
    const auto soundOn = Core::makeRef<Client::SoundDataMgr>();
    soundOn->read("[Init]\nActivateSound = true\n", 0);
    sound->setSoundData(soundOn);
    ASSERT_TRUE(sound->init(&harness.client()));
    ASSERT_NE(sound->getSoundSystem(), nullptr);
    GameProbe::initVoiceChat(game);
    ASSERT_TRUE(voice->isInitialized());
    // Both voice systems are updated in each round, ahead of the condition. The game's own frames
    // do this for neither side here, so without it the two would not get to exchange anything.
    const auto bothVoices = [&](const std::function<bool()>& condition) {
        return until([&] {
            hostVoice->update();
            voice->update();
            return condition();
        });
    };

    ASSERT_TRUE(listHost([&](std::uint32_t id) { return infoReply(NetAccess::kNetworkVersion, id); }));
    Shared::ClientInfo ada;
    harness.game->requestJoin(servers()[0].id, ada);
    ASSERT_TRUE(until([&] { return hostPeer.first(NetAccess::kJoinRequest) != nullptr; }));
    EXPECT_EQ(game.connectVoicePeer(), Network::System::kNotConnected) << "not joined yet";
    hostPeer.send(NetAccess::kJoinAccepted, {}, hostPeer.first(NetAccess::kJoinRequest)->source().guid);
    // The join state is atomic and can be read from the test's thread without a job. The wait is
    // needed because the voice connection is refused until the game counts as joined.
    ASSERT_TRUE(until([&] { return GameProbe::net(game).joinState.load() == NetAccess::kJoinedGame; }));

    // The call is the condition itself: it is repeated in each round and gives the state of the
    // voice connection, so the first calls start the connection and a later one finds it made.
    ASSERT_TRUE(bothVoices([&] { return game.connectVoicePeer() == Network::System::kConnected; }));
    ASSERT_TRUE(bothVoices([&] { return voice->hasActiveChannel() && hostVoice->hasActiveChannel(); }))
        << "the host is a player of the game: its voice is admitted";
    // The variable serves both ways: it goes in holding the GUID of the host's game and comes out
    // holding that of the host's voice system, which is a different one.
    ASSERT_TRUE(game.getVoiceGuid(guid = hostPeer.system->getOwnGuid()));
    EXPECT_EQ(guid, hostVoice->getSystem()->getOwnGuid()) << "the host's voice peer";

    game.disconnectVoicePeer();
    ASSERT_TRUE(bothVoices([&] { return !voice->hasActiveChannel(); }));
    hostVoice->shutdown();
}

TEST_F(ScriptedHost, ALobbyListedHostOnAnotherPortIsJoinedThroughPunchThrough)
{
    ASSERT_TRUE(until([&] { return harness.game->canSearch(); }));
    // Puts the game into the state of waiting for a lobby search, so that the result posted below
    // is taken as its answer although no search was sent to the service.
    onServer->run([&] { GameProbe::net(*harness.game).joinState = NetAccess::kLobbySearchWaiting; });
    Integration::FoundMatch found;
    found.host.guid = 0x77;
    std::strcpy(found.host.address, "127.0.0.1");
    // One above the configured LAN port, so the entry does not pass for a LAN host that can be
    // joined directly. The reports at the end name this port to show that it was not tried.
    found.host.port = static_cast<std::uint16_t>(hostPeer.port + 1);
    found.participants = {"Hansa"};
    found.data = {7, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<Integration::FoundMatch> entries{found};
    const auto results = Core::RefPtr<Client::MessageMatchmaking>::adopt(new Client::MessageMatchmaking(0, entries));
    GameProbe::clientQueue(*harness.game).post(*results);
    ASSERT_TRUE(until([&] { return batchesOf(kNetServer) == 1; }));
    const Bytes& described = *std::find_if(batches.begin(), batches.end(), [](const Bytes& b) { return b[0] == kNetServer; });
    EXPECT_EQ(described.back() == 0 ? 0 : std::count(described.begin(), described.end(), kNetServerInfo), 1)
        << "the entry and its summary, not reachable directly";
    // The entry is usable at once: it has a reply time without any query and the GUID from the
    // lobby's result, which is what punch-through needs to name the host.
    std::vector<NetAccess::ServerEntry> listed = servers();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].replyTime, 1.0f) << "a lobby result needs no query";
    EXPECT_EQ(listed[0].peer.guid, 0x77u);
    ASSERT_TRUE(until([&] { return harness.game->canSearch(); }));

    TestSupport::RecordedReports reports;
    Shared::ClientInfo ada;
    harness.game->requestJoin(listed[0].id, ada);
    const std::string toLobby = "Trying to connect to 127.0.0.1:" + std::to_string(lobby.port());
    const std::string toHost = "Trying to connect to 127.0.0.1:" + std::to_string(found.host.port);
    ASSERT_TRUE(until([&] { return reports.said(toLobby); })) << "the punch-through service is asked";
    // Checked when the service has been contacted: the address from the result is known by then,
    // but the game has not tried to reach it on its own.
    EXPECT_FALSE(reports.said(toHost)) << "the host is not connected directly";
}

} // namespace

namespace {

using net::lobby2::Record;

// The game with the lobby service on 127.0.0.1, its player "Hanna" having an account there.
class LobbyGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.coreStarted());
        ASSERT_TRUE(harness.start());
        StateMgr& states = *harness.client().getStateMgr();
        ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
        net::LobbyServer::Settings settings;
        settings.port = 0;
        settings.bindAddress = "127.0.0.1";
        ASSERT_TRUE(lobby.start(settings));
        // The account is made through the service's own interface, without the network, so that
        // signing in later finds it. The sender 99 is a made-up system and has nothing to do with
        // the game.
        ASSERT_EQ(ask(99, net::lobby2::kClientRegisterAccount, {"Hanna", "secret"}), net::lobby2::L2RC_SUCCESS);
        // The client needs the real port and the public key, and both are there once the service
        // has started. The network configuration below gets the same port for the game's own
        // connection to the service.
        lobbyClient().setLobbyAddress(Network::LobbyAddress{"127.0.0.1", lobby.port(), lobby.publicKey()});
        config.lanHostPort = 0;
        config.internetHostPort = 0;
        config.clientPort = 0;
        config.infoPort = 0;
        config.lanSearchAddress = "127.0.0.1";
        config.lobbyHost = "127.0.0.1";
        config.lobbyPort = lobby.port();
        harness.game->setNetworkConfig(config);
        m_results = harness.client().getMessageQueue()->connect(Client::MessageMatchmaking::kId, this,
                                                                 &LobbyGame::onResult);
    }
    void TearDown() override { lobby.shutdown(); }

    void onResult(const Core::Message& message)
    {
        codes.push_back(static_cast<const Client::MessageMatchmaking&>(message).code());
    }
    // A request to the service from a system of the test's own, named by the GUID.
    std::uint32_t ask(std::uint64_t sender, std::uint8_t id, std::vector<std::string> texts,
                      std::vector<std::uint32_t> values = {}, std::vector<std::uint8_t> data = {})
    {
        // Hands a request to the service's lobby within this thread and gives back the result code
        // at once, so no frames are needed. The flag tells whether the request carries data and is
        // therefore set from the data before that is moved away.
        Record request;
        request.messageId = id;
        request.texts = std::move(texts);
        request.flag = !data.empty();
        request.values = std::move(values);
        request.data = std::move(data);
        return lobby.lobby().answer(sender, request).resultCode;
    }
    // Frames of the game and passes of the service until the condition holds.
    bool until(const std::function<bool()>& condition)
    {
        // The server's clock is left standing, unlike in ScriptedHost. The service runs on the
        // test's thread too, so a wait that did not update it would get no answer from it.
        return TestSupport::pollUntil(condition, [&] {
            harness.frame();
            lobby.update();
        });
    }
    bool signIn()
    {
        harness.client().getUserAccount()->signInWithPassword("secret");
        return until([&] { return lobbyClient().isSignedIn(); });
    }
    Client::MainApp& lobbyClient() { return *harness.client().getMainApp(); }

    TestSupport::ClientServices services;
    GameHarness harness;
    net::LobbyServer lobby;
    NetAccess::Config config;
    std::vector<std::uint32_t> codes;

private:
    Core::MessageQueue::ConnectionRef m_results;
};

TEST_F(LobbyGame, AnInternetGameRegistersItsMatchUnderItsOwnGuidOnceItReachesTheServiceAndDeregistersIt)
{
    Game& game = *harness.game;
    Shared::ClientInfo own;
    own.name = Core::WideString(u"Hanna");
    game.startServer(ServerAccess::kServerInternetHost, own);
    ASSERT_EQ(game.getState(), ServerAccess::kStateHosting);
    ASSERT_TRUE(signIn());

    // Before the game connection has reached the service the registration fails at once; the
    // network proxy asks again on its next update until the game has reached the service.
    game.registerLobbyGame();
    ASSERT_TRUE(until([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<std::uint32_t>{Client::MessageMatchmaking::kRegisterFailed});
    // The failed registration has left nothing waiting in the client, so the success that follows
    // must come from a new attempt and not from this one being delivered late.
    EXPECT_EQ(lobbyClient().queuedRequests(), 0u);

    // The list is known to hold at least the first failure, so its last element may be read. How
    // many failures come before the success depends on timing, which is why the next check allows
    // for a run of them.
    ASSERT_TRUE(until([&] { return codes.back() == Client::MessageMatchmaking::kRegistered; }));
    EXPECT_TRUE(std::all_of(codes.begin(), codes.end() - 1,
                            [](std::uint32_t code) { return code == Client::MessageMatchmaking::kRegisterFailed; }));
    EXPECT_TRUE(game.isLobbyReady());
    ASSERT_EQ(lobby.lobby().matches().size(), 1u);
    EXPECT_EQ(lobby.lobby().matches()[0].hostGuid, game.getOwnGuid()) << "joiners punch through to the game itself";
    EXPECT_NE(game.getOwnGuid(), 0u);

    // Emptied so that the wait below ends at the answer to the deregistration and the comparison
    // sees that code alone.
    codes.clear();
    game.deregisterLobbyGame();
    ASSERT_TRUE(until([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<std::uint32_t>{Client::MessageMatchmaking::kDeregistered});
    EXPECT_TRUE(lobby.lobby().matches().empty());

    // A LAN game registers nothing.
    game.stopServer();
    // The server thread ends in its own time after the stop. A new server is started once the
    // state is idle, so the two do not overlap in one game.
    ASSERT_TRUE(until([&] { return game.getState() == ServerAccess::kStateIdle; }));
    game.startServer(ServerAccess::kServerLanHost, own);
    codes.clear();
    game.registerLobbyGame();
    ASSERT_TRUE(until([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<std::uint32_t>{Client::MessageMatchmaking::kRegisterFailed});
}

TEST_F(LobbyGame, ALobbySearchListsTheMatchesFoundAsServersToJoin)
{
    // Another player's match, hosted by the system that registers it.
    constexpr std::uint64_t kOtherHost = 0x1122334455667788ull;
    ASSERT_EQ(ask(99, net::lobby2::kClientRegisterAccount, {"Bert", "pw"}), net::lobby2::L2RC_SUCCESS);
    // The other player signs in under the GUID of his host system, and the match below is
    // submitted by the same sender. The service can so connect the match with his session.
    ASSERT_EQ(ask(kOtherHost, net::lobby2::kClientLogin, {"Velmora4", "vakh", "Bert", "pw"}),
              net::lobby2::L2RC_SUCCESS);
    // The host's GUID is passed as two 32-bit values, the lower half first: 0x55667788, then
    // 0x11223344. The found entry must show the two put together again.
    ASSERT_EQ(ask(kOtherHost, net::lobby2::kRankingSubmitMatch, {"all", "Velmora4", "all", "Bert"},
                  {static_cast<std::uint32_t>(kOtherHost), static_cast<std::uint32_t>(kOtherHost >> 32), 8, 9, 12},
                  {3, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0}),
              net::lobby2::L2RC_SUCCESS);

    Game& game = *harness.game;
    game.joinServer();
    ASSERT_EQ(game.getState(), ServerAccess::kStateJoined);
    // Made after the state has been checked, because its run waits for the server thread without a
    // limit. As a local it is gone at the end of the test, before the fixture takes the game down.
    AppTest::ServerJob onServer(GameProbe::serverQueue(game));
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(until([&] { return game.canSearch(); }));
    game.searchLobbyGames(Core::WideString());
    ASSERT_TRUE(until([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<std::uint32_t>{Client::MessageMatchmaking::kSearchDone});
    ASSERT_TRUE(until([&] { return game.canSearch(); })) << "the list is there: searching may start again";
    std::vector<NetAccess::ServerEntry> listed;
    bool lobbySearch = false;
    // The list and the flag are read in one job, so they belong to the same moment of the server
    // thread. The flag shows that the entries came from the lobby and not from a LAN search.
    onServer.run([&] {
        listed = GameProbe::net(game).servers;
        lobbySearch = GameProbe::net(game).lobbySearch;
    });
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].peer.guid, kOtherHost);
    EXPECT_TRUE(lobbySearch);
}

} // namespace
