// The network game proxy over a client whose state manager, send queue, dialog list and GUI
// player are real, the game a double: join requests and answers, the own join and its download,
// chat, the search and its history, the lobby account's results, avatars, kicks and the end of
// the connection; and a sign-in at the lobby service on 127.0.0.1.
#include "client/PostedMessages.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionPlayer.h"
#include "client/LoginData.h"
#include "client/MainApp.h"
#include "client/MessageAccountUpdate.h"
#include "client/MessageMatchmaking.h"
#include "client/Simulation/Simulation.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/UiProxyNet.h"
#include "client/UserAccount.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Net/MessageJoinAccept.h"
#include "shared/Net/MessageJoinRequest.h"
#include "platform/net/RakPeerInterface.h"
#include "platform/net/lobby/LobbyServer.h"
#include "services/integration/Matchmaking/ProcessRequests.h"
#include "services/integration/Platform_Win32.h"
#include "support/Loopback.h"
#include "support/ProxyFixture.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiProxyNet;

// Three different ids, so the proxy can tell seats apart. This one is also set as the server
// double's ownGuid, which makes the player carrying it the local one.
constexpr std::uint64_t kOwnGuid = 0x1122334455667788;
constexpr std::uint64_t kHostGuid = 0x0101;
constexpr std::uint64_t kThirdGuid = 0x0303;

// Builds what a network player reports about himself. The default avatar 255 stands for none
// chosen yet, while a default-made ClientInfo is used in the tests for a slot whose player has
// left.
Shared::ClientInfo peer(std::uint64_t guid, std::u16string_view name, std::uint8_t avatar = 255)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    info.name = Core::WideString(name);
    info.avatar = avatar;
    return info;
}

// Connects the proxies to a client with an account, a lobby client and a server double. Tests post
// messages or call net() directly, let deliver() carry them through the queues, and read dialogs,
// signals and the double's records.
class NetProxyTest : public ClientTest::ProxyFixture {
protected:
    NetProxyTest()
    {
        // The account and the lobby client are in place before connectProxies(), so the proxies
        // find them from the start.
        client.userAccount = &account;
        client.mainApp = &lobby;
        account.init(&client, Client::LoginData{"Hanna", "secret"});
        // Chat lines count for ten units of the time given to update(); the chat test works out
        // its steps from this number.
        client.options.current.values.game.chatDisplayTime = 10;
        client.server.ownGuid = kOwnGuid;
        connectProxies();
        // Discards the signals that connecting caused, so a test sees its own from the first one
        // on.
        takeSignals();
    }

    UiProxyNet& net() { return client.proxies.net(); }
    Client::UiDialogList& dialogs() { return client.proxies.dialogList(); }

    // The kinds of the open dialogs, oldest first.
    std::vector<std::int32_t> dialogKinds()
    {
        std::vector<std::int32_t> kinds;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            kinds.push_back(entry->kind);
        }
        return kinds;
    }
    void closeDialogs()
    {
        // Asks for the entries afresh on each round, because remove() changes the list and an
        // iterator into it could not be kept.
        while (!dialogs().entries().empty()) {
            dialogs().remove(dialogs().entries().back().get());
        }
    }
    // The client's queue, then the GUI's: what the account and the game post arrives.
    void deliver()
    {
        // The order matters: a message handled in the client's queue can send a GUI signal, and
        // the second dispatch delivers it in the same call. The other way round it would wait for
        // the next deliver().
        client.queue->dispatchAll();
        player->messageQueue().dispatchAll();
    }
    void post(const Core::Message& message) { client.queue->post(message); }
    // Builds a message of type M from the arguments and posts it. adopt() takes over the reference
    // a new object starts with, so the count is not raised twice.
    template <class M, class... Args>
    void postNew(Args&&... args)
    {
        const auto message = Core::RefPtr<M>::adopt(new M(std::forward<Args>(args)...));
        post(*message);
    }
    // Signals with the id, taken off the GUI's queue without delivering them.
    std::vector<ClientTest::Signal> signalsOf(std::uint32_t id)
    {
        // takeSignals() empties the whole queue, so signals with other ids are lost here. A test
        // that needs two ids from the same step cannot call this twice.
        std::vector<ClientTest::Signal> kept;
        for (const ClientTest::Signal& signal : takeSignals()) {
            if (signal.id == id) {
                kept.push_back(signal);
            }
        }
        return kept;
    }
    // The host in slot 0, this client in the slot, with avatars.
    void seatPlayers(std::uint8_t ownSlot, std::uint8_t hostAvatar = 2, std::uint8_t ownAvatar = 0)
    {
        // Slot 0 is the host's seat and the last argument is the number of places in the game. The
        // signals and calls from seating are thrown away, so they do not mix with those of the
        // test.
        net().onClientInfo(peer(kHostGuid, u"Hanna", hostAvatar), 0, 4);
        net().onClientInfo(peer(kOwnGuid, u"Jens", ownAvatar), ownSlot, 4);
        takeSignals();
        services.clear();
    }
    // A joined client that has asked to join game 9 and waits in the network pre-game state.
    void waitForJoinAnswer()
    {
        goTo(StateMgr::kInitNetGame);
        client.server.state = Client::ServerAccess::kStateJoined;
        // Puts one found game at place 0 with server id 9. chooseGame() takes the place and not
        // the id, and the 9 returns later as the server that was joined.
        net().onGameFound(0, 1, 9, 0xAB, "10.0.0.9", false);
        net().chooseGame(0);
        net().joinChosenGame();
        // A failed ASSERT leaves just this helper, not the test that called it, so the test would
        // go on and fail in its own checks as well.
        ASSERT_TRUE(net().joinPending());
        ASSERT_EQ(dialogKinds(), std::vector<std::int32_t>{71});
    }

    Client::UserAccount account;
    Client::MainApp lobby;
};

