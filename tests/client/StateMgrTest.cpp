/*
 * Drives a state manager through its main states, windows and selections and checks what each step
 * leaves behind. goTo puts the manager into a start state and drops the signals, messages, sound
 * contexts and logged calls this caused. The test then queues or requests a change and lets
 * update, switchState or processWindowRequests carry it out. Results are read from the manager and
 * its observation, and from the doubles' logs and queues. The take functions and observed use up
 * what they return, so a call whose result is ignored marks the point from which the next check
 * counts.
 */
#include "StateMgrFixture.h"
#include "VideoOnShow.h"

#include "client/Action/Send/ActionGame.h"
#include "client/State/WindowTable.h"
#include "core/Report.h"
#include "database/Traders/Trader.h"
#include "platform/window/WindowMessages.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using ClientTest::Signal;
using ClientTest::StateMgrFixture;
using States = std::vector<std::uint32_t>;
using Calls = std::vector<std::string>;

// Compares whole log entries, so a part of an entry does not match, and tells nothing about its
// place in the log or how often it occurs.
bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(StateMgrFixture, ANewManagerBootsWithNothingQueuedOpenOrSelected)
{
    // Built without init, unlike the fixture's own manager, so the values below are those the
    // constructor alone gives.
    const StateMgr fresh;
    EXPECT_EQ(fresh.currentState(), StateMgr::kBoot);
    EXPECT_TRUE(fresh.stateQueue().empty());
    EXPECT_TRUE(fresh.windowRequests().empty());
    EXPECT_TRUE(fresh.stateMovies().empty());
    EXPECT_TRUE(fresh.openWindows().empty());
    EXPECT_FALSE(fresh.forced());
    // 255 stands for no local player. Slot 0 cannot, since it is a value that can be set, as the
    // main menu test does before it expects 255 again.
    EXPECT_EQ(fresh.observation().localPlayerSlot(), 255);
    EXPECT_EQ(fresh.observation().convoy(), nullptr);
    EXPECT_EQ(fresh.observation().mapTown(), nullptr);
    EXPECT_EQ(fresh.owner(), nullptr);
}

// A request is judged against the last queued state, or against the current one if the queue is
// empty. Crossing between front end and game puts a transition state before the target: 0x200 or
// 0x400 on the way in, 0x1000 on the way out. Quitting with 0x4000 needs none.
TEST_F(StateMgrFixture, RequestsQueueTheTransitionTheyNeedOrAreRefused)
{
    struct Case {
        const char* what;
        std::uint32_t current;
        States queued;
        std::uint32_t request;
        bool allowed;
        States queue;
        bool forced;
    };
    // From 0x2 a request for 0x20 gives {0x200, 0x20}, but from 0x8 it gives {0x400, 0x20}, since
    // the network front end has its own start. While 0x200 runs with 0x40 queued, a request for
    // 0x2 throws the 0x40 away, queues {0x1000, 0x2} and sets forced, because the start would
    // otherwise go on waiting for its world. A refused request leaves the queue as it was.
    const std::vector<Case> cases = {
        {"the current state", 0x2, {}, 0x2, false, {}, false},
        {"the last queued state", 0x2, {0x200, 0x40}, 0x40, false, {0x200, 0x40}, false},
        {"the current state behind a queued one", 0x20, {0x40}, 0x20, true, {0x40, 0x20}, false},
        {"sea map from the network front end", 0x8, {}, 0x20, true, {0x400, 0x20}, false},
        {"sea map from the main menu", 0x2, {}, 0x20, true, {0x200, 0x20}, false},
        {"town from the main menu", 0x2, {}, 0x40, true, {0x200, 0x40}, false},
        {"town editor from a game", 0x20, {}, 0x4, false, {}, false},
        {"main menu from a game", 0x20, {}, 0x2, true, {0x1000, 0x2}, false},
        {"another game state", 0x20, {}, 0x40, true, {0x40}, false},
        {"another front-end state", 0x2, {}, 0x8, true, {0x8}, false},
        {"quit from the front end", 0x2, {}, 0x4000, true, {0x4000}, false},
        {"quit from a game", 0x80, {}, 0x4000, true, {0x4000}, false},
        {"the front end while a game starts", 0x200, {0x40}, 0x2, true, {0x1000, 0x2}, true},
        {"the front end while a network game starts", 0x400, {0x20}, 0x8, true, {0x1000, 0x8}, true},
        {"a game state while a game starts", 0x200, {}, 0x40, false, {}, false},
        {"the front end while leaving a game", 0x1000, {}, 0x2, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        goTo(c.current);
        // goTo empties the state queue but does not itself reset forced, and two rows set it, so a
        // later row could see the flag of an earlier one.
        state().setForced(false);
        for (const std::uint32_t queued : c.queued) {
            // Pushed and not requested, so that the row's queue stands exactly as written, with no
            // transition added and nothing refused.
            state().pushState(queued);
        }
        EXPECT_EQ(state().requestState(c.request), c.allowed);
        EXPECT_EQ(state().stateQueue(), c.queue);
        EXPECT_EQ(state().forced(), c.forced);
    }
}

// checkStateChange is the part of a request that decides and queues the transition. The target
// itself is not added: asked for 0x40 from 0x2, it leaves {0x200}, and a caller that wants to
// arrive has to queue 0x40 afterwards.
TEST_F(StateMgrFixture, CheckingAChangeQueuesOnlyTheTransitionAndPushingSkipsEveryCheck)
{
    goTo(0x2);
    EXPECT_TRUE(state().checkStateChange(0x40));
    EXPECT_EQ(state().stateQueue(), (States{0x200}));
    // A request for the last queued state would be refused, but the push adds 0x200 a second time.
    state().pushState(0x200);
    EXPECT_EQ(state().stateQueue(), (States{0x200, 0x200}));
}

// Follows a whole start from the main menu. Entering 0x200 starts the server, and the manager then
// stays there with 0x40 queued until both the world and the local player are known. Only then do
// the proxies refresh, the town appear and the autosave get its time.
TEST_F(StateMgrFixture, TheTownWaitsInTheGameStartUntilTheWorldAndTheLocalPlayerAreKnown)
{
    goTo(0x2);
    auto home = Core::makeRef<Database::Town>();
    home->index = 7;
    auto trader = Core::makeRef<Database::Trader>();
    // The town state shows the home town of the local player, so the trader needs one for the
    // observed town to be checked.
    trader->homeTown = home;
    client.options.current.values.game.autosaveTimer = 480;
    // Moves the event list's time to 100, so that the due time further down shows that the timer
    // is added to the present time and does not count from zero.
    client.events.runDue(100.0f);

    // The queue is now {0x200, 0x40}, and the first update takes only the first of the two.
    ASSERT_TRUE(state().requestState(0x40));
    state().update();
    EXPECT_EQ(state().currentState(), 0x200u);
    EXPECT_EQ(client.server.calls, (Calls{"startServer(1)"}));
    EXPECT_EQ(client.server.state, Client::ServerAccess::kStateLocal);

    // This update runs with neither condition met and the next with the world alone. Each must
    // leave 0x40 in the queue, or the wait would end without a target.
    state().update();
    client.server.worldSynchronised = true;
    state().update();
    EXPECT_EQ(state().currentState(), 0x200u) << "the local player is not known yet";
    EXPECT_EQ(state().stateQueue(), (States{0x40}));
    EXPECT_TRUE(services.matching("UiProxySet::refreshForGame").empty());

    observation().setLocalPlayer(trader.get());
    // With the flag set, stateFlagA of the game proxy is false once the town is entered. The next
    // test leaves the flag out and gets true.
    observation().setLocalPlayerFlag(1);
    client.server.localPlayerKnown = true;
    services.clear();
    // Drops the requests queued by setting up the player, so that the comparison below sees only
    // those of the switch.
    observed();
    state().update();
    EXPECT_EQ(state().currentState(), 0x40u);
    EXPECT_TRUE(state().stateQueue().empty());
    EXPECT_EQ(observation().town(), home.get());
    // update also works off the window requests, so the HUD is open at once. After a bare
    // switchState its request would still be waiting for processWindowRequests.
    EXPECT_EQ(openWindowIds(), (States{Client::kWindowMainOverlay, Client::kWindowHud}));
    EXPECT_TRUE(contains(client.server.calls, "connectVoicePeer"));
    ASSERT_NE(client.events.head(), nullptr);
    // The list's time of 100 plus the timer of 480 gives 580.
    EXPECT_FLOAT_EQ(client.events.head()->dueTime(), 580.0f);
    EXPECT_FALSE(client.proxies.game().stateFlagA());
    EXPECT_FALSE(client.proxies.game().stateFlagB());
    // Only the first logged call is compared: the proxies have to be refreshed before the view
    // changes, and the calls that follow are looked up one by one.
    const Calls ready(services.calls().begin(), services.calls().begin() + 1);
    EXPECT_EQ(ready, (Calls{"UiProxySet::refreshForGame"}));
    EXPECT_EQ(observed(), (std::vector<ObserveTest::Observed>{{73, 0, home.get()}}));
    EXPECT_EQ(takeSoundContexts(), (std::vector<std::int32_t>{Client::Sound::kContextTown}));
    EXPECT_TRUE(contains(services.calls(), "ViewMgr::enterTownView"));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{75, 0, -1, 0}}));
}

