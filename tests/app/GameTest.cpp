/*
 * Drives a `Game` through the harness's client frames and checks how it passes actions between the
 * client's queues and the server's. Most tests start no server thread: they force a state or call
 * a delivery step through `GameProbe`, then look into the message queues, which nobody else drains
 * meanwhile. Tests that do start the thread hold its sleep, wait for it to end or hand it a job
 * before they touch server data. `harness.start()` has to succeed before `harness.game` is used,
 * and waits for the client are counted in frames through `framesUntil`. The last test runs a whole
 * local game, from the main menu into a world and back.
 */
#include "GameFixture.h"

#include "client/Action/Send/ActionGame.h"
#include "client/Ui/Observation.h"
#include "client/State/StateMgr.h"
#include "core/Messaging/Message.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/SystemActions.h"
#include "shared/DbAction/ActionMessage.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/NewGameSettings.h"
#include "shared/Sync/StepTimer.h"
#include "support/ClientServices.h"
#include "support/DataSetTownMaps.h"
#include "support/Loopback.h"
#include "support/RuleWorld.h"
#include "support/ServerThreadHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using AppTest::GameHarness;
using AppTest::ServerJob;
using AppTest::dataSetRules;
using Client::ServerAccess;
using Client::StateMgr;
using Shared::ActionMessage;
using Bytes = std::vector<std::uint8_t>;

// The action messages a queue holds, taken off it in order.
struct Taken {
    // The tests expect 11 on a batch of client requests and 267 on a batch of server actions.
    std::uint32_t id;
    // Stays empty for a message that is not an `ActionMessage`, so such a message still counts as
    // an entry.
    Bytes payload;
};
// Empties the queue: the loop ends when `pop()` gives a null reference. A second call therefore
// shows just what was posted since the first.
std::vector<Taken> takeAll(Core::MessageQueue& queue)
{
    std::vector<Taken> taken;
    while (const Core::RefPtr<const Core::Message> message = queue.pop()) {
        const auto* actions = dynamic_cast<const ActionMessage*>(message.get());
        taken.push_back({message->id(), actions != nullptr ? actions->payload() : Bytes{}});
    }
    return taken;
}

// Walks the linked actions from the head and leaves them in place, so a test that goes on using
// the queue has to call `clear()` itself.
std::vector<std::uint8_t> typesIn(const Client::ReceiveActionQueue& queue)
{
    std::vector<std::uint8_t> types;
    for (const auto* action = queue.head(); action != nullptr; action = action->next()) {
        types.push_back(action->typeByte());
    }
    return types;
}

// This one byte is a whole action, as the end of the game carries no further data. A batch of
// `{kGameEnd}` is thus the shortest readable one.
constexpr std::uint8_t kGameEnd = static_cast<std::uint8_t>(Shared::Sv2ClActionType::GameEnd);

TEST(GameSleep, APassSleepsByTheStepLengthWhileStepsAreShortAndNotAtAllWhileTheWorldIsRunAhead)
{
    struct Case {
        bool preSimulating;
        float stepSeconds;
        std::uint32_t milliseconds;
    };
    // The short steps fit half the step in milliseconds plus 2, cut to a whole number: 0.02 s
    // gives 10 + 2 = 12, and 0.049 s gives 24.5 + 2, so 26. From 0.05 s on the sleep is a flat 25,
    // which is why 0.049 s sleeps longer than 0.05 s. Running ahead wins over any step length,
    // hence the two rows with 0.
    const Case cases[] = {
        {true, 0.02f, 0},  {true, 1.0f, 0},   {false, 0.0f, 2},   {false, 0.001f, 2},
        {false, 0.02f, 12}, {false, 0.049f, 26}, {false, 0.05f, 25}, {false, 0.1f, 25},
        // Paused: no step is owed at all.
        {false, Shared::StepTimer::kNoStepSeconds, 25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Game::passSleepMs(c.preSimulating, c.stepSeconds), c.milliseconds)
            << "pre-simulating " << c.preSimulating << ", step " << c.stepSeconds << " s";
    }
}

// For tests that need no world: the harness is built without rules. `services` is declared before
// `harness`, so it is constructed first and destroyed last.
class GameTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a core that did not start.
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    TestSupport::ClientServices services;
    GameHarness harness;
};