TEST_F(NetProxyTest, TwoJoinRequestsShowOneDialogAndTheAnswerShowsTheNext)
{
    // Set before the messages arrive, because the proxy looks at the state when a request is
    // delivered and drops it unless this client hosts.
    client.server.state = Client::ServerAccess::kStateHosting;
    postNew<Shared::MessageJoinRequest>(peer(0x10, u"Wibke"));
    postNew<Shared::MessageJoinRequest>(peer(0x11, u"Ole"));
    deliver();
    EXPECT_EQ(dialogKinds(), std::vector<std::int32_t>{64}) << "one at a time";
    ASSERT_NE(net().pendingDialog(), nullptr);
    // The facts name the request at the front of the queue, so the name changes from Wibke to Ole
    // once the first has been answered.
    EXPECT_EQ(dialogs().dialogFacts("NetworkClientJoinRequest").peerName, u"Wibke");

    // The dialog's own answer runs through the list and closes its movie.
    dialogs().answerDialog(net().pendingDialog(), true);
    EXPECT_EQ(client.server.answers, (std::vector<std::pair<bool, std::u16string>>{{true, u"Wibke"}}));
    EXPECT_EQ(dialogKinds(), std::vector<std::int32_t>{64}) << "the second request's";
    EXPECT_EQ(dialogs().dialogFacts("NetworkClientJoinRequest").peerName, u"Ole");

    // A refusal moves the queue on just as an acceptance does; with no third request no dialog
    // follows.
    dialogs().answerDialog(net().pendingDialog(), false);
    EXPECT_EQ(client.server.answers.back(), (std::pair<bool, std::u16string>{false, u"Ole"}));
    EXPECT_TRUE(dialogKinds().empty());
    net().answerJoinRequest(true);
    EXPECT_EQ(client.server.answers.size(), 2u) << "no request waits";

    // The same message as before, now on a client that has joined another's game.
    client.server.state = Client::ServerAccess::kStateJoined;
    postNew<Shared::MessageJoinRequest>(peer(0x12, u"Tade"));
    deliver();
    EXPECT_EQ(net().joinRequestCount(), 0u) << "only a host takes requests";
}

TEST_F(NetProxyTest, JoinRequestsBeyondTheGamesPlayersAreRefusedAndLongNamesCut)
{
    client.server.state = Client::ServerAccess::kStateHosting;
    // Six requests with names of 27 characters, the alphabet and a closing digit. Two are answered
    // at once, which leaves the four that fill the queue.
    for (int i = 0; i < 6; ++i) {
        postNew<Shared::MessageJoinRequest>(
            peer(0x20 + i, u"Abcdefghijklmnopqrstuvwxyz" + std::u16string(1, u'0' + i)));
    }
    deliver();
    EXPECT_EQ(net().joinRequestCount(), UiProxyNet::kMaxPlayers);
    ASSERT_EQ(client.server.answers.size(), 2u) << "the surplus is refused at once";
    EXPECT_FALSE(client.server.answers[0].first);
    // The name shown is cut to kMaxNameChars. The expected text is cut out of the first 16
    // letters, so this line has to grow if the limit ever goes above 16.
    EXPECT_EQ(dialogs().dialogFacts("NetworkClientJoinRequest").peerName,
              std::u16string(u"Abcdefghijklmnop").substr(0, Shared::ClientInfo::kMaxNameChars));
}