// A timer of 0 means no autosave. The list must then stay empty, since an event added with 0 would
// be due at once.
TEST_F(StateMgrFixture, WithoutAnAutosaveTimerNoAutosaveIsDue)
{
    goTo(0x200);
    client.options.current.values.game.autosaveTimer = 0;
    // goTo sets both conditions back to false when it is done, so they have to be met again here
    // or the switch would stay in 0x200.
    client.server.worldSynchronised = true;
    client.server.localPlayerKnown = true;
    state().pushState(0x20);
    state().switchState();
    EXPECT_EQ(state().currentState(), 0x20u);
    EXPECT_EQ(client.events.head(), nullptr);
    EXPECT_TRUE(client.proxies.game().stateFlagA()) << "a player record without the flag";
}

// If the server falls back to idle during the start, the world will never arrive and the wait
// would not end. update notices this, reports it and makes a forced request for the main menu,
// which replaces the queued 0x20 by {0x1000, 0x2}.
TEST_F(StateMgrFixture, AGameIdleDuringItsStartReturnsTheClientToTheMainMenu)
{
    const TestSupport::RecordedReports reports;
    goTo(0x2);
    // Game mode 1 asks for a server with a network, which the double then refuses, so the start is
    // entered with the server still idle.
    client.proxies.net().setGameMode(1);
    client.server.networkFails = true;
    ASSERT_TRUE(state().requestState(0x20));
    state().update();
    ASSERT_EQ(state().currentState(), 0x200u);
    EXPECT_EQ(client.server.state, Client::ServerAccess::kStateIdle) << "the host network failed";

    // The idle check and the switch it causes fall into the same update: 0x1000 is already current
    // and only 0x2 is left in the queue.
    state().update();
    EXPECT_EQ(state().currentState(), 0x1000u) << "forced out of the start at once";
    EXPECT_EQ(state().stateQueue(), (States{0x2}));
    EXPECT_FALSE(state().forced()) << "cleared on entering the leave state";
    ASSERT_EQ(reports.lines().size(), 1u);
    EXPECT_NE(reports.lines()[0].find("Report from 'Client::StateMgr::update' : Server is idle during "
                                      "MAIN_INIT_GAME/MAIN_INIT_NET_GAME! Returning to main menu"),
              std::string::npos);

    // The server is idle here too, but idle is what the leave state waits for, so the manager
    // moves on and no second report is written.
    state().update();
    EXPECT_EQ(state().currentState(), 0x2u);
    EXPECT_EQ(reports.lines().size(), 1u);
}

