/*
 * Runs the lobby client and the user account against a real lobby service on the loopback address.
 * Requests wait in the lobby client's queue and move on as frames are run. Results come back as
 * messages on the client's queue and as signals on the GUI's queue, and the fixture records both
 * in lists. A test points the lobby client at an address first, then calls init, then runs frames
 * until a condition holds. The later tests take the sign-in away during a game to see it renewed
 * or given up.
 */
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/LoginData.h"
#include "client/MainApp.h"
#include "client/MessageAccountUpdate.h"
#include "client/MessageMatchmaking.h"
#include "client/UserAccount.h"
#include "core/Messaging/MessageQueue.h"
#include "network/NetMessage.h"
#include "network/System.h"
#include "platform/net/RakPeerInterface.h"
#include "platform/net/lobby/LobbyServer.h"
#include "services/integration/ConsoleUtility_Win32.h"
#include "services/integration/Platform_Win32.h"
#include "support/Loopback.h"
#include "support/RecordedReports.h"
#include "support/ServerAccessDouble.h"
#include "support/StartedCore.h"

#include "ClientDataDouble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Client::MainApp;
using Client::MessageAccountUpdate;
using Client::MessageMatchmaking;
using Client::UserAccount;
using Integration::ConsoleUtility_Win32;

// The lobby client believes itself in a game when the test says so.
class TestMainApp : public MainApp {
public:
    // Decides what a lost sign-in leads to: the tests that expect a renewal set it before they
    // report the loss.
    bool inGame = false;

protected:
    bool isInGame() const override { return inGame; }
};

// A lobby client and account over a client double, the platform of a started core, and the
// lobby service on 127.0.0.1. Time is the frame time the test hands in.
class LobbyClientTest : public ::testing::Test {
protected:
    // Fills in the client double before anything is initialised. The lobby client and the account
    // are left for init, because a test has to choose the lobby address first.
    LobbyClientTest() : core(TestSupport::FolderFiles{})
    {
        platform = Core::makeRef<Integration::Platform_Win32>(core.core(), "product", "publisher");
        client.platform = platform.get();
        client.messageQueue = queue.get();
        client.serverAccess = &game;
        client.userAccount = &account;
        client.mainApp = &lobbyClient;
        game.ownGuid = 0xAABBCCDD11223344ull;
        client.guiSignals = &guiSignals;
        guiSignals.subscribe(*gui);
        // Both signals go to the same handler, so their order relative to each other is kept in
        // one list.
        for (const Client::GuiSignalId signal : {Client::GuiSignalId::Account, Client::GuiSignalId::UserName}) {
            connections.push_back(gui->connect(Client::GuiSignal::messageId(signal), this, &LobbyClientTest::onSignal));
        }
        connections.push_back(queue->connect(MessageAccountUpdate::kId, this, &LobbyClientTest::onAccount));
        connections.push_back(queue->connect(MessageMatchmaking::kId, this, &LobbyClientTest::onMatchmaking));
        net::RakPeerInterface::replaceFactory(nullptr);
    }
    ~LobbyClientTest() override
    {
        // The client side closes before the service it talks to. Both are done in the destructor's
        // body, while the queues, the account and the client double still exist.
        lobbyClient.shutdown();
        lobby.shutdown();
    }

    // Starts the service and points the lobby client at it.
    void startLobby()
    {
        net::LobbyServer::Settings settings;
        // Port 0 lets the system pick a free one, so tests do not collide over a fixed number. The
        // real port is known after the start, which is why the address is built last.
        settings.port = 0;
        settings.bindAddress = "127.0.0.1";
        ASSERT_TRUE(lobby.start(settings));
        lobbyClient.setLobbyAddress(Network::LobbyAddress{"127.0.0.1", lobby.port(), lobby.publicKey()});
    }
    // A failed assertion leaves this helper but not the test that called it. The lobby client is
    // initialised ahead of the account, whose requests go through it.
    void init(const std::string& password = "secret")
    {
        ASSERT_TRUE(lobbyClient.init(&client));
        account.init(&client, Client::LoginData{"Hanna", password});
    }
    ConsoleUtility_Win32& utility() { return *dynamic_cast<ConsoleUtility_Win32*>(platform->getConsoleUtility()); }