TEST_F(NetProxyTest, CancellingTheDownloadLeavesTheGameOnlyWhileTheWorldStillArrives)
{
    struct Case {
        const char* name;
        std::int32_t progress; // the game's report, -1 none
        bool arrived;          // the world is synchronised
        std::int32_t shown;    // what the dialog shows
        bool leaves;
    };
    // Cancelling leaves the game as long as the progress is below 100 and the world has not
    // arrived. No report counts as 0 before the arrival and gives -1 after it.
    const Case cases[] = {
        {"accepted, the transfer not begun", -1, false, 0, true},
        {"under way", 40, false, 40, true},
        {"complete: the dialog answers by itself", 100, false, 100, false},
        {"the world has arrived", -1, true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeDialogs();
        // The double keeps its values between cases, so the arrival set by one case must not reach
        // the join of the next.
        client.server.loadProgress = -1;
        client.server.worldSynchronised = false;
        waitForJoinAnswer();
        // An acceptance carrying this client's own id is the answer to its own join: the waiting
        // dialog 71 gives way to the download dialog 84.
        postNew<Shared::MessageJoinAccept>(peer(kOwnGuid, u"Jens"), true);
        deliver();
        EXPECT_FALSE(net().joinPending());
        ASSERT_EQ(dialogKinds(), std::vector<std::int32_t>{84}) << "the waiting dialog closed";
        // Holds a reference of its own, because the player's list is about to drop the movie and
        // the answer below still needs it.
        const Core::RefPtr<NGFxGUI::GuiMovieBase> download = net().pendingDialog();
        ASSERT_TRUE(download);
        // The player's list may purge the movie before the answer comes.
        player->removeMovie(download.get());
        player->purgeClosedMovies();

        client.server.loadProgress = c.progress;
        client.server.worldSynchronised = c.arrived;
        EXPECT_EQ(dialogs().connectProgress(), c.shown);
        // Empties the queue of state changes, so whatever stands in it afterwards was asked for by
        // this answer.
        state().clearStateQueue();
        dialogs().answerDialog(download.get(), false);
        EXPECT_EQ(net().pendingDialog(), nullptr);
        EXPECT_TRUE(dialogKinds().empty());
        if (c.leaves) {
            // Leaving the game has to come before the network screen, and the comparison checks
            // that order.
            EXPECT_EQ(state().stateQueue(), (std::vector<std::uint32_t>{StateMgr::kLeaveGame, StateMgr::kNetFrontEnd}));
        } else {
            EXPECT_TRUE(state().stateQueue().empty());
        }
    }
}

TEST_F(NetProxyTest, ARefusedJoinShowsItsDialogAndTheNetworkScreen)
{
    waitForJoinAnswer();
    // The same message with false is a refusal: the waiting dialog closes and dialog 65 takes its
    // place.
    postNew<Shared::MessageJoinAccept>(peer(kOwnGuid, u"Jens"), false);
    deliver();
    EXPECT_EQ(dialogKinds(), std::vector<std::int32_t>{65});
    // Dialog 65 just informs, so the proxy does not keep it as a dialog waiting for an answer.
    EXPECT_EQ(net().pendingDialog(), nullptr);
    EXPECT_FALSE(net().joinPending());
    EXPECT_EQ(client.server.joinedServer, 9u);
    // The name sent with the join came from the account, not from the "Jens" in the reply.
    EXPECT_EQ(std::u16string(client.server.joinInfo.name.view()), std::u16string(account.userName().view()));
    EXPECT_EQ(state().stateQueue(), (std::vector<std::uint32_t>{StateMgr::kLeaveGame, StateMgr::kNetFrontEnd}));
}

TEST_F(NetProxyTest, ChatLinesStopCountingOnceOlderThanTheDisplayTime)
{
    // Fills slots 0 and 1, which leaves slot 2 empty for the line that has to be dropped.
    seatPlayers(1);
    // onChat() is given no time, so a line is stamped with the time of the last update(), here
    // 100.
    net().update(100.0f);
    takeSignals();
    net().onChat(0, Core::WideString(u"ahoy"));
    net().onChat(1, Core::WideString(u"moin"));
    net().onChat(2, Core::WideString(u"nobody here"));
    EXPECT_EQ(net().chatLines().size(), 2u) << "a line from an empty slot is dropped";
    EXPECT_EQ(net().visibleChatLines(), 2);
    // One signal for each line that was kept; the line from the empty slot causes none.
    EXPECT_EQ(signalsOf(84), (std::vector<ClientTest::Signal>{{84, 0, -1, 0}, {84, 0, -1, 0}}));

    struct Step {
        float time;
        std::int32_t visible;
        std::size_t countSignals; // signal 84 (1, -1, 0)
    };
    // With lines from time 100 and a display time of 10, the ages are 5, 10, 10.5 and 11. A line
    // of exactly 10 still counts, at 10.5 both drop out, and the signal is sent once at that
    // change and not repeated at 111.
    const Step steps[] = {{105.0f, 2, 0}, {110.0f, 2, 0}, {110.5f, 0, 1}, {111.0f, 0, 0}};
    for (const Step& step : steps) {
        net().update(step.time);
        EXPECT_EQ(net().visibleChatLines(), step.visible) << step.time;
        EXPECT_EQ(signalsOf(84), std::vector<ClientTest::Signal>(step.countSignals, {84, 1, -1, 0})) << step.time;
    }
    // A newer line counts; the count stops at the first older one.
    net().onChat(1, Core::WideString(u"again"));
    // The new line carries time 111 and is 4 old, the two earlier ones are 15 old, so the count is
    // 1.
    net().update(115.0f);
    EXPECT_EQ(net().visibleChatLines(), 1);

    // A long line is kept cut.
    net().onChat(0, Core::WideString(std::u16string(1000, u'x')));
    // New lines are put at the front, which is also why counting can stop at the first line that
    // is too old.
    EXPECT_EQ(net().chatLines().front().text.view().size(), UiProxyNet::kMaxChatChars);
}

TEST_F(NetProxyTest, ASignInResultShowsItsDialogAndLeavesTheFlags)
{
    struct Case {
        std::uint32_t reply; // the lobby's reply to the sign-in
        std::int32_t dialog;
        bool signingIn;
        bool offlineName;
    };
    // The first three replies ask for another name or a password and keep the sign-in going. An
    // account already in use and the unlisted reply 99 end it and call for an offline name
    // instead. Success ends it with neither flag set.
    const Case cases[] = {
        {Client::MessageAccountUpdate::kUnknownWithoutPassword, 81, true, false},
        {Client::MessageAccountUpdate::kProfanity, 73, true, false},
        {Client::MessageAccountUpdate::kHandleInUse, 74, true, false},
        {Client::MessageAccountUpdate::kAlreadyLoggedIn, 83, false, true},
        {99, 82, false, true},
        // Last: the account is signed in then.
        {Client::MessageAccountUpdate::kSignedIn, 77, false, false},
    };
    goTo(StateMgr::kMainMenu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        closeDialogs();
        // Resetting and connecting again clears the sign-in flags of the previous case; signIn()
        // does nothing while an offline name is still needed.
        net().reset();
        net().connect(&client);
        net().signIn();
        ASSERT_TRUE(net().signingIn());
        ASSERT_EQ(dialogKinds(), std::vector<std::int32_t>{70});
        // Stands in for the lobby's answer, so the test needs no server.
        postNew<Client::MessageAccountUpdate>(c.reply, Core::WideString(u"Hanna"));
        deliver();
        EXPECT_EQ(dialogKinds(), std::vector<std::int32_t>{c.dialog}) << "the waiting dialog closed";
        EXPECT_EQ(net().signingIn(), c.signingIn);
        EXPECT_EQ(net().offlineNameNeeded(), c.offlineName);
        if (c.dialog == 77) {
            EXPECT_EQ(dialogs().dialogFacts("NetworkSignedInOnline").peerName, u"Hanna");
        }
    }
}

TEST_F(NetProxyTest, ARefusedNameKeepsTheSignInSoTheNextNameSignsIn)
{
    goTo(StateMgr::kMainMenu);
    net().signIn();
    // The refused name leaves signingIn() set, and the name window relies on this to know what to
    // do with the next name.
    postNew<Client::MessageAccountUpdate>(Client::MessageAccountUpdate::kHandleInUse, Core::WideString());
    deliver();
    ASSERT_TRUE(net().signingIn());
    ASSERT_TRUE(net().openNameWindow());
    EXPECT_FALSE(net().openNameWindow()) << "open already";
    net().changeUserName(Core::WideString(u"Hanne"));
    EXPECT_EQ(account.pending(), Client::UserAccount::kSigningIn) << "sent as a sign-in, not a name change";
    // The waiting dialog is back on top, since a new request is on its way.
    EXPECT_EQ(dialogKinds().back(), 70);
}

TEST_F(NetProxyTest, AnOfflineNameIsSavedAndShownAsSignedInOffline)
{
    goTo(StateMgr::kMainMenu);
    // An account without a stored name replaces the fixture's after the proxies were connected.
    // The swap takes effect because signIn() works with the account that the client holds at that
    // moment.
    Client::UserAccount nameless;
    client.userAccount = &nameless;
    nameless.init(&client, Client::LoginData{});
    net().signIn();
    EXPECT_EQ(dialogKinds(), std::vector<std::int32_t>{85}) << "no stored name";
    EXPECT_TRUE(net().offlineNameNeeded());
    // offlineNameNeeded() blocks a second attempt, so the dialog asking for the name is not opened
    // twice.
    net().signIn();
    EXPECT_EQ(dialogKinds().size(), 1u) << "nothing while a name is needed";

    ASSERT_TRUE(net().openNameWindow());
    // With an offline name asked for, the name is taken locally: it goes into the options, the
    // flag is cleared and the window closes, without an answer from the lobby.
    net().changeUserName(Core::WideString(u"Jens"));
    deliver();
    EXPECT_EQ(dialogKinds().back(), 78);
    EXPECT_EQ(dialogs().dialogFacts("NetworkSignedInOffline").peerName, u"Jens");
    EXPECT_EQ(client.options.current.values.game.userName, "Jens");
    EXPECT_FALSE(net().offlineNameNeeded());
    EXPECT_FALSE(net().nameWindowOpen());
    // The local account ends with this test, so the client must not go on pointing at it.
    client.userAccount = &account;
}

TEST_F(NetProxyTest, ANameResultClosesTheWindowOnlyWhenTheNameWasTakenOrFailed)
{
    struct Case {
        std::int32_t code;
        std::optional<std::int32_t> dialog;
        bool staysOpen;
    };
    // Code 0 closes the window without a dialog. Codes 1 and 2 refuse the name and keep the window
    // open for another try. Code 3 shows dialog 76 and closes it, and the unlisted 8 closes it
    // silently.
    const Case cases[] = {
        {0, std::nullopt, false}, {1, 73, true}, {2, 74, true}, {3, 76, false}, {8, std::nullopt, false}};
    goTo(StateMgr::kMainMenu);
    // Gives the account the name that code 0 writes to the options, which the check after the loop
    // looks for.
    account.useLocalProfile(Core::WideString(u"Jens"));
    takeSignals();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        closeDialogs();
        // Carries out the close request left by the previous case; while the window still counts
        // as open, openNameWindow() would return false.
        state().processWindowRequests();
        ASSERT_TRUE(net().openNameWindow());
        guiSignals.send(Client::GuiSignalId::UserName, c.code, -1, 0);
        deliver();
        EXPECT_EQ(dialogKinds(), c.dialog ? std::vector<std::int32_t>{*c.dialog} : std::vector<std::int32_t>{});
        EXPECT_EQ(net().nameWindowOpen(), c.staysOpen);
        // The window is still open after codes 1 and 2 and would block the next case.
        if (c.staysOpen) {
            net().closeNameWindow();
        }
    }
    EXPECT_EQ(client.options.current.values.game.userName, "Jens") << "code 0 saves the name";

    closeDialogs();
    // Code 1 had a dialog inside the loop; the one difference now is that the window is closed.
    guiSignals.send(Client::GuiSignalId::UserName, 1, -1, 0);
    deliver();
    EXPECT_TRUE(dialogKinds().empty()) << "without the window the result is ignored";
}