// The argument of startServer depends on the mode first. Mode 1 gives 2 with either network type,
// mode 2 gives 2 for type 0 and 3 for type 1, and modes 0 and 3 give 1.
TEST_F(StateMgrFixture, StartingAGameChoosesTheServerTypeFromTheGameModeAndTheNetworkType)
{
    struct Case {
        std::int32_t mode;
        std::int32_t networkType;
        const char* start;
    };
    const std::vector<Case> cases = {
        {0, 1, "startServer(1)"}, {1, 0, "startServer(2)"}, {1, 1, "startServer(2)"},
        {2, 0, "startServer(2)"}, {2, 1, "startServer(3)"}, {3, 1, "startServer(1)"},
    };
    client.proxies.game().setClient(&client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Coming back to the main menu stops the previous row's game, and goTo then clears the
        // server's calls, so the start is the only call left to compare.
        goTo(0x2);
        client.proxies.net().setGameMode(c.mode);
        client.options.current.values.game.networkType = c.networkType;
        state().pushState(0x200);
        state().switchState();
        EXPECT_EQ(client.server.calls, (Calls{c.start}));
        bool pauseOnTrade = false;
        // Searches the whole queue, since the start may send other requests as well and the place
        // of this one does not matter.
        for (auto* request = sendQueue.head(); request != nullptr; request = request->next()) {
            pauseOnTrade = pauseOnTrade || dynamic_cast<const Client::ActionGamePauseOnTrade*>(request) != nullptr;
        }
        EXPECT_TRUE(pauseOnTrade) << "the pause-on-trade option goes to the server";
        // goTo does not empty the send queue. Without this the request of one row would still be
        // found in the next, and the check could not fail there.
        sendQueue.clear();
        EXPECT_TRUE(contains(services.calls(), "ViewMgr::setGameViews(1)"));
    }
}

// Leaving takes two stages. On entering 0x1000 the server is told to stop, the Translation is
// cleared and the proxies end their session. The main menu follows only when the server is idle,
// and the network proxy's lists are cleared only then.
TEST_F(StateMgrFixture, LeavingTheGameWaitsUntilTheGameIsIdle)
{
    goTo(0x2);
    goTo(0x200);
    goTo(0x20);
    // Set by hand so that there is a running local game to stop, which shows as the change from
    // kStateLocal to kStateStopLocal.
    client.server.state = Client::ServerAccess::kStateLocal;
    client.proxies.net().setClient(&client);
    // Puts one game into the network proxy's list, whose size then shows at which stage the lists
    // are cleared.
    client.proxies.net().onGameFound(0, 1, 3, 0, "10.0.0.3", false);
    ASSERT_TRUE(state().requestState(0x2));
    // Giving any object an id moves nextId on, so that finding it at 1 again proves the clearing.
    client.translation.getId(*Core::makeRef<Database::Town>());
    state().update();
    EXPECT_EQ(state().currentState(), 0x1000u);
    EXPECT_EQ(client.server.state, Client::ServerAccess::kStateStopLocal);
    EXPECT_EQ(client.translation.nextId(), 1u) << "the Translation is cleared";
    EXPECT_EQ(services.matching("UiProxy"),
              Calls{})
        << "the game, network, town-info and video proxies end their session and reset without a log";
    EXPECT_TRUE(contains(client.server.calls, "deregisterLobbyGame")) << "the network proxy leaves the lobby";

    services.clear();
    observed();
    // Two updates while the server is still stopping: neither may take 0x2 from the queue.
    state().update();
    state().update();
    EXPECT_EQ(state().currentState(), 0x1000u);
    EXPECT_EQ(client.proxies.net().games().size(), 1u) << "the lists are kept until the game is idle";

    client.server.finishStop();
    client.server.calls.clear();
    state().update();
    EXPECT_EQ(state().currentState(), 0x2u);
    // The main menu calls stopServer on being entered, as the next test shows with a direct jump
    // from 0x20, so the call appears twice when the way leads through 0x1000.
    EXPECT_EQ(client.server.calls, (Calls{"stopServer", "disconnectVoicePeer", "stopServer"}));
    EXPECT_TRUE(client.proxies.net().games().empty()) << "the network proxy's lists are cleared";
    EXPECT_EQ(client.proxies.net().client(), &client) << "cleared, not reset";
}