TEST_F(GameTest, ALocalGameRunsTheServerThreadAnnouncesTheClientAndStopsThroughTheStopRequest)
{
    ASSERT_TRUE(harness.start());
    Game& game = *harness.game;
    EXPECT_EQ(harness.client().getServerAccess(), &game);
    // The main menu forgets the own slot: the game starts from there.
    StateMgr& states = *harness.client().getStateMgr();
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
    EXPECT_EQ(game.getState(), ServerAccess::kStateIdle);
    game.stopServer();
    EXPECT_EQ(game.getState(), ServerAccess::kStateIdle) << "nothing to stop";

    Shared::ClientInfo info;
    // Not 0 on purpose: `startServer` writes to the info it is given, and the check for GUID 0
    // below would prove nothing if the field began at 0.
    info.peerId = 99;
    info.name = Core::WideString(u"Hanna");
    game.startServer(ServerAccess::kServerLocal, info);
    EXPECT_EQ(game.getState(), ServerAccess::kStateLocal);
    EXPECT_EQ(game.getServerType(), ServerAccess::kServerLocal);
    EXPECT_EQ(info.peerId, 0u) << "the own client of a local game has GUID 0";

    // The server makes the announced client slot 0 and tells it so.
    ASSERT_TRUE(harness.framesUntil(
        [&] { return harness.client().getStateMgr()->observation().localPlayerSlot() == 0; }, "the own slot"));
    // Idle passes without requests and without a world tell the client nothing more.
    for (int pass = 0; pass < 3; ++pass) {
        harness.sleep.waitForPass();
    }
    EXPECT_TRUE(GameProbe::clientQueue(game).isEmpty()) << "a pass without actions posts no batch";

    // While running, starting or joining again does nothing.
    Shared::ClientInfo again;
    // Asks for another type than the running one, so that a type still reading `kServerLocal`
    // shows the call was ignored.
    game.startServer(ServerAccess::kServerLanHost, again);
    game.joinServer();
    EXPECT_EQ(game.getServerType(), ServerAccess::kServerLocal);
    EXPECT_TRUE(services.matching("Game::create").empty()) << "no network is opened";

    // Two stop requests: the game waits in the stop state until the server thread's next pass.
    harness.sleep.hold();
    // The thread must be caught in its sleep before the stop is requested. Otherwise it could take
    // the request and go idle before the stop state is read below.
    harness.sleep.waitUntilHeld();
    game.stopServer();
    game.stopServer();
    EXPECT_EQ(game.getState(), ServerAccess::kStateStopLocal);
    // Has to come before the wait for the thread, which could not end while its sleep is held.
    harness.sleep.release();
    game.waitForServerThread();
    EXPECT_EQ(game.getState(), ServerAccess::kStateIdle);
    EXPECT_EQ(game.getServerType(), ServerAccess::kServerNone);
    // Read from the test's own thread, which is fine here because the server thread has already
    // ended.
    EXPECT_EQ(harness.server().clients().count(), 0u) << "the client list is cleared";
    EXPECT_FALSE(harness.sleep.sleeps().empty());
    for (const std::uint32_t milliseconds : harness.sleep.sleeps()) {
        EXPECT_EQ(milliseconds, 2u) << "no speed set yet: the step length is 0";
    }
}

TEST_F(GameTest, HostingAndJoiningWhoseNetworkCannotBeSetUpLeaveTheGameIdle)
{
    ASSERT_TRUE(harness.start());
    Game& game = *harness.game;
    // Every port the connections would try is taken.
    std::vector<os::UdpSocket> held;
    // Port 0 leaves the choice to the system; `portOf` then tells which port it gave.
    std::optional<os::UdpSocket> first = TestSupport::holdPort(0);
    ASSERT_TRUE(first.has_value());
    const std::uint16_t port = TestSupport::portOf(*first);
    held.push_back(std::move(*first));
    for (std::uint16_t next = 1; next <= 10; ++next) {
        // The bound keeps the cast from wrapping: with port 65530 and `next` 6 the sum 65536 would
        // become 0, which asks for any free port instead of the next one. Past the end the socket
        // stays empty and the test is skipped.
        std::optional<os::UdpSocket> socket =
            port + next <= 65535 ? TestSupport::holdPort(static_cast<std::uint16_t>(port + next)) : std::nullopt;
        if (!socket) {
            GTEST_SKIP() << "the ports after " << port << " are not free";
        }
        // Moved into `held` so the port stays taken until the test ends; a socket destroyed here
        // would free it again.
        held.push_back(std::move(*socket));
    }
    NetAccess::Config config;
    config.lanHostPort = port;
    config.internetHostPort = port;
    config.clientPort = port;
    config.infoPort = port;
    game.setNetworkConfig(config);

    Shared::ClientInfo info;
    game.startServer(ServerAccess::kServerLanHost, info);
    EXPECT_EQ(game.getState(), ServerAccess::kStateIdle);
    EXPECT_EQ(game.getServerType(), ServerAccess::kServerLanHost) << "the type is taken before the network";
    // The failed attempt left the game idle, so these two calls are real attempts of their own and
    // not ignored as they would be in a running game.
    game.startServer(ServerAccess::kServerInternetHost, info);
    game.joinServer();
    EXPECT_EQ(game.getState(), ServerAccess::kStateIdle);
    EXPECT_TRUE(GameProbe::serverQueue(game).isEmpty()) << "no client is announced";
    EXPECT_EQ(game.getOwnGuid(), 0u);
    EXPECT_EQ(game.getHostGuid(), 0u);
}