TEST_F(NetProxyTest, AUserNameIsSearchedTrimmedAndOnlyWithoutControlCharacters)
{
    struct Case {
        std::u16string text;
        std::u16string trimmed;
        bool valid;
    };
    // Spaces, tabs and line breaks at either end are trimmed and do no harm. Inside the name a
    // space is kept, while a tab or line break makes it invalid. A text of blanks becomes empty
    // and still counts as valid.
    const Case cases[] = {
        {u"  Jens  ", u"Jens", true},     {u"\t\r\nJens \n", u"Jens", true}, {u"   ", u"", true},
        {u"", u"", true},                 {u"Anna Lena", u"Anna Lena", true}, {u"Anna\tLena", u"Anna\tLena", false},
        {u" Anna\nLena ", u"Anna\nLena", false},
    };
    client.server.state = Client::ServerAccess::kStateJoined;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // validateUserName() changes its argument in place, so it needs a copy. It trims even when
        // it then says no: " Anna\nLena " comes back without its outer spaces.
        Core::WideString text(c.text);
        EXPECT_EQ(UiProxyNet::validateUserName(text), c.valid);
        EXPECT_EQ(std::u16string(text.view()), c.trimmed);

        client.server.calls.clear();
        // A marker that no case searches for, so it is still there afterwards when an invalid name
        // never reached the server.
        client.server.searchedUser = u"none";
        net().searchGamesOfUser(Core::WideString(c.text));
        EXPECT_EQ(client.server.calls.size(), c.valid ? 1u : 0u);
        EXPECT_EQ(client.server.searchedUser, c.valid ? c.trimmed : u"none");
    }
    // The two invalid names came after "Anna Lena" and did not push it from the front, so a
    // refused search leaves no trace in the history.
    EXPECT_EQ(client.options.current.values.game.recentNames.front(), u"Anna Lena");
}

TEST_F(NetProxyTest, TheSearchHistoryMovesAFoundNameToTheFrontAndKeepsTen)
{
    using Names = std::vector<std::u16string>;
    struct Case {
        Names before;
        std::u16string searched;
        Names after;
    };
    // A name found in the list moves to the front and the others keep their order. The comparison
    // minds upper and lower case, so "A" is new beside "a". With ten names stored, a new one
    // pushes out the last, here "9".
    const Case cases[] = {
        {{u"a", u"b", u"c", u"d"}, u"c", {u"c", u"a", u"b", u"d"}},
        {{u"a", u"b", u"c"}, u"a", {u"a", u"b", u"c"}},
        {{u"a", u"b"}, u"A", {u"A", u"a", u"b"}},
        {{u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"},
         u"new",
         {u"new", u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.searched.begin(), c.searched.end()));
        // Writes the history straight into the options, so each case starts from its own list and
        // not from the result of the one before.
        client.options.current.values.game.recentNames = c.before;
        net().searchGamesOfUser(Core::WideString(c.searched));
        std::vector<Core::WideString> history;
        net().searchHistory(history);
        Names names;
        for (const Core::WideString& name : history) {
            names.emplace_back(name.view());
        }
        EXPECT_EQ(names, c.after);
    }
}

TEST_F(NetProxyTest, AvatarChoicesSkipOthersAvatarsStepAroundAndSendOnlyAChange)
{
    const auto rules = Core::makeRef<Shared::DataMgr>();
    // Five avatars are numbered 0 to 4; without the host's 2 the choices are 0, 1, 3 and 4.
    rules->gameRules.newGame.avatarCount = 5;
    Client::Simulation simulation;
    simulation.init(&client, *rules);
    client.simulation = &simulation;
    seatPlayers(1, 2, 0);
    ASSERT_EQ(observation().localPlayerSlot(), 1);

    net().rebuildAvatarChoices();
    EXPECT_EQ(net().avatarChoices(), (std::vector<std::uint8_t>{0, 1, 3, 4})) << "the host holds 2";
    // The choice is a place in that list and not an avatar number: place 3, reached below, stands
    // for avatar 4.
    EXPECT_EQ(net().avatarChoice(), 0);
    net().applyAvatarChoice();
    EXPECT_TRUE(queued<Client::ActionPlayerChangeAvatar>().empty()) << "the avatar held already";

    // Stepping wraps around at both ends, and each step sends one signal 90.
    net().stepAvatarChoice(false);
    EXPECT_EQ(net().avatarChoice(), 3) << "back from the first is the last";
    net().stepAvatarChoice(true);
    EXPECT_EQ(net().avatarChoice(), 0) << "on from the last is the first";
    EXPECT_EQ(signalsOf(90).size(), 2u);
    net().stepAvatarChoice(true);
    // Place 1 holds avatar 1, which differs from the held 0, so this time an action is sent with
    // the own slot as the seat.
    net().applyAvatarChoice();
    const auto sent = queued<Client::ActionPlayerChangeAvatar>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().seat, 1);
    EXPECT_EQ(sent[0]->payload().avatar, 1);

    // The window opens; the server's report of the new avatar closes it.
    goTo(StateMgr::kSeaMap);
    net().openAvatarWindow();
    EXPECT_TRUE(state().isWindowOpen(UiProxyNet::kAvatarWindow));
    // Carries out the opening first, so the request list checked below holds the closing request
    // alone.
    state().processWindowRequests();
    // The window waits for the server's report; sending the action did not close it.
    net().onClientInfo(peer(kOwnGuid, u"Jens", 1), 1, 4);
    EXPECT_EQ(state().windowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyNet::kAvatarWindow, false}}));
    // The simulation is local to this test, so the client lets go of it before it is reset and
    // destroyed.
    client.simulation = nullptr;
    simulation.reset();
}