// Entering 0x2 does the full clean-up, with views, observation, server, sound and movie. When the
// state before it already has the menu movie open, that movie is taken over instead of being
// loaded anew, and while a video runs the sound context is left alone.
TEST_F(StateMgrFixture, TheMainMenuStopsTheGameAndShowsItsMovieUnlessAVideoRuns)
{
    goTo(0x2);
    goTo(0x8);
    goTo(0x2);
    EXPECT_EQ(state().stateMovies().size(), 1u) << "the network front end handed its movie over";
    goTo(0x20);
    ASSERT_TRUE(state().stateMovies().empty() || state().stateMovies()[0].state == 0x20);
    // A slot and a convoy are set so that there is something to clear. Without them the 255 and
    // the request checked below would prove nothing.
    observation().setLocalPlayerSlot(0);
    const auto convoy = Core::makeRef<Database::Convoy>();
    observation().observeConvoy(convoy.get());

    observed();
    state().pushState(0x2);
    state().switchState();
    EXPECT_EQ(observed(), (std::vector<ObserveTest::Observed>{{74, 0, nullptr}})) << "the observation is cleared";
    const Calls expected = {"ViewMgr::setGameViews(0)", "ViewMgr::enterNoSimView"};
    const Calls calls = services.calls();
    ASSERT_GE(calls.size(), expected.size());
    // Only the end of the log is compared: these two calls come last and in this order, whatever
    // the switch logged before them. The size check above keeps the iterator arithmetic within the
    // log.
    EXPECT_EQ(Calls(calls.end() - static_cast<std::ptrdiff_t>(expected.size()), calls.end()), expected);
    EXPECT_EQ(takeSoundContexts(), (std::vector<std::int32_t>{Client::Sound::kContextMainMenu}));
    EXPECT_EQ(client.server.calls, (Calls{"stopServer"}));
    EXPECT_EQ(observation().localPlayerSlot(), 255);
    ASSERT_EQ(state().stateMovies().size(), 1u);
    EXPECT_EQ(state().stateMovies()[0].state, 0x2u);
    const NGFxGUI::GuiMovieBase* menu = state().stateMovies()[0].movie;
    EXPECT_EQ(TestSupport::GuiMovies::title(menu), "GuiMainMenu");
    EXPECT_EQ(menu->layer(), 3);
    EXPECT_EQ(menu->order(), 0);
    EXPECT_FALSE(menu->isModal());
    EXPECT_EQ(menu->owner(), &client.proxies) << "the movie's screens reach their proxies through its owner";

    // From here until end is called the client counts as showing a video.
    ClientTest::VideoOnShow video(client, client.proxies);
    services.clear();
    takeSoundContexts();
    goTo(0x8);
    const NGFxGUI::GuiMovieBase* kept = state().stateMovies().at(0).movie;
    state().pushState(0x2);
    // A state behind the main menu. The switch enters 0x2 only and leaves this one queued, which
    // is why the queue is cleared further down.
    state().pushState(0x8);
    state().switchState();
    EXPECT_EQ(state().currentState(), 0x2u);
    EXPECT_TRUE(takeSoundContexts().empty()) << "the video plays on";
    EXPECT_TRUE(services.matching("UiProxyGame::showLoadingScreen").empty());
    ASSERT_EQ(state().stateMovies().size(), 1u);
    EXPECT_EQ(state().stateMovies()[0].movie, kept) << "the movie of 0x8 was kept";
    EXPECT_FALSE(kept->isClosed());

    video.end();
    state().clearStateQueue();
    // The first switch takes 0x8 and the second 0x2, which leaves {0x8, 0x2} behind the main menu.
    // The video has ended, so the sound context is set again, but with more states to come no
    // loading screen is shown.
    for (const std::uint32_t queued : {0x8u, 0x2u, 0x8u, 0x2u}) {
        state().pushState(queued);
    }
    state().switchState();
    services.clear();
    observed();
    takeSoundContexts();
    state().switchState();
    EXPECT_EQ(state().currentState(), 0x2u);
    EXPECT_EQ(takeSoundContexts(), (std::vector<std::int32_t>{Client::Sound::kContextMainMenu}));
    EXPECT_TRUE(services.matching("UiProxyGame::showLoadingScreen").empty())
        << "two further states are queued behind the main menu";
}

// Follows the movies along a game: the menu movie lasts through the start, 0x80 replaces it by a
// camera control and a HUD of its own, and 0x20 closes both and opens a fresh camera control.
TEST_F(StateMgrFixture, GameStatesOpenTheirMoviesAndCloseThemOnLeaving)
{
    goTo(0x2);
    goTo(0x200);
    ASSERT_EQ(state().stateMovies().size(), 1u) << "the main menu's movie goes on into the start";
    // The entry now carries the new state's number although the movie is the same one, so the
    // movie is closed on leaving 0x200 and not before.
    EXPECT_EQ(state().stateMovies()[0].state, 0x200u);
    const NGFxGUI::GuiMovieBase* menu = state().stateMovies()[0].movie;
    client.server.worldSynchronised = true;
    client.server.localPlayerKnown = true;
    state().pushState(0x80);
    state().switchState();
    EXPECT_TRUE(menu->isClosed());
    EXPECT_EQ(gui.openTitles(), (std::vector<std::string>{"GuiCameraControl", "GuiHudSeaBattle", "GuiMainOverlay"}))
        << "by layer: the camera control's 2, the sea-battle HUD's 3, the overlay window's 5";
    ASSERT_EQ(state().stateMovies().size(), 2u);
    EXPECT_EQ(state().stateMovies()[1].movie->order(), -1);
    const NGFxGUI::GuiMovieBase* camera = state().stateMovies()[0].movie;
    // The switch asks for the HUD window and then for its close, and both requests wait. Worked
    // off in this order they leave it closed, as the sea battle has its own HUD movie. In the
    // other order the two would lie on top of each other.
    EXPECT_EQ(state().windowRequests(),
              (std::vector<StateMgr::WindowRequest>{{Client::kWindowHud, true}, {Client::kWindowHud, false}}));
    EXPECT_EQ(takeSoundContexts(), (std::vector<std::int32_t>{Client::Sound::kContextSeaBattle}));
    EXPECT_TRUE(contains(services.calls(), "ViewMgr::enterSeaBattleView"));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{75, 0, -1, 0}}));

    // Works off the two HUD requests, so that the queue compared after the next switch holds that
    // switch's request alone.
    state().processWindowRequests();
    services.clear();
    const auto town = Core::makeRef<Database::Town>();
    observation().observeTown(town.get());
    observed();
    client.proxies.net().setPendingVoiceChat(true);
    state().pushState(0x20);
    state().switchState();
    EXPECT_EQ(state().windowRequests(), (std::vector<StateMgr::WindowRequest>{{Client::kWindowHud, true}}));
    EXPECT_TRUE(camera->isClosed());
    // The HUD window is not among the titles yet, because its open request is still in the queue.
    // The main overlay needs no request and is open throughout.
    EXPECT_EQ(gui.openTitles(), (std::vector<std::string>{"GuiCameraControl", "GuiMainOverlay"}))
        << "a new camera control";
    EXPECT_EQ(observed(), (std::vector<ObserveTest::Observed>{{73, 1, nullptr}, {73, 0, nullptr}}));
    EXPECT_EQ(takeSoundContexts(), (std::vector<std::int32_t>{Client::Sound::kContextSeaMap}));
    EXPECT_FALSE(client.proxies.net().hasPendingVoiceChat()) << "applied";
    ASSERT_EQ(state().stateMovies().size(), 1u);
    EXPECT_EQ(state().stateMovies()[0].state, 0x20u);
}