    // One frame: the service, the lobby client at the current time, the platform, the queues.
    void frame()
    {
        // The order lets the service answer what has arrived before the client looks for it. The
        // client's queue is dispatched ahead of the GUI's, so a signal sent by a handler on the
        // first is still delivered in the same frame.
        lobby.update();
        lobbyClient.update(now);
        platform->update();
        queue->dispatchAll();
        gui->dispatchAll();
    }
    // Runs frames until the condition holds and returns false if the polling gives up. "now" does
    // not move meanwhile, so waiting here lets no frame time pass for the lobby client.
    bool frames(const std::function<bool()>& condition)
    {
        return TestSupport::pollUntil(condition, [&] { frame(); });
    }
    bool signIn()
    {
        account.signInWithPassword("secret");
        return frames([&] { return account.accountState() == UserAccount::kSignedIn; });
    }

    void onSignal(const Core::Message& message)
    {
        const auto& signal = static_cast<const Client::GuiSignal&>(message);
        // Stored as the signal's number and its first value: {91, 4} is the Account signal with 4,
        // and 89 is UserName.
        signals.push_back({static_cast<int>(signal.signal()), signal.a()});
    }
    void onAccount(const Core::Message& message)
    {
        accountCodes.push_back(static_cast<const MessageAccountUpdate&>(message).code());
    }
    void onMatchmaking(const Core::Message& message)
    {
        const auto& result = static_cast<const MessageMatchmaking&>(message);
        matchmakingCodes.push_back(result.code());
        // Replaced by every matchmaking message, whatever its code, so it shows the latest result
        // and does not collect them.
        found = result.matches();
    }
    int reportsOf(const std::string& text) const { return reports.count(text); }

    // Declared ahead of the core, so it is recording before the core starts and is destroyed after
    // the other members.
    TestSupport::RecordedReports reports;
    TestSupport::StartedCore core;
    Core::RefPtr<Integration::Platform_Win32> platform;
    Core::RefPtr<Core::MessageQueue> queue = Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue());
    // The GUI's queue, where the account's signals arrive.
    Core::RefPtr<Core::MessageQueue> gui = Core::makeRef<Core::MessageQueue>();
    Client::GuiSignalDispatcher guiSignals;
    TestSupport::ServerAccessDouble game;
    ClientTest::ClientDataDouble client;
    UserAccount account;
    TestMainApp lobbyClient;
    net::LobbyServer lobby;
    // The frame time given to the lobby client, changed by the tests alone. Adding to it makes a
    // waiting period pass at once.
    float now = 100.0f;

    std::vector<std::pair<int, int>> signals;
    std::vector<std::uint32_t> accountCodes;
    std::vector<std::uint32_t> matchmakingCodes;
    std::vector<Integration::FoundMatch> found;
    // Declared last and therefore released first, while the queues they belong to are still there.
    std::vector<Core::MessageQueue::ConnectionRef> connections;
};

TEST_F(LobbyClientTest, WithTheLobbyUnreachableEveryQueuedRequestFails)
{
    // An empty host name makes the lobby unreachable without waiting for a network timeout, so a
    // single frame is enough to fail both requests.
    lobbyClient.setLobbyAddress(Network::LobbyAddress{"", 61115, std::nullopt});
    init();
    account.signIn();
    lobbyClient.requestSearch("");
    frame();
    EXPECT_EQ(lobbyClient.queuedRequests(), 0u);
    EXPECT_EQ(lobbyClient.state(), MainApp::kIdle);
    EXPECT_EQ(utility().getProcessMgr(), nullptr);
    // Each request reports its own failure: the sign-in through the account message, the search
    // through the matchmaking message. The account then falls back to no state and nothing
    // pending, ready for another try.
    EXPECT_EQ(accountCodes, std::vector<std::uint32_t>{MessageAccountUpdate::kFailed});
    EXPECT_EQ(matchmakingCodes, std::vector<std::uint32_t>{MessageMatchmaking::kSearchFailed});
    EXPECT_EQ(signals, (std::vector<std::pair<int, int>>{{91, 0}}));
    EXPECT_EQ(account.accountState(), UserAccount::kNone);
    EXPECT_EQ(account.pending(), UserAccount::kNothing);
}