// No server is started, so what a frame posts stays in the server queue until the test takes it.
TEST_F(GameTest, TheFramesRequestsGoToTheServerInOneMessageAndAFrameWithoutRequestsPostsNone)
{
    ASSERT_TRUE(harness.start());
    Game& game = *harness.game;
    harness.frame();
    EXPECT_TRUE(GameProbe::serverQueue(game).isEmpty());

    Client::SendActionQueue& requests = *harness.client().getSendQueue();
    requests.push(new Client::ActionStartGame(Shared::NewGameSettings{}));
    requests.push(new Client::ActionGameSpeed(0, Client::ActionGameSpeed::kRaise));
    // The expected bytes come from a second pair of equal actions, written in the same order
    // through the client's own translation. The comparison thus covers both the content and the
    // order of the requests.
    Bytes expected;
    {
        Shared::Cl2SvActionQueue same;
        same.append(new Client::ActionStartGame(Shared::NewGameSettings{}));
        same.append(new Client::ActionGameSpeed(0, Client::ActionGameSpeed::kRaise));
        same.serialize(*harness.client().getTranslation(), expected);
    }
    harness.frame();
    const std::vector<Taken> posted = takeAll(GameProbe::serverQueue(game));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, 11u);
    EXPECT_EQ(posted[0].payload, expected);
    EXPECT_TRUE(requests.empty());
    // A second frame shows that the requests were taken off the queue and are not sent twice.
    harness.frame();
    EXPECT_TRUE(GameProbe::serverQueue(game).isEmpty());
}

// The state is set by the probe with no server thread behind it, and the batch is handed straight
// to `onServerActions`. The outcome therefore depends on the state alone.
TEST_F(GameTest, ServerBatchesAreReadOnlyWhileAGameRunsAndJoinedOnesAreReadChecked)
{
    ASSERT_TRUE(harness.start());
    Game& game = *harness.game;
    Client::ReceiveActionQueue& received = *harness.client().getReceiveQueue();
    struct Case {
        std::int32_t state;
        bool read;
    };
    const Case cases[] = {
        {ServerAccess::kStateIdle, false},      {ServerAccess::kStateLocal, true},
        {ServerAccess::kStateHosting, true},    {ServerAccess::kStateJoined, true},
        {ServerAccess::kStateStopLocal, false}, {ServerAccess::kStateStopHosted, false},
        {ServerAccess::kStateStopJoined, false},
    };
    for (const Case& c : cases) {
        GameProbe::setState(game, c.state);
        game.onServerActions(ActionMessage(ActionMessage::Kind::ServerActions, {kGameEnd}));
        EXPECT_EQ(typesIn(received), c.read ? std::vector<std::uint8_t>{kGameEnd} : std::vector<std::uint8_t>{})
            << "state " << c.state;
        // Without this the action of one case would still be in the queue when the next case is
        // checked.
        received.clear();
    }
    // No thread belongs to the forced state, so the game is put back to idle before the fixture
    // goes.
    GameProbe::setState(game, ServerAccess::kStateIdle);
}