// The network way into a game. 0x8 calls joinServer on entry, the player picks a game from the
// list, and 0x400 sends the join for the picked game and then waits as 0x200 does.
TEST_F(StateMgrFixture, TheNetworkFrontEndJoinsAndTheNetworkGameStartsTheJoin)
{
    goTo(0x2);
    client.proxies.net().setClient(&client);
    state().pushState(0x8);
    state().switchState();
    EXPECT_EQ(client.server.calls, (Calls{"joinServer"}));
    // chooseGame takes a place in the list, so a game has to be found first. This one is at place
    // 0.
    client.proxies.net().onGameFound(0, 1, 9, 0, "10.0.0.9", false);
    client.proxies.net().chooseGame(0);
    EXPECT_FALSE(state().isWindowOpen(Client::UiProxyGame::kLoadingWindow)) << "no loading screen shows";
    ASSERT_TRUE(state().requestState(0x20));
    EXPECT_EQ(state().stateQueue(), (States{0x400, 0x20}));
    state().switchState();
    EXPECT_EQ(state().currentState(), 0x400u);
    EXPECT_TRUE(contains(client.server.calls, "requestJoin")) << "the chosen game is joined";
    EXPECT_TRUE(client.proxies.net().joinPending());
    // goTo left the world and the local player unknown, so 0x20 has to stay queued.
    state().switchState();
    EXPECT_EQ(state().currentState(), 0x400u) << "waits for the world";
}

// Without init there is no client to act on. The switch then does nothing at all: the state is not
// taken from the queue, so it is not lost.
TEST_F(StateMgrFixture, SwitchingNeedsAnOwner)
{
    StateMgr alone;
    alone.pushState(0x2);
    alone.switchState();
    EXPECT_EQ(alone.currentState(), StateMgr::kBoot);
    EXPECT_EQ(alone.stateQueue(), (States{0x2}));
}

TEST_F(StateMgrFixture, QuittingAsksTheMainLoopToEnd)
{
    goTo(0x2);
    ASSERT_TRUE(state().requestState(0x4000));
    state().switchState();
    EXPECT_EQ(state().currentState(), 0x4000u);
    MSG message{};
    // PeekMessageW returns at once when no message is there, so a missing quit fails the check and
    // does not hang the test.
    EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    // The window messages are not part of the fixture, so they are reset by hand to keep the quit
    // from reaching other tests.
    window::resetMessages();
}

using StateMgrDeathTest = StateMgrFixture;

// GoogleTest runs suites whose names end in DeathTest before the others. Entering and leaving a
// state each have their own check, and each names the state in decimal.
TEST_F(StateMgrDeathTest, StatesWithoutAMeaningAreFatal)
{
    // In this style the child process starts the test program afresh and runs the test up to the
    // statement, so it does not inherit threads in an unclear condition.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first three are single bits that belong to no state. 0x3 joins two bits, which shows
    // that a state is compared as a whole number and not as a mask.
    for (const std::uint32_t unknown : {0x10u, 0x100u, 0x800u, 0x3u}) {
        SCOPED_TRACE(unknown);
        // goTo stands inside the statement, so the whole way runs in the child, and the fixture of
        // the parent stays as it was.
        EXPECT_DEATH(
            {
                goTo(0x2);
                state().pushState(unknown);
                state().switchState();
            },
            "enterNextMainState' :\nUnknown client state " + std::to_string(unknown) + "\n");
    }
    // 0x4000 can be entered but has no way out: once the client is quitting, any further switch is
    // fatal. 16384 is 0x4000 in decimal.
    EXPECT_DEATH(
        {
            goTo(0x4000);
            state().pushState(0x2);
            state().switchState();
        },
        "leaveCurrentMainState' :\nUnknown client state 16384");
}

// For a window with requests waiting, the last of them decides and not what is on screen. That is
// why a close in the queue lets exactly one more open through.
TEST_F(StateMgrFixture, ASecondOpenRequestWaitsForTheFirstWhileACloseLetsTheNextOpenThrough)
{
    goTo(0x40);
    EXPECT_TRUE(state().requestWindow(0, true));
    EXPECT_FALSE(state().requestWindow(0, true));
    // The window counts as open while its request is still waiting, before there is a movie.
    EXPECT_TRUE(state().isWindowOpen(0));
    state().processWindowRequests();
    const NGFxGUI::GuiMovieBase* trade = windowMovie(0);
    ASSERT_EQ(TestSupport::GuiMovies::title(trade), "GuiTrade");
    EXPECT_TRUE(trade->isModal()) << "the trade window takes the focus";
    EXPECT_EQ(trade->layer(), 4);
    EXPECT_FALSE(state().requestWindow(0, true)) << "already open";

    services.clear();
    observed();
    EXPECT_TRUE(state().requestWindow(0, false));
    EXPECT_TRUE(state().requestWindow(0, true));
    EXPECT_FALSE(state().requestWindow(0, true));
    // Both requests are carried out in order and do not cancel each other out, so the player gets
    // a new movie in place of the old one.
    state().processWindowRequests();
    EXPECT_TRUE(trade->isClosed());
    EXPECT_NE(windowMovie(0), trade) << "closed, then opened again";
    EXPECT_EQ(TestSupport::GuiMovies::title(windowMovie(0)), "GuiTrade");
    const States open = openWindowIds();
    // Opening again must not leave a second entry for the same window, or a later close would miss
    // one of them.
    EXPECT_EQ(std::count(open.begin(), open.end(), 0u), 1);
    EXPECT_TRUE(state().windowRequests().empty());
}