TEST_F(NetProxyTest, APlayersFirstAvatarAnnouncesHimOnceExceptTheHost)
{
    for (const std::uint8_t slot : {0, 1, 3}) {
        SCOPED_TRACE(int(slot));
        net().clearGameLists();
        services.clear();
        client.proxies.messages().connect(&client);
        // Three reports for one player: no avatar, the first avatar, another avatar. Just the step
        // from 255 to 3 announces him; the change from 3 to 5 does not, and in slot 0 none does.
        net().onClientInfo(peer(kThirdGuid, u"Wibke"), slot, 4);
        net().onClientInfo(peer(kThirdGuid, u"Wibke", 3), slot, 4);
        net().onClientInfo(peer(kThirdGuid, u"Wibke", 5), slot, 4);
        EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages(), "UiProxyMessages::playSignal(48").size(), slot == 0 ? 0u : 1u);
        // The player list is told about every slot, the host's included, with the slot as the
        // signal's third value.
        EXPECT_EQ(signalsOf(83).back(), (ClientTest::Signal{83, 0, slot, 0}));

        // An empty info for a taken slot means the player has gone. This is announced for the host
        // too, unlike his arrival.
        net().onClientInfo(Shared::ClientInfo{}, slot, 4);
        EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages(), "UiProxyMessages::playSignal(49, " + std::to_string(slot)).size(), 1u)
            << "the player left";
    }
    // The reported 200 places are cut to kMaxPlayers, so the count stays within the seats there
    // are.
    net().onClientInfo(peer(kThirdGuid, u"Wibke"), 2, 200);
    EXPECT_EQ(net().playerCount(), UiProxyNet::kMaxPlayers) << "never more places than players";
}

TEST_F(NetProxyTest, TheHostKicksAPlayerThatStillHoldsHisSlot)
{
    // The own id in slot 0 makes this client the host.
    net().onClientInfo(peer(kOwnGuid, u"Hanna", 1), 0, 4);
    net().onClientInfo(peer(kThirdGuid, u"<b>Wibke</b>", 2), 2, 4);
    ASSERT_EQ(observation().localPlayerSlot(), 0);
    net().askKick(0);
    net().askKick(3);
    EXPECT_TRUE(dialogKinds().empty()) << "not the own slot, not an empty one";

    net().askKick(2);
    EXPECT_EQ(dialogKinds(), std::vector<std::int32_t>{66});
    EXPECT_EQ(dialogs().dialogFacts("NetworkClientKicking").peerName, u"<b>Wibke</b>") << "the dialog escapes it";
    // Answered through the dialog list, which passes the yes on to the proxy, as a click in the
    // dialog would.
    dialogs().answerDialog(dialogs().entries().front()->dialog.get(), true);
    const auto kicks = queued<Client::ActionGameKick>();
    ASSERT_EQ(kicks.size(), 1u);
    // The action names both players by their network ids and not by slots, so it still means the
    // same player if the seats change on the way.
    EXPECT_EQ(kicks[0]->payload().requester, kOwnGuid);
    EXPECT_EQ(kicks[0]->payload().kicked, kThirdGuid);
    EXPECT_EQ(net().kickSlot(), UiProxyNet::kNoSlot);

    // Between the question and the yes the player leaves. The proxy looks at the slot again when
    // it is answered, so no kick is sent to an empty seat.
    net().askKick(2);
    net().onClientInfo(Shared::ClientInfo{}, 2, 4);
    net().kickChosen(true);
    // Reading the queued actions does not remove them, so the 1 is the kick from before.
    EXPECT_EQ(queued<Client::ActionGameKick>().size(), 1u) << "the slot emptied meanwhile";
}

TEST_F(NetProxyTest, TheConnectionsEndShowsItsReasonAndReturnsToTheNetworkScreen)
{
    struct Case {
        std::uint32_t reason;
        bool joinPending;
        std::vector<std::int32_t> dialogs;
        bool loadingScreen;
    };
    // Reason 0 shows no dialog; 1, 2 and 3 show 67, 69 and 68. A running game also asks for the
    // loading window, a join that is still waiting does not. In the joining cases the waiting
    // dialog 71 has to be gone.
    const Case cases[] = {
        {0, false, {}, true},   {1, false, {67}, true}, {2, false, {69}, true},
        {3, false, {68}, true}, {0, true, {}, false},   {3, true, {68}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reason) + (c.joinPending ? " while joining" : ""));
        closeDialogs();
        net().clearGameLists();
        if (c.joinPending) {
            waitForJoinAnswer();
        } else {
            goTo(StateMgr::kSeaMap);
            seatPlayers(1);
            net().setGameRunning(UiProxyNet::kOverlayGame);
        }
        // Signals, window requests and state changes from the preparation are cleared here, so
        // what is found after onDisconnect() is its own doing.
        takeSignals();
        state().processWindowRequests();
        state().clearStateQueue();
        net().onDisconnect(c.reason);
        EXPECT_EQ(dialogKinds(), c.dialogs);
        EXPECT_EQ(net().gameRunning(), 0);
        // A reference to the live list, so it has to be read before processWindowRequests() works
        // through it below.
        const auto& requests = state().windowRequests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(),
                             StateMgr::WindowRequest{Client::UiProxyGame::kLoadingWindow, true}),
                  c.loadingScreen ? 1 : 0);
        EXPECT_FALSE(state().stateQueue().empty()) << "the network screen is asked for";
        // Opens the loading window if it was asked for and then closes it again, so the next case
        // starts without it.
        state().processWindowRequests();
        state().pushWindowRequest(Client::UiProxyGame::kLoadingWindow, false);
        state().processWindowRequests();
    }
}