TEST_F(GameTest, AHostBatchThatCannotBeReadAppliesNothingAndTheClientLeavesTheGame)
{
    ASSERT_TRUE(harness.start());
    Game& game = *harness.game;
    StateMgr& states = *harness.client().getStateMgr();
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
    GameProbe::setState(game, ServerAccess::kStateJoined);
    states.pushState(StateMgr::kInitNetGame);
    // The pushed state becomes the current one in a frame, not at the push.
    harness.frame();
    ASSERT_EQ(states.currentState(), StateMgr::kInitNetGame);

    // A whole action, then a number no server sends.
    game.onServerActions(ActionMessage(ActionMessage::Kind::ServerActions, {kGameEnd, 250}));
    Client::ReceiveActionQueue& received = *harness.client().getReceiveQueue();
    EXPECT_EQ(typesIn(received), std::vector<std::uint8_t>{kGameEnd}) << "only the end of the game is told";
    // Both states are still waiting here, since no frame has run after the batch: first leaving
    // the game, then the main menu.
    EXPECT_EQ(states.stateQueue(), (std::vector<std::uint32_t>{StateMgr::kLeaveGame, StateMgr::kMainMenu}));
    received.clear();
    GameProbe::setState(game, ServerAccess::kStateIdle);
}

// The test stands in for the server thread: it fills the client list and the replies, then calls
// the delivery itself. Each reply pairs an action with the slot it is meant for, and `add` returns
// the slot it gave, 0 for the host and 1 for the peer.
TEST_F(GameTest, AddressedActionsGoOneMessageEachToTheOwnClientOrToThePeerInTheirSlot)
{
    ASSERT_TRUE(harness.start());
    Game& game = *harness.game;
    Server::ServerData& server = harness.server();
    Shared::ClientInfo host;
    Shared::ClientInfo peer;
    peer.peerId = 77;
    ASSERT_EQ(server.clients().add(host), 0u);
    ASSERT_EQ(server.clients().add(peer), 1u);
    server.replies().push_back({Core::RefPtr<Shared::Sv2ClAction>::adopt(new Server::ServerActionSystemTime(5)), 0});
    server.replies().push_back({Core::RefPtr<Shared::Sv2ClAction>::adopt(new Server::ServerActionSystemTime(6)), 1});
    // A second action for slot 0, placed after the peer's, shows that the own client's actions
    // keep their order and are not joined into one message.
    server.replies().push_back({Core::RefPtr<Shared::Sv2ClAction>::adopt(new Server::ServerActionGameEnd(server)), 0});

    game.deliverAddressedActions();
    EXPECT_TRUE(server.replies().empty());
    const std::vector<Taken> posted = takeAll(GameProbe::clientQueue(game));
    ASSERT_EQ(posted.size(), 2u) << "the peer's action goes over the network";
    const std::uint8_t time = static_cast<std::uint8_t>(Shared::Sv2ClActionType::SystemTime);
    EXPECT_EQ(posted[0].id, 267u);
    // The type byte, then the time 5 in four bytes, lowest first.
    EXPECT_EQ(posted[0].payload, (Bytes{time, 5, 0, 0, 0}));
    EXPECT_EQ(posted[1].payload, Bytes{kGameEnd});
    server.clients().clear();
}

// `pingRound` takes the current time and the time of the last round, and returns the time to
// remember as the last round. From 5.0, a call at 6.0 returns 5.0 and sends nothing, while a call
// at 7.5 is 2.5 seconds on and returns 7.5. With the host alone the round still counts as done,
// though nothing is sent.
TEST_F(GameTest, AHostsPingRoundTellsEveryOtherClientsPingEveryTwoSeconds)
{
    ASSERT_TRUE(harness.start());
    Game& game = *harness.game;
    Server::ServerData& server = harness.server();
    Shared::ClientInfo host;
    server.clients().add(host);

    EXPECT_EQ(GameProbe::pingRound(game, 5.0f, 0.0f), 5.0f);
    Bytes stream;
    server.sendQueue().flush(stream);
    EXPECT_TRUE(stream.empty()) << "the host's own client alone: nothing";

    Shared::ClientInfo peer;
    peer.peerId = 77;
    // A value other than 0, so that the 0 expected after the round shows it was overwritten.
    peer.ping = 300;
    server.clients().add(peer);
    EXPECT_EQ(GameProbe::pingRound(game, 6.0f, 5.0f), 5.0f) << "not yet two seconds";
    server.sendQueue().flush(stream);
    EXPECT_TRUE(stream.empty());

    EXPECT_EQ(GameProbe::pingRound(game, 7.5f, 5.0f), 7.5f);
    server.sendQueue().flush(stream);
    // Fatal, because the three bytes are indexed next.
    ASSERT_GE(stream.size(), 3u);
    EXPECT_EQ(stream[0], static_cast<std::uint8_t>(Shared::Sv2ClActionType::NetClient));
    EXPECT_EQ(stream[1], 1u) << "the peer's slot";
    EXPECT_EQ(stream[2], 2u) << "of two";
    EXPECT_EQ(server.clients().at(1)->info.ping, 0u) << "no game connection measures a ping";
    server.clients().clear();
}