// Only a close by request that really closes something posts notices. Opening posts none, and
// neither does a close of a window that was not open.
TEST_F(StateMgrFixture, ClosingAWindowPostsTheTwoClosedNotices)
{
    goTo(0x20);
    ASSERT_TRUE(state().requestWindow(3, true));
    state().processWindowRequests();
    EXPECT_TRUE(takeMessages().empty());
    ASSERT_TRUE(state().requestWindow(3, false));
    state().processWindowRequests();
    // The second notice carries the window above its low 16 bits: for window 3 that is 15369 +
    // 196608 = 211977. The first is the same for any window.
    EXPECT_EQ(takeMessages(), (States{15113, 15369 + 3 * 65536}));
    EXPECT_FALSE(state().isWindowOpen(3));

    ASSERT_TRUE(state().requestWindow(3, false)) << "a close is always allowed";
    state().processWindowRequests();
    EXPECT_TRUE(takeMessages().empty()) << "nothing was open";
}

// Opening depends on the table's states for the window, closing only on the window being in the
// table. Otherwise a window could be left on screen in a state that does not allow it.
TEST_F(StateMgrFixture, WindowsOpenOnlyInTheStatesTheTableAllows)
{
    struct Case {
        std::uint32_t state;
        std::uint32_t window;
        bool allowed;
    };
    // Window 0 is allowed in 0x20 and 0x40 but not in 0x80, window 8 in 0x40 but not in 0x20. 68
    // is the first number past the table, and 1000 lies far outside it, so both have to be refused
    // before a row is read.
    const std::vector<Case> cases = {
        {0x2, 0, false},  {0x20, 0, true},    {0x40, 0, true},   {0x80, 0, false}, {0x40, 8, true},
        {0x20, 8, false}, {0x2, 43, true},    {0x20, 43, false}, {0x4, 67, true},  {0x2, 67, false},
        {0x2, 46, true},  {0x1000, 46, true}, {0x2, 41, true},   {0x200, 41, false}, {0x200, 46, true},
        {0x2, 68, false}, {0x2, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " window " + std::to_string(c.window));
        goTo(c.state);
        EXPECT_EQ(state().canOpenWindow(c.window, true), c.allowed);
        EXPECT_EQ(state().canOpenWindow(c.window, false), c.window < Client::kGuiWindowCount);
    }

    goTo(0x2);
    ASSERT_TRUE(state().requestState(0x40));
    // Window 0 is not allowed in the current 0x2, but the queue is {0x200, 0x40} and 0x40 allows
    // it.
    EXPECT_TRUE(state().requestWindow(0, true)) << "the last queued state decides";
    EXPECT_FALSE(state().requestWindow(68, false));
    // pushWindowRequest makes no checks, so the number past the table reaches
    // processWindowRequests, which has to drop both the open and the close by itself.
    state().pushWindowRequest(68, true);
    state().pushWindowRequest(68, false);
    state().processWindowRequests();
    EXPECT_EQ(openWindowIds(), (States{Client::kWindowMainOverlay, 0}));
}

// The window number is the row's index, so inserting or moving a row would renumber the windows.
// The samples from the start, the middle and the end of the table would show such a shift.
TEST_F(StateMgrFixture, TheWindowTableHoldsEveryWindowOfTheGui)
{
    const auto& table = Client::kGuiWindows;
    EXPECT_STREQ(table[0].movie, "ui/GuiTrade.swf");
    EXPECT_STREQ(table[7].movie, "ui/GuiOrganizeShips.swf");
    EXPECT_STREQ(table[34].movie, "ui/GuiStadtratProjektAbstimmung.swf");
    EXPECT_STREQ(table[67].movie, "ui/GuiTownEditor.swf");
    EXPECT_FALSE(table[1].focus);
    EXPECT_EQ(table[1].layer, 3);
    EXPECT_EQ(table[1].order, -1);
    EXPECT_EQ(table[58].layer, 5);
    EXPECT_EQ(table[65].order, 900);
    EXPECT_EQ(table[66].order, 999);
    // All 32 bits are set, so no state closes or refuses this window.
    EXPECT_EQ(table[66].allowedStates, 0xFFFFFFFFu);
    int unfocused = 0;
    for (const auto& row : table) {
        unfocused += row.focus ? 0 : 1;
    }
    EXPECT_EQ(unfocused, 6) << "the HUDs, convoy list, overlays and town editor";
}

TEST_F(StateMgrFixture, EveryWindowOfTheTableHasItsMovieInTheBundledData)
{
    TestSupport::RecordedReports reports;
    for (const Client::GuiWindow& row : Client::kGuiWindows) {
        const NGFxGUI::GuiMovieBase* movie = player->createMovie(row.movie, nullptr, row.focus, row.layer, row.order);
        ASSERT_NE(movie, nullptr) << row.movie;
        // Cuts off the folder: "ui/GuiTrade.swf" becomes "GuiTrade.swf", and the movie's title has
        // to be that name without its ending.
        const std::string name = std::string(row.movie).substr(3);
        EXPECT_EQ(TestSupport::GuiMovies::title(movie) + ".swf", name);
        EXPECT_EQ(movie->isModal(), row.focus);
    }
    EXPECT_TRUE(reports.lines().empty());
    // These movies were made directly on the player, so the manager has no entries for them and
    // would not close them.
    player->closeAllMovies();
}

// A failed load uses up its request and leaves no entry. The requests behind it are still carried
// out, and the window can be asked for again because it counts neither as open nor as waiting.
TEST_F(StateMgrFixture, AMovieThatFailsToLoadLeavesItsWindowClosed)
{
    goTo(0x20);
    gui.remove("guilogbook.swf");
    ASSERT_TRUE(state().requestWindow(3, true));
    ASSERT_TRUE(state().requestWindow(2, true));
    state().processWindowRequests();
    EXPECT_EQ(openWindowIds(), (States{Client::kWindowMainOverlay, 2}));
    EXPECT_FALSE(state().isWindowOpen(3));
    EXPECT_TRUE(state().requestWindow(3, true));
}