TEST_F(NetProxyTest, TheGamesFirstPicturesRegisterAHostAndAskAJoinerWithoutAvatarForOne)
{
    using Access = Client::ServerAccess;
    struct Case {
        std::int32_t kind;
        std::int32_t serverType;
        std::uint8_t ownAvatar;
        bool registers;
        bool avatarWindow;
        std::int32_t running;
    };
    // Of the two kinds of host just the internet host registers with the lobby. Of the joiners,
    // the one with avatar 255 is asked to choose and the one with avatar 4 is not. A local game
    // does neither and its overlay stays at 0.
    const Case cases[] = {
        {Access::kStateLocal, Access::kServerLocal, 255, false, false, 0},
        {Access::kStateHosting, Access::kServerInternetHost, 1, true, false, 1},
        {Access::kStateHosting, Access::kServerLanHost, 1, false, false, 1}, // no lobby
        {Access::kStateJoined, Access::kServerNone, 255, false, true, 1},
        {Access::kStateJoined, Access::kServerNone, 4, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        goTo(StateMgr::kSeaMap);
        // The registration and the avatar question belong to the first time a game is shown, so
        // the previous case's game has to be left before onGameShown() can do them again.
        client.proxies.game().onGameLeft();
        net().clearGameLists();
        net().setGameRunning(0);
        seatPlayers(1, 2, c.ownAvatar);
        client.server.state = c.kind;
        client.server.serverType = c.serverType;
        client.proxies.game().onGameShown();
        EXPECT_EQ(std::count(client.server.calls.begin(), client.server.calls.end(), "registerLobbyGame"),
                  c.registers ? 1 : 0);
        const auto& requests = state().windowRequests();
        EXPECT_EQ(
            std::count(requests.begin(), requests.end(), StateMgr::WindowRequest{UiProxyNet::kAvatarWindow, true}),
            c.avatarWindow ? 1 : 0);
        EXPECT_EQ(net().gameRunning(), c.running);
        state().processWindowRequests();
        // Closes the window that this case opened, or the next case would start with it open.
        if (c.avatarWindow) {
            state().pushWindowRequest(UiProxyNet::kAvatarWindow, false);
            state().processWindowRequests();
        }
    }
}

TEST_F(NetProxyTest, AFailedLobbyRegistrationIsAskedAgainOnceOnTheNextUpdate)
{
    client.server.state = Client::ServerAccess::kStateHosting;
    for (const std::int32_t type : {Client::ServerAccess::kServerInternetHost, Client::ServerAccess::kServerLanHost}) {
        SCOPED_TRACE(type);
        client.server.serverType = type;
        client.server.calls.clear();
        // Comes first and must not lead to a new registration, as it reports that signing the game
        // off has failed.
        postNew<Client::MessageMatchmaking>(Client::MessageMatchmaking::kDeregisterFailed);
        deliver();
        net().update(1.0f);
        EXPECT_TRUE(client.server.calls.empty()) << "only a failed registration";
        // The failure is just noted on arrival; the next update() makes the call. The update after
        // that finds the note used up, so one failure gives one new attempt.
        postNew<Client::MessageMatchmaking>(Client::MessageMatchmaking::kRegisterFailed);
        deliver();
        net().update(2.0f);
        net().update(3.0f);
        // A LAN game has no place in the lobby, so even a failed registration is not tried again.
        EXPECT_EQ(client.server.calls.size(), type == Client::ServerAccess::kServerInternetHost ? 1u : 0u);
    }
}

TEST_F(NetProxyTest, TheOwnVoiceButtonMutesTheGamesVoiceAndEveryButtonTellsThePlayerList)
{
    seatPlayers(1);
    EXPECT_FALSE(net().isPlayerMuted(1)) << "without voice chat nobody is muted";
    // Slot 1 is this client's own seat, so its button works on the game's own voice.
    net().setPlayerMuted(1, true);
    EXPECT_TRUE(client.proxies.game().voiceMuted());
    net().setPlayerMuted(1, false);
    EXPECT_FALSE(client.proxies.game().voiceMuted());
    net().setPlayerMuted(0, true);
    EXPECT_FALSE(client.proxies.game().voiceMuted()) << "another player's button leaves the own voice";
    // Three presses give three signals, each with the slot whose button was pressed, also for slot
    // 0, where the own voice did not change.
    EXPECT_EQ(signalsOf(83), (std::vector<ClientTest::Signal>{{83, 0, 1, 0}, {83, 0, 1, 0}, {83, 0, 0, 0}}));
}

TEST_F(NetProxyTest, ThePlayerListShowsPlayersWithAnAvatarAndTheirValues)
{
    Shared::ClientInfo host = peer(kHostGuid, u"Hanna", 2);
    host.ping = 35;
    host.tradeTown = 4;
    host.voice = 1;
    net().onClientInfo(host, 0, 4);
    // Seated but without an avatar, so he gets no row: three players are seated and two rows come
    // back.
    net().onClientInfo(peer(kOwnGuid, u"Jens"), 1, 4); // no avatar yet
    net().onClientInfo(peer(kThirdGuid, u"Wibke", 6), 3, 4);
    std::vector<Client::UiNetPlayerRow> rows;
    net().fillPlayerList(rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::u16string(rows[0].name.view()), u"Hanna");
    EXPECT_EQ(rows[0].slot, 0);
    // Each value of the row is copied from the player's report; a voice value of 1 shows him as
    // talking.
    EXPECT_EQ(rows[0].avatar, 2);
    EXPECT_EQ(rows[0].ping, 35u);
    EXPECT_EQ(rows[0].tradeTown, 4);
    EXPECT_TRUE(rows[0].talking);
    EXPECT_FALSE(rows[0].muted);
    // Until a trader belongs to the seat, the row shows the text for connecting instead.
    EXPECT_EQ(rows[0].traderText, Core::fromTextId("ID_GUI_TRADERCONNECT")) << "no trader linked yet";
    // A row's place is not its slot: the second row is the player in slot 3.
    EXPECT_EQ(rows[1].slot, 3);
    EXPECT_EQ(rows[1].tradeTown, Shared::ClientInfo::kNoTown);
    EXPECT_FALSE(rows[1].talking);
}

TEST_F(NetProxyTest, TheOverlayPanelsToggleOnlyInANetworkGame)
{
    struct Case {
        std::int32_t panel;
        std::int32_t before;
        std::int32_t after;
    };
    // The overlay value 1 is the plain game and 2 or 3 an open panel. Asking for the open panel
    // closes it, so 3 on 3 gives 1; asking for another switches to it, so 3 on 2 gives 3. The
    // unknown panel 7 falls back to 1.
    const Case cases[] = {{0, 1, 1}, {2, 1, 2}, {2, 2, 1}, {3, 2, 3}, {3, 3, 1}, {7, 3, 1}};
    goTo(StateMgr::kSeaMap);
    for (const std::int32_t kind : {Client::ServerAccess::kStateHosting, Client::ServerAccess::kStateJoined,
                                    Client::ServerAccess::kStateLocal}) {
        client.server.state = kind;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(kind) + " panel " + std::to_string(c.panel));
            net().setGameRunning(c.before);
            takeSignals();
            net().toggleOverlayPanel(c.panel);
            const bool network = kind != Client::ServerAccess::kStateLocal;
            EXPECT_EQ(net().gameRunning(), network ? c.after : c.before);
            // Signal 85 goes out just when the value changes, so panel 0 on a value of 1 sends
            // nothing.
            EXPECT_EQ(signalsOf(85).size(), network && c.after != c.before ? 1u : 0u);
        }
    }
    // The connection now counts as a network game, so it is the state manager's screen that stops
    // the toggle.
    goTo(StateMgr::kMainMenu);
    client.server.state = Client::ServerAccess::kStateJoined;
    net().setGameRunning(1);
    net().toggleOverlayPanel(2);
    EXPECT_EQ(net().gameRunning(), 1) << "not on the front end";
}