TEST_F(LobbyClientTest, SignsInRenamesRegistersSearchesAndSignsOut)
{
    startLobby();
    init();
    // Nothing but a sign-in runs before the sign-in.
    lobbyClient.requestSearch("");
    // The service is running here, so the failure comes from the missing sign-in. It also puts a
    // first entry into the list of codes, which the later call of back() relies on.
    ASSERT_TRUE(frames([&] { return !matchmakingCodes.empty(); }));
    EXPECT_EQ(matchmakingCodes.back(), MessageMatchmaking::kSearchFailed);

    ASSERT_TRUE(signIn());
    EXPECT_EQ(account.userName().toUtf8Buffer(), "Hanna");
    // Signing in raises the Account signal twice, with 4 and then with 7; signing out at the end
    // gives 6 and then 7.
    EXPECT_EQ(signals, (std::vector<std::pair<int, int>>{{91, 4}, {91, 7}}));
    EXPECT_EQ(lobby.lobby().signedInHandle(utility().getSystem()->getOwnGuid()), "Hanna");

    signals.clear();
    // The first call asks for the name already in use and the second for a new one. Together they
    // leave two UserName signals, and the account has nothing pending once the rename is through.
    account.changeName(account.userName());
    account.changeName(Core::WideString(u"Hanne"));
    ASSERT_TRUE(frames([&] { return account.pending() == UserAccount::kNothing; }));
    EXPECT_EQ(signals, (std::vector<std::pair<int, int>>{{89, 0}, {89, 0}}));
    EXPECT_EQ(account.userName().toUtf8Buffer(), "Hanne");
    EXPECT_EQ(lobby.lobby().signedInHandle(utility().getSystem()->getOwnGuid()), "Hanne");

    // The numbers differ from one another so that each can be recognised in the search result.
    Client::MatchRegistration match;
    match.colour = 3;
    match.gameValue = 7;
    match.matchFlag = true;
    match.values[0] = 4;
    // The service takes as host only a system of the registrant's own that it knows: here the
    // lobby connection stands in for the game's own.
    game.ownGuid = utility().getSystem()->getOwnGuid();
    lobbyClient.requestRegisterMatch(match);
    ASSERT_TRUE(frames([&] { return lobbyClient.isMatchRegistered(); }));
    // The text is in lower case and only the start of the name, yet it must find the match of
    // "Hanne".
    lobbyClient.requestSearch("han");
    // The last code is that of the registration until the search is answered, so this cannot be
    // met too early.
    ASSERT_TRUE(frames([&] { return matchmakingCodes.back() == MessageMatchmaking::kSearchDone; }));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].host.guid, game.ownGuid) << "joiners reach the hosting game's own GUID";
    EXPECT_EQ(found[0].host.matchValue0, 4u);
    // Three 32-bit values, low byte first: colour 3, game value 7 and the flag as 1. values[0] is
    // not among them and arrives as matchValue0 of the host.
    EXPECT_EQ(found[0].data, (std::vector<std::uint8_t>{3, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(found[0].participants, std::vector<std::string>{"Hanne"});

    signals.clear();
    account.signOut();
    ASSERT_TRUE(frames([&] { return account.accountState() == UserAccount::kNone; }));
    EXPECT_EQ(signals, (std::vector<std::pair<int, int>>{{91, 6}, {91, 7}}));
    EXPECT_FALSE(lobbyClient.isSignedIn());
    // Signing out must reach the lobby connection as well, beyond the account's own state.
    EXPECT_EQ(utility().getLobbyState(), 0);
}

TEST_F(LobbyClientTest, ASignInLostInAGameIsRenewedBeforeTheMatchAndTheInterruptedRequest)
{
    startLobby();
    init();
    ASSERT_TRUE(signIn());
    game.ownGuid = utility().getSystem()->getOwnGuid(); // a host the service knows
    lobbyClient.requestRegisterMatch(Client::MatchRegistration{});
    ASSERT_TRUE(frames([&] { return lobbyClient.isMatchRegistered(); }));
    // The queue must be empty before the sign-in is lost, or a left-over request would appear
    // among the kinds compared below.
    ASSERT_TRUE(frames([&] { return lobbyClient.queuedRequests() == 0; }));

    lobbyClient.inGame = true;
    lobbyClient.requestSearch("");
    // Updates the lobby client alone. The service gets no turn, so the search has begun but cannot
    // be answered and is still in the queue when the sign-in goes.
    lobbyClient.update(now);
    ASSERT_EQ(lobbyClient.requestKinds(), std::vector<int>{Integration::kProcessSearchMatch});
    // The lobby connection reports the sign-in gone.
    const auto lost = Core::RefPtr<Network::NetMessage>::adopt(new Network::NetMessage(ConsoleUtility_Win32::kEventSignedOut));
    // Posts the event on the client's own connection and updates that system directly, again
    // without a turn for the service, which still has the client signed in.
    utility().getSystem()->postMessage(*lost);
    utility().getSystem()->update();
    lobbyClient.update(now);
    EXPECT_EQ(lobbyClient.state(), MainApp::kResigning);
    // The order matters: the sign-in has to come first because the others fail without it, then
    // the match is registered again, and the interrupted search runs last.
    EXPECT_EQ(lobbyClient.requestKinds(),
              (std::vector<int>{Integration::kProcessSignin, Integration::kProcessRegisterMatch,
                                Integration::kProcessSearchMatch}));

    // Drops the code of the first registration, so the list below holds just what the renewal
    // produced.
    matchmakingCodes.clear();
    ASSERT_TRUE(frames([&] { return lobbyClient.queuedRequests() == 0; }));
    EXPECT_EQ(reportsOf("Reconnect successful"), 1);
    EXPECT_EQ(matchmakingCodes,
              (std::vector<std::uint32_t>{MessageMatchmaking::kRegistered, MessageMatchmaking::kSearchDone}));
    EXPECT_TRUE(lobbyClient.isMatchRegistered());
    // The match registered anew must not stand beside the old one: the service still knows exactly
    // one.
    EXPECT_EQ(lobby.lobby().matches().size(), 1u);
}

TEST_F(LobbyClientTest, TheRenewedSignInIsTriedTwiceFiveSecondsApart)
{
    startLobby();
    init();
    ASSERT_TRUE(signIn());
    lobbyClient.inGame = true;
    // The service lets the name go, and someone else signs in under it: every renewal is refused.
    const std::uint64_t own = utility().getSystem()->getOwnGuid();
    net::lobby2::Record request;
    request.messageId = net::lobby2::kClientLogoff;
    // Speaks to the service's logic directly under the client's GUID, so the name is freed there
    // without the client being told.
    lobby.lobby().answer(own, request);
    request.messageId = net::lobby2::kClientLogin;
    request.texts = {"Velmora4", "vakh", "Hanna", "secret"};
    // 777 is another system's GUID. Its login succeeds because the name is free by now, and from
    // here on the client's own attempts are refused.
    ASSERT_EQ(lobby.lobby().answer(777, request).resultCode, net::lobby2::L2RC_SUCCESS);
    const auto lost = Core::RefPtr<Network::NetMessage>::adopt(new Network::NetMessage(ConsoleUtility_Win32::kEventSignedOut));
    utility().getSystem()->postMessage(*lost);
    lobbyClient.requestSearch("");

    // The first attempt has failed and the second is announced with the counter at 0. The search
    // asked for above stays in the queue meanwhile.
    ASSERT_TRUE(frames([&] { return reportsOf("Retrying to reconnect 0") == 1; }));
    EXPECT_EQ(reportsOf("Reconnect failed"), 1);
    // Not again before five seconds have passed.
    for (int i = 0; i < 50; ++i) {
        frame();
    }
    EXPECT_EQ(reportsOf("Reconnect failed"), 1);
    // Moves the frame time from 100 to 105.5, past the five seconds. The fifty frames before left
    // it at 100, so the wait depends on this time and not on the number of frames.
    now += 5.5f;
    ASSERT_TRUE(frames([&] { return reportsOf("All reconnect attempts failed") == 1; }));
    EXPECT_EQ(reportsOf("Reconnect failed"), 2);
    // After the second failure the client gives up the renewal but keeps its connection. The
    // waiting search is taken from the queue and reported as failed, so whoever asked for it is
    // not left without an answer.
    EXPECT_EQ(lobbyClient.state(), MainApp::kConnected);
    EXPECT_EQ(lobbyClient.queuedRequests(), 0u);
    EXPECT_EQ(matchmakingCodes, std::vector<std::uint32_t>{MessageMatchmaking::kSearchFailed});
}

} // namespace