// Windows that a switch closes are dropped quietly, in contrast to a close by request. Those the
// next state allows stay open with their entries.
TEST_F(StateMgrFixture, ASwitchClosesTheWindowsTheNextStateDoesNotAllowWithoutNotices)
{
    goTo(0x40);
    for (const std::uint32_t window : {8u, 3u, 10u, 2u}) {
        ASSERT_TRUE(state().requestWindow(window, true));
    }
    state().processWindowRequests();
    // No HUD is among them: goTo jumped straight to 0x40, while the way through 0x200 opens one.
    ASSERT_EQ(openWindowIds(), (States{65, 8, 3, 10, 2}));

    ASSERT_TRUE(state().requestWindow(8, false));
    state().processWindowRequests();
    // Removing 8 from {65, 8, 3, 10, 2} moves the 2 into its place, so the order of the entries is
    // not the order of opening.
    EXPECT_EQ(openWindowIds(), (States{65, 2, 3, 10})) << "the last entry takes the closed one's place";
    // Drops the notices of the requested close, so that the check after the switch concerns the
    // switch alone.
    takeMessages();

    ASSERT_TRUE(state().requestState(0x20));
    state().switchState();
    EXPECT_EQ(openWindowIds(), (States{65, 2, 3}));
    EXPECT_TRUE(takeMessages().empty());

    // With true the windows go even if the given state allows them: 65, 2 and 3 have just passed
    // the check for 0x20 and are closed all the same.
    state().closeWindowsForState(0x20, true);
    EXPECT_TRUE(openWindowIds().empty());
}

// A ship laid up in the town being left cannot stay selected on the sea map. One laid up elsewhere
// or at sea can. The second ship is let go in each case.
TEST_F(StateMgrFixture, LeavingTheTownLetsGoOfAShipLyingThereAndOfTheSecondShip)
{
    auto town = Core::makeRef<Database::Town>();
    auto other = Core::makeRef<Database::Town>();
    struct Case {
        const char* what;
        Database::Town* lyingIn;
        bool released;
    };
    const std::vector<Case> cases = {
        {"laid up in the town", town.get(), true},
        {"laid up elsewhere", other.get(), false},
        {"at sea", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        goTo(0x40);
        auto ship = Core::makeRef<Database::Ship>();
        ship->setLayUpLocation(c.lyingIn);
        auto second = Core::makeRef<Database::Ship>();
        // Set on the observation directly, which sends no signal, so the signals read after the
        // switch all come from the switch.
        observation().observeTown(town.get());
        observation().observeShip(ship.get());
        observation().observeSecondShip(second.get());
        client.proxies.trade().setMarketState(true, Client::UiProxyTrade::kConvoyTown);
        services.clear();
        state().pushState(0x20);
        state().switchState();
        EXPECT_EQ(observation().ship() == nullptr, c.released);
        EXPECT_EQ(observation().secondShip(), nullptr);
        EXPECT_FALSE(client.proxies.trade().isOpen()) << "the building screens are closed";
        // One signal for each ship let go: two when the ship lies in this town, otherwise one for
        // the second ship alone.
        const std::vector<Signal> released(c.released ? 2 : 1, Signal{15, 0, -1, 0});
        std::vector<Signal> signals = takeSignals();
        signals.pop_back(); // the sea map's own
        EXPECT_EQ(signals, released);
    }
}

// Before the release there is something of each kind: an open window, a state movie, a queued
// state and a window request not yet worked off. Releasing posts no closed notices, even for the
// open window.
TEST_F(StateMgrFixture, ReleasingClosesEverythingAndLetsTheClientGo)
{
    goTo(0x20);
    ASSERT_TRUE(state().requestWindow(3, true));
    state().processWindowRequests();
    state().pushState(0x40);
    state().requestWindow(2, true);
    state().release();
    EXPECT_TRUE(state().openWindows().empty());
    EXPECT_TRUE(state().stateMovies().empty());
    EXPECT_TRUE(state().stateQueue().empty());
    EXPECT_TRUE(state().windowRequests().empty());
    EXPECT_EQ(state().owner(), nullptr);
    EXPECT_TRUE(takeMessages().empty());
}

// The observation holds at most one of convoy, cart train and map town, so selecting one lets go
// of the others. Selecting what is already selected changes nothing and sends no signal.
TEST_F(StateMgrFixture, SelectingAConvoyOrCartTrainDropsTheOtherAndTheMapTown)
{
    auto convoy = Core::makeRef<Database::Convoy>();
    auto trek = Core::makeRef<Database::Trek>();
    auto town = Core::makeRef<Database::Town>();
    goTo(0x20);

    state().selectTrek(trek.get());
    state().selectTown(town.get());
    ASSERT_EQ(observation().trek(), nullptr) << "a map town drops the cart train";
    state().selectTrek(trek.get());
    EXPECT_EQ(observation().mapTown(), nullptr);
    services.clear();
    observed();
    takeSignals();

    state().selectConvoy(convoy.get());
    EXPECT_EQ(observation().convoy(), convoy.get());
    EXPECT_EQ(observation().trek(), nullptr);
    // The convoy is set before the cart train is let go, and the two requests go out in that
    // order.
    EXPECT_EQ(observed(), (std::vector<ObserveTest::Observed>{{74, 0, convoy.get()}, {77, 255, nullptr}}));
    state().selectConvoy(convoy.get());
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{12, 0, -1, 0}})) << "only a change is signalled";

    state().selectTrek(trek.get());
    EXPECT_EQ(observation().convoy(), nullptr);
    EXPECT_EQ(observation().trek(), trek.get());
    state().selectTrek(trek.get());
    state().selectTrek(nullptr);
    EXPECT_EQ(observation().trek(), nullptr);
    // One signal for taking the cart train, with none added for the convoy it replaced, and one
    // for clearing it. The repeated selection sends none.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{12, 0, -1, 0}, {12, 0, -1, 0}}));

    // The second convoy has a place of its own, which follows the same rule that only a change is
    // signalled.
    state().selectSecondConvoy(convoy.get());
    state().selectSecondConvoy(convoy.get());
    EXPECT_EQ(observation().secondConvoy(), convoy.get());
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{12, 0, -1, 0}}));
}