TEST_F(NetProxyTest, TheLobbyStatusFollowsTheLobbyClientInLobbyGamesOnly)
{
    using Access = Client::ServerAccess;
    struct Case {
        std::int32_t kind;
        std::int32_t serverType;
        std::int32_t status;
    };
    // Local and LAN games have no lobby and report 0. A joiner counts as being in a lobby game
    // although his server type is kServerNone.
    const Case cases[] = {
        {Access::kStateLocal, Access::kServerLocal, 0},
        {Access::kStateHosting, Access::kServerLanHost, 0},
        {Access::kStateHosting, Access::kServerInternetHost, 1}, // the lobby client idle
        {Access::kStateJoined, Access::kServerNone, 1},
    };
    for (const Case& c : cases) {
        client.server.state = c.kind;
        client.server.serverType = c.serverType;
        EXPECT_EQ(net().lobbyStatus(), c.status) << c.kind << " " << c.serverType;
    }
}

TEST_F(NetProxyTest, ALanSearchEmptiesTheListOnlyForAJoiningGame)
{
    // The second argument is the number of games found, and the list takes that size at once: one
    // call for place 0 already gives two entries.
    net().onGameFound(0, 2, 5, 0xA, "10.0.0.5", false);
    net().chooseGame(1);
    client.server.state = Client::ServerAccess::kStateHosting;
    // A host's search leaves the list alone and, as the single startLanSearch at the end shows,
    // does not start one either.
    net().searchGames();
    EXPECT_EQ(net().games().size(), 2u);
    client.server.state = Client::ServerAccess::kStateJoined;
    takeSignals();
    // Emptying the list also sets the chosen place back to 0, since place 1 no longer exists, and
    // signal 82 tells the GUI.
    net().searchGames();
    EXPECT_TRUE(net().games().empty());
    EXPECT_EQ(net().chosenGame(), 0);
    EXPECT_EQ(signalsOf(82), (std::vector<ClientTest::Signal>{{82, 0, 0, 0}}));
    EXPECT_EQ(std::count(client.server.calls.begin(), client.server.calls.end(), "startLanSearch"), 1);
}

TEST_F(NetProxyTest, ALobbyGameTellsTheLobbyOfPlayersComingAndGoing)
{
    using Integration::kProcessUpdateMatchData;
    using Integration::kProcessUpdateMatchParticipant;
    for (const std::int32_t type : {Client::ServerAccess::kServerInternetHost, Client::ServerAccess::kServerLanHost}) {
        SCOPED_TRACE(type);
        // A new lobby client for each round, so its record of requests starts empty.
        Client::MainApp lobbyClient;
        client.mainApp = &lobbyClient;
        client.server.serverType = type;
        net().clearGameLists();
        net().onClientInfo(peer(kOwnGuid, u"Hanna", 1), 0, 4);
        // Without an avatar the player has not arrived yet and the lobby hears nothing. The next
        // report, with avatar 3, makes the first participant request and the empty info after it
        // the second.
        net().onClientInfo(peer(kThirdGuid, u"Wibke"), 2, 4);
        net().onClientInfo(peer(kThirdGuid, u"Wibke", 3), 2, 4);
        net().onClientInfo(Shared::ClientInfo{}, 2, 4);
        // Reports the game itself and not a player, hence the match data request at the end of the
        // list.
        net().notifyLobbyGame();
        if (type == Client::ServerAccess::kServerInternetHost) {
            EXPECT_EQ(lobbyClient.requestKinds(), (std::vector<int>{kProcessUpdateMatchParticipant,
                                                                    kProcessUpdateMatchParticipant,
                                                                    kProcessUpdateMatchData}));
        } else {
            EXPECT_TRUE(lobbyClient.requestKinds().empty());
        }
        // lobbyClient ends with this round, so the client goes back to the fixture's own before
        // that.
        client.mainApp = &lobby;
    }
}

TEST_F(NetProxyTest, AChatLineGoesToTheServerFromTheLocalSlot)
{
    seatPlayers(1);
    net().sendChat(Core::WideString(u"moin"));
    // The proxy does not add the line to its own chat here; it queues an action that carries the
    // local slot, 1, as the speaker.
    const auto sent = queued<Client::ActionGameChat>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().slot, 1);
}