// Like the fixture above, but the harness gets the data set's rules, from which the server can
// build a world.
class LocalGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    TestSupport::ClientServices services;
    GameHarness harness{&dataSetRules};
};

TEST_F(LocalGame, TheClientTakesTheServersWorldOverEntersTheGameAndGoesBackToTheMainMenuWithTheGameCleared)
{
    // The server's first batch of a game carries its change synchronisation with the world.
    Client::ReceiveActionQueue reader;
    // `create` gives null for a type the client cannot read, and the test is then skipped before
    // anything is started. `adopt` takes over the new action, so it is released when the test
    // ends.
    const auto sync = Core::RefPtr<Client::ReceiveActionQueue::Action>::adopt(
        reader.create(static_cast<std::uint32_t>(Shared::Sv2ClActionType::Sync)));
    if (!sync) {
        GTEST_SKIP() << "the client does not read the change synchronisation yet";
    }
    ASSERT_TRUE(harness.start());
    Game& game = *harness.game;
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
    // Set before the state request below starts the server, whose thread uses it. The creator
    // ignores the new game's settings and builds the world from the server's rules and the given
    // step.
    harness.server().simulation().setWorldCreator(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            return TestSupport::RuleWorld::build(server.rules(), step, {});
        });
    // Runs work on the server's side through its message queue, so the test can look at server
    // data while the game is running.
    ServerJob onServer(GameProbe::serverQueue(game));

    // The state manager's start of a game starts the local server.
    ASSERT_TRUE(states.requestState(StateMgr::kSeaMap));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kInitGame; }, "the game's start"));
    EXPECT_EQ(game.getServerType(), ServerAccess::kServerLocal);
    EXPECT_NE(game.getState(), ServerAccess::kStateIdle);
    ASSERT_TRUE(harness.framesUntil([&] { return states.observation().localPlayerSlot() == 0; }, "the own slot"));

    // Sent once the client has its slot. The answer comes back as the server's first batch, which
    // brings the world.
    client.getSendQueue()->push(new Client::ActionStartGame(Shared::NewGameSettings{}));
    ASSERT_TRUE(harness.framesUntil([&] { return client.getSimulation()->worldReady(); }, "the world"));
    // The world's one human seat is taken: the server links the trader to the client's slot.
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kSeaMap; }, "the game"));
    ASSERT_NE(states.observation().localPlayer(), nullptr);
    EXPECT_TRUE(game.isLocalPlayerKnown());

    // Once nothing is under way between them, the client's world is the server's.
    std::optional<::testing::AssertionResult> same;
    // Tries for at most 100 frames and stops at the first comparison made. `same` stays empty as
    // long as something was still under way.
    for (int attempt = 0; attempt < 100 && !same; ++attempt) {
        harness.frame();
        onServer.run([&] {
            Server::ServerData& server = harness.server();
            // All four places an action can wait are checked: posted to the client, not yet sent
            // by the server, received but not executed, and not yet sent by the client. With one
            // of them filled the two worlds may rightly differ, so this attempt compares nothing.
            if (!GameProbe::clientQueue(game).isEmpty() || !server.sendQueue().empty() ||
                !client.getReceiveQueue()->empty() || !client.getSendQueue()->empty()) {
                return;
            }
            same = TestSupport::ServerThreadHarness::compareWorldWith(server, client.getSimulation()->world(),
                                                                      *client.getTranslation());
        });
    }
    // Tells an exchange that never came to rest from worlds that differ; it also guards the
    // dereference below.
    ASSERT_TRUE(same.has_value()) << "the exchange never settled";
    EXPECT_TRUE(*same);

    // Leaving the game stops the server, which clears its game.
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
    // The main menu can be reached while the server thread is still stopping. Its world and client
    // list are read after it has ended.
    game.waitForServerThread();
    EXPECT_EQ(game.getState(), ServerAccess::kStateIdle);
    EXPECT_EQ(game.getServerType(), ServerAccess::kServerNone);
    EXPECT_EQ(harness.server().simulation().world(), nullptr);
    EXPECT_EQ(harness.server().clients().count(), 0u);
    EXPECT_EQ(client.getSimulation()->world(), nullptr);
    // The client's ids go with its world, so none of them can point to a record of the game just
    // left.
    EXPECT_EQ(client.getTranslation()->size(), 0u);
}

} // namespace