// A map town excludes convoy and ship, and a ship excludes the map town. Convoy and ship can be
// selected together.
TEST_F(StateMgrFixture, SelectingATownOrShipClearsTheirCompetingSelections)
{
    auto convoy = Core::makeRef<Database::Convoy>();
    auto ship = Core::makeRef<Database::Ship>();
    auto town = Core::makeRef<Database::Town>();
    goTo(0x20);
    state().selectConvoy(convoy.get());
    state().selectShip(ship.get());
    takeSignals();

    state().selectTown(town.get());
    EXPECT_EQ(observation().mapTown(), town.get());
    EXPECT_EQ(observation().convoy(), nullptr);
    EXPECT_EQ(observation().ship(), nullptr);
    state().selectTown(town.get());
    // A single signal covers the new town and the convoy and ship dropped with it.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{12, 0, -1, 0}}));

    state().selectShip(ship.get());
    EXPECT_EQ(observation().mapTown(), nullptr);
    state().selectShip(ship.get());
    // The ship's own signal comes first, then the one for the map town it drops. Selecting the
    // same ship again adds nothing.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{15, 0, -1, 0}, {12, 0, -1, 0}}));

    state().selectSecondShip(ship.get());
    state().selectSecondShip(ship.get());
    state().selectSecondShip(nullptr);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{15, 0, -1, 0}, {15, 0, -1, 0}}));
}

// A newly selected battle ship sends signal 51 and two messages, then signal 52 for each damaged
// part: 9 for the hull, 10 for the sails. The screens then know the damage at once and need not
// wait for the next hit.
TEST_F(StateMgrFixture, SelectingABattleShipTellsTheScreensOfItsDamage)
{
    struct Case {
        const char* what;
        std::uint32_t hitPoints;
        std::uint32_t maximumHitPoints;
        std::uint32_t sails;
        std::uint32_t maximumSails;
        bool mapped;
        std::vector<Signal> signals;
    };
    // Damage means below the maximum: 99 of 100 hit points gives {52, 9, 1, 0}, while 0 of 0 is
    // not below and gives nothing. The third number is the ship's network id, or -1 if it has
    // none.
    const std::vector<Case> cases = {
        {"undamaged", 100, 100, 40, 40, true, {{51, 0, -1, 0}}},
        {"hull damaged", 99, 100, 40, 40, true, {{51, 0, -1, 0}, {52, 9, 1, 0}}},
        {"sails damaged", 100, 100, 39, 40, true, {{51, 0, -1, 0}, {52, 10, 1, 0}}},
        {"both, without a network id", 1, 100, 0, 40, false, {{51, 0, -1, 0}, {52, 9, -1, 0}, {52, 10, -1, 0}}},
        {"without maxima", 0, 0, 0, 0, true, {{51, 0, -1, 0}}},
    };
    goTo(0x80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hit points belong to the ship the battle ship is built over, the sails to the battle
        // ship itself, so the two are set on different objects.
        auto hull = Core::makeRef<Database::Ship>();
        hull->setMaximumHitPoints(c.maximumHitPoints);
        hull->setHitPoints(c.hitPoints);
        auto ship = Core::makeRef<Database::SeaBattleShip>();
        ship->initialize(nullptr, hull.get());
        ship->setTypeFigures(c.sails, c.maximumSails);
        // Starts the ids again, so that a mapped ship gets id 1 in each row.
        client.translation.clear();
        if (c.mapped) {
            client.translation.getId(*ship);
        }
        takeMessages();
        state().selectBattleShip(ship.get());
        EXPECT_EQ(observation().seaBattleShip(), ship.get());
        EXPECT_EQ(takeSignals(), c.signals);
        EXPECT_EQ(takeMessages(), (States{5897, 6153}));
        state().selectBattleShip(ship.get());
        EXPECT_TRUE(takeSignals().empty());
        EXPECT_TRUE(takeMessages().empty());
    }
    // Letting go of the ship is a change like any other and is announced, but with no ship there
    // is no damage to tell.
    state().selectBattleShip(nullptr);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{51, 0, -1, 0}}));
    EXPECT_EQ(takeMessages(), (States{5897, 6153}));
}

// setCurrentTown works only in 0x40. Elsewhere it does nothing, since the switch into the town
// chooses the town to show.
TEST_F(StateMgrFixture, OnlyTheTownStateShowsAnotherTown)
{
    auto first = Core::makeRef<Database::Town>();
    first->index = 3;
    auto second = Core::makeRef<Database::Town>();
    second->index = 12;
    goTo(0x20);
    state().setCurrentTown(second.get());
    EXPECT_EQ(observation().town(), nullptr);

    goTo(0x40);
    observation().observeTown(first.get());
    services.clear();
    observed();
    // The town already shown: the view is not entered again and the town's sound context does not
    // start anew.
    state().setCurrentTown(first.get());
    EXPECT_TRUE(services.calls().empty());
    EXPECT_TRUE(takeSoundContexts().empty());
    // Another town repeats what entering the state does for view, sound and signal, but without a
    // switch, so no window or movie is touched.
    state().setCurrentTown(second.get());
    EXPECT_EQ(observation().town(), second.get());
    EXPECT_EQ(services.calls(), (Calls{"ViewMgr::enterTownView"}));
    EXPECT_EQ(observed(), (std::vector<ObserveTest::Observed>{{73, 0, second.get()}}));
    EXPECT_EQ(takeSoundContexts(), (std::vector<std::int32_t>{Client::Sound::kContextTown}));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{75, 0, -1, 0}}));
}

} // namespace