TEST_F(NetProxyTest, AKickedClientShowsTheHostsNameOnce)
{
    seatPlayers(1);
    // Comes before the disconnect, while slot 0 still holds the host whose name the dialog needs.
    net().onKickedByHost();
    net().onDisconnect(1);
    // Reading the facts of this dialog uses the name up, so the second read on the next line finds
    // it empty. The disconnect dialog keeps the name separately.
    EXPECT_EQ(dialogs().dialogFacts("NetworkClientKicked").peerName, u"Hanna");
    EXPECT_TRUE(dialogs().dialogFacts("NetworkClientKicked").peerName.empty()) << "the dialog took it";
    EXPECT_EQ(dialogs().dialogFacts("NetworkClientDisconnectServer").peerName, u"Hanna");
}

} // namespace

// ---- the lobby service on 127.0.0.1 (label "network") ----

namespace {

// A client of the lobby with the network proxy in its proxy set; its GUI player only carries
// the account's signals.
class LobbyNetClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }

    // Declared before the proxies, so it is still there while they are destroyed.
    Client::StateMgr state;
    Client::UiProxySet proxies;
};

// Runs the real lobby client against a lobby server in the same process. start() brings both up,
// and frames() moves them and the message queues forward until a test's condition holds.
class NetProxyLobbyTest : public ::testing::Test {
protected:
    NetProxyLobbyTest() : core(TestSupport::FolderFiles{})
    {
        // Made in the body because it needs the core, which the initialiser list has started by
        // then.
        platform = Core::makeRef<Integration::Platform_Win32>(core.core(), "product", "publisher");
        client.platform = platform.get();
        client.messageQueue = queue.get();
        client.serverAccess = &game;
        client.userAccount = &account;
        client.mainApp = &lobbyClient;
        client.guiSignals = &guiSignals;
        client.guiPlayer = gui.get();
        // The account reports its results as GUI signals. Without this subscription they would not
        // reach the GUI's queue, and the proxy would wait for an answer without end.
        guiSignals.subscribe(gui->messageQueue());
        net::RakPeerInterface::replaceFactory(nullptr);
    }
    ~NetProxyLobbyTest() override
    {
        // Taken down from the user's side towards the server: first the proxies that use the
        // account and the lobby client, then the client's connection, and last the server it talks
        // to.
        client.proxies.reset();
        lobbyClient.shutdown();
        lobby.shutdown();
    }

    void start(const std::string& user)
    {
        net::LobbyServer::Settings settings;
        // Port 0 lets the system pick a free one, so tests running side by side do not collide.
        // The real number can be read once the server has started.
        settings.port = 0;
        settings.bindAddress = "127.0.0.1";
        ASSERT_TRUE(lobby.start(settings));
        // Has to stand between starting the server, which gives the port and the key, and init()
        // of the lobby client, which needs the address.
        lobbyClient.setLobbyAddress(Network::LobbyAddress{"127.0.0.1", lobby.port(), lobby.publicKey()});
        ASSERT_TRUE(lobbyClient.init(&client));
        // The account is ready before the proxies connect. A failed ASSERT in here ends start()
        // alone and not the test.
        account.init(&client, Client::LoginData{user, "secret"});
        ASSERT_TRUE(client.proxies.connect(&client));
    }
    bool frames(const std::function<bool()>& condition)
    {
        // One round moves the server, then the lobby client, then the platform, and then empties
        // the client's and the GUI's queue. In this order an answer can pass through the later
        // steps in the round in which it arrives.
        return TestSupport::pollUntil(condition, [&] {
            lobby.update();
            lobbyClient.update(100.0f);
            platform->update();
            queue->dispatchAll();
            gui->messageQueue().dispatchAll();
        });
    }
    std::vector<std::int32_t> dialogKinds()
    {
        std::vector<std::int32_t> kinds;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            kinds.push_back(entry->kind);
        }
        return kinds;
    }
    Client::UiProxyNet& net() { return client.proxies.net(); }

    TestSupport::StartedCore core;
    Core::RefPtr<Integration::Platform_Win32> platform;
    Core::RefPtr<Core::MessageQueue> queue = Core::makeRef<Core::MessageQueue>();
    Core::RefPtr<NGFxGUI::CGFxPlayer> gui = Core::makeRef<NGFxGUI::CGFxPlayer>();
    Client::GuiSignalDispatcher guiSignals;
    TestSupport::ServerAccessDouble game;
    Client::UserAccount account;
    Client::MainApp lobbyClient;
    LobbyNetClient client;
    net::LobbyServer lobby;
};

// The lobby asks a new user for his password first: the sign-in goes on through the name window,
// whose name signs in with the login's password.
TEST_F(NetProxyLobbyTest, AStoredNameSignsInThroughTheNameWindowAndSignsOffAgain)
{
    start("Hanna");
    net().signIn();
    EXPECT_EQ(dialogKinds(), std::vector<std::int32_t>{70});
    // Waits for the first dialog to give way rather than for a certain one, so a wrong dialog
    // shows up in the next check and not as a wait that runs out.
    ASSERT_TRUE(frames([&] { return dialogKinds().back() != 70; }));
    EXPECT_EQ(dialogKinds().back(), 81) << "asked for an online name";
    EXPECT_TRUE(net().signingIn());

    ASSERT_TRUE(net().openNameWindow());
    // The sign-in is still open, so the name goes out as a second sign-in, and the waiting dialog
    // 70 returns.
    net().changeUserName(Core::WideString(u"Hanna"));
    EXPECT_EQ(dialogKinds().back(), 70);
    // signingIn() falls at success as well as at a final refusal, so the dialog and the account's
    // state below have to tell which it was.
    ASSERT_TRUE(frames([&] { return !net().signingIn(); }));
    EXPECT_EQ(dialogKinds().back(), 77);
    EXPECT_EQ(account.accountState(), Client::UserAccount::kSignedIn);
    EXPECT_EQ(client.proxies.dialogList().dialogFacts("NetworkSignedInOnline").peerName, u"Hanna");
    EXPECT_FALSE(net().nameWindowOpen());

    net().signOff();
    EXPECT_EQ(dialogKinds().back(), 71);
    // Signing off also waits for the lobby: dialog 71 stands until the answer replaces it with 79,
    // and by then the account has no state left.
    ASSERT_TRUE(frames([&] { return dialogKinds().back() == 79; }));
    EXPECT_EQ(account.accountState(), Client::UserAccount::kNone);
}

} // namespace
