// The market proxy, the game proxy's controls and the town list over a client whose state
// manager, send queue and GUI signals are real: requests are read back from the send queue,
// window requests from the state manager.
#include "client/PostedMessages.h"
#include "../VideoOnShow.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/ActionTrade.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "client/Simulation/Simulation.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "support/ProxyFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Client::UiProxyTrade;
using Client::StateMgr;

// Puts the market proxy, the game proxy and the town list through their calls and reads the
// outcome from the send queue, the state manager and the GUI signals. A trade test sets up town,
// convoy and offices, opens the market, selects a good, sets signed slider steps, lets recompute
// work out amount, total and validity, and then commits. A change of main state can drop the
// linked player, the town list or the simulation's world, so goTo comes before those are set.
// Requests and signals pile up until they are cleared or taken.
class MarketTest : public ClientTest::ProxyFixture {
protected:
    static constexpr std::uint32_t kGood = 3;

    MarketTest()
    {
        connectProxies();
        // An unlimited market puts no bound on what is sold to it, so amounts are cut only by
        // stock, cargo room or money.
        market->setCapacity(Database::GoodsContainer::kUnlimited);
        town->setMarket(market.get());
        // Index 1 selects this town's row in the world's and the rules' tables and its name key,
        // so tests that need those tables give them two rows.
        town->index = 1;
        makeLocal(player.get());
    }
    ~MarketTest() override
    {
        // Initializing with nulls makes the convoy let go of its trader and cargo before the
        // fixture's own references are released.
        convoy->initialize(nullptr, nullptr, 0);
        for (const auto& office : player->offices) {
            office->initialize(nullptr, nullptr, nullptr, nullptr); // the office and its owner hold each other
        }
    }

    // A convoy of the trader lying in the town, holding the units of the good.
    Core::RefPtr<Database::Convoy> convoyIn(Database::Town* where, Database::Trader* owner, std::uint32_t units)
    {
        auto made = Core::makeRef<Database::Convoy>();
        auto cargo = Core::makeRef<Database::GoodsContainer>();
        cargo->setCapacity(1000);
        cargo->setGoods(kGood, units, 10.0f);
        made->initialize(owner, cargo.get(), 0);
        made->setLocation(where);
        return made;
    }
    Database::Office* officeIn(Database::Town* where)
    {
        auto made = Core::makeRef<Database::Office>();
        auto storage = Core::makeRef<Database::LimitedContainer>();
        made->initialize(player.get(), where, storage.get(), nullptr);
        // The local reference ends with this function; the player's list keeps the office alive,
        // which is what makes returning a raw pointer valid.
        player->offices.push_back(made.get());
        return made.get();
    }
    void openMarket(bool viewOnly = false)
    {
        // The state changes first, because that may drop what is observed; the queue is emptied
        // just before opening, so that the requests found afterwards come from the opening itself.
        goTo(StateMgr::kTown);
        observation().observeTown(town.get());
        sendQueue.clear();
        trade().open(viewOnly);
    }
    UiProxyTrade& trade() { return client.proxies.trade(); }

    // The town-trade requests queued, their towns in order; other requests are counted apart.
    std::vector<const Database::Town*> townTrades()
    {
        std::vector<const Database::Town*> towns;
        for (auto* request = sendQueue.head(); request != nullptr; request = request->next()) {
            // Requests of another type fail the cast and are skipped. A request with a null town
            // is kept as a null entry: that is how a closed market is reported.
            if (const auto* trade = dynamic_cast<const Client::ActionPlayerTownTrade*>(request)) {
                towns.push_back(trade->payload().town.get());
            }
        }
        return towns;
    }

    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::TradeContainer> market = Core::makeRef<Database::TradeContainer>();
    // Members are initialized in the order of their declaration and convoyIn uses the town and the
    // player, so the convoy must stay below both.
    Core::RefPtr<Database::Convoy> convoy = convoyIn(town.get(), player.get(), 150);
};

TEST(TradeCurve, TheSliderStepsFollowTheCurveToTheWholeScale)
{
    struct Case {
        std::uint32_t scale;
        std::uint32_t steps;
        std::uint32_t amount;
    };
    // The curve gets steeper every ten steps. At scale 200 a step is worth 1, then 2, 5 and 12
    // units: step 31 is 10 + 20 + 50 + 12 = 92. Steps beyond 40 stay at the whole scale. At 150,
    // step 39 gives 135, while the share seen at 200 (188, or 94 percent) would give 141, so
    // amounts do not carry over exactly from one scale to another.
    const Case cases[] = {
        {200, 0, 0},     {200, 10, 10},   {200, 11, 12},   {200, 20, 30},   {200, 21, 35},
        {200, 30, 80},   {200, 31, 92},   {200, 35, 140},  {200, 36, 152},  {200, 39, 188},
        {200, 40, 200},  {200, 55, 200},  {1000, 10, 50},  {1000, 31, 460}, {150, 39, 135},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiProxyTrade::amountForSteps(c.scale, c.steps), c.amount) << c.scale << " / " << c.steps;
    }
}

TEST_F(MarketTest, WithoutConvoyCartTrainOrOfficeTheMarketOpensViewOnlyWithEmptyRows)
{
    observation().observeConvoy(nullptr);
    auto elsewhere = Core::makeRef<Database::Town>();
    auto away = convoyIn(elsewhere.get(), player.get(), 10);
    auto foreign = convoyIn(town.get(), Core::makeRef<Database::Trader>().get(), 10);
    // The cast gives the null entry the pointer type of the others, without which the braced list
    // would have no single type to loop over.
    for (Database::Convoy* selected : {static_cast<Database::Convoy*>(nullptr), away.get(), foreign.get()}) {
        observation().observeConvoy(selected);
        openMarket();
        EXPECT_TRUE(trade().isOpen());
        EXPECT_TRUE(trade().isViewOnly()) << "a convoy elsewhere or of another trader is no party";
        EXPECT_EQ(trade().pair(), UiProxyTrade::kNoPair);
        EXPECT_EQ(trade().convoy(), nullptr);
        EXPECT_EQ(trade().rows()[kGood].own.amount, 0u);
        EXPECT_EQ(state().windowRequests().back(), (StateMgr::WindowRequest{UiProxyTrade::kWindow, true}));
        EXPECT_EQ(townTrades(), (std::vector<const Database::Town*>{town.get()}));
        trade().close();
        away->initialize(nullptr, nullptr, 0);
    }
    // The fixture's destructor releases only its own convoy and the player's offices, so a convoy
    // made by a test lets go of its trader here.
    foreign->initialize(nullptr, nullptr, 0);
}

TEST_F(MarketTest, ClosingTellsTheServerNoMarketIsOpenAndForgetsTheTradeTown)
{
    auto other = Core::makeRef<Database::Town>();
    goTo(StateMgr::kTown);
    observation().observeTown(town.get());
    observation().observeTradeTown(other.get());
    sendQueue.clear();
    trade().open(true);
    EXPECT_EQ(trade().town(), other.get()) << "the trade town comes first";
    trade().close();
    EXPECT_FALSE(trade().isOpen());
    EXPECT_EQ(trade().town(), nullptr);
    EXPECT_EQ(observation().tradeTown(), nullptr);
    EXPECT_EQ(townTrades(), (std::vector<const Database::Town*>{other.get(), nullptr}));
    EXPECT_EQ(state().windowRequests().back(), (StateMgr::WindowRequest{UiProxyTrade::kWindow, false}));
}

TEST_F(MarketTest, ARefusedWindowTurnsTheOpeningIntoAClose)
{
    goTo(StateMgr::kTown);
    observation().observeTown(town.get());
    state().pushWindowRequest(UiProxyTrade::kWindow, true); // one open request is pending already
    sendQueue.clear();
    trade().open(false);
    EXPECT_FALSE(trade().isOpen());
    // Only the closing null is queued: when the window is refused, the town is not named to the
    // server at all.
    EXPECT_EQ(townTrades(), (std::vector<const Database::Town*>{nullptr}));
}

TEST_F(MarketTest, TheSwitchCyclesThePairsOfTheParties)
{
    observation().observeConvoy(convoy.get());
    openMarket();
    EXPECT_FALSE(trade().isViewOnly());
    EXPECT_EQ(trade().pair(), UiProxyTrade::kConvoyTown);
    trade().switchParties();
    EXPECT_EQ(trade().pair(), UiProxyTrade::kConvoyTown) << "only a convoy: the pair stays";
    EXPECT_EQ(trade().rows()[kGood].own.amount, 150u);

    officeIn(town.get());
    trade().close();
    openMarket();
    std::vector<std::int32_t> pairs{trade().pair()};
    for (int i = 0; i < 3; ++i) {
        trade().switchParties();
        pairs.push_back(trade().pair());
    }
    // Three switches lead round the three pairs and back to the first. The free trade test below
    // needs this order too, since it expects one switch to reach convoy and office.
    EXPECT_EQ(pairs, (std::vector<std::int32_t>{0, 2, 1, 0}));
}

TEST_F(MarketTest, SellingTheWholeSmallStockClampsTheAmountAndMovesTheSliderBack)
{
    observation().observeConvoy(convoy.get());
    openMarket();
    trade().selectGood(kGood);
    // Negative steps sell and positive ones buy. Full scale asks for 200 but the convoy holds 150,
    // so the amount is cut and the slider moves to the first step whose amount covers it, keeping
    // its sign.
    trade().setSteps(-40);
    trade().recompute();
    EXPECT_TRUE(trade().isSell());
    EXPECT_EQ(trade().amount(), 150u) << "the scale of 200 clamped to the stock";
    EXPECT_EQ(trade().steps(), -36) << "step 35 gives 140, 36 gives 152";

    market->setGoods(kGood, 90, 0.0f);
    // The steps are set again because the last recompute moved them. Buying 200 is then cut to the
    // market's 90.
    trade().setSteps(40);
    trade().recompute();
    EXPECT_FALSE(trade().isSell());
    EXPECT_EQ(trade().amount(), 90u) << "buying offers the whole market stock";

    // The cargo now holds 150 with a capacity of 100. As an unsigned difference the room would
    // wrap to a huge number, so it has to be held at 0.
    convoy->cargo()->setCapacity(100);
    trade().setSteps(40);
    trade().recompute();
    EXPECT_EQ(trade().amount(), 0u) << "an over-full cargo has no room left";
}

TEST_F(MarketTest, WithTheOfficeAsMarketSideTheTradeIsFreeAndTheCommitSendsIt)
{
    officeIn(town.get());
    observation().observeConvoy(convoy.get());
    openMarket();
    // Convoy and office both belong to the player, so this pair moves goods without a price: the
    // total is 0, and recompute succeeds although there is neither money nor a world to price
    // them.
    trade().switchParties();
    ASSERT_EQ(trade().pair(), UiProxyTrade::kConvoyOffice);
    trade().selectGood(kGood);
    trade().setSteps(-10);
    EXPECT_TRUE(trade().recompute());
    EXPECT_EQ(trade().total(), 0);
    EXPECT_EQ(trade().selection().unitPrice, 0);
    sendQueue.clear();
    trade().commit();
    const auto trades = queued<Client::ActionTrade>();
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0]->payload().convoy.get(), convoy.get());
    EXPECT_EQ(trades[0]->payload().good, kGood);
    EXPECT_EQ(trades[0]->payload().amount, 10u);
    EXPECT_TRUE(trades[0]->payload().sell);
    EXPECT_EQ(trade().selection().good, Client::UiTradeRow::kNoGood) << "the slider goes back to zero";
    EXPECT_EQ(trade().steps(), 0);

    // The first commit cleared the selection, so repeating it must not send the trade twice.
    sendQueue.clear();
    trade().commit();
    EXPECT_TRUE(queued<Client::ActionTrade>().empty()) << "nothing selected, nothing sent";
}

TEST_F(MarketTest, APurchaseBeyondTheMoneyIsNotSent)
{
    observation().observeConvoy(convoy.get());
    openMarket();
    market->setGoods(kGood, 100, 0.0f);
    trade().selectGood(kGood);
    trade().setSteps(20);
    EXPECT_FALSE(trade().recompute()) << "no money, and no prices without the world";
    sendQueue.clear();
    // Commit is called although recompute returned false, to show that it checks validity itself
    // and does not rely on the caller.
    trade().commit();
    EXPECT_TRUE(queued<Client::ActionTrade>().empty());
}

TEST_F(MarketTest, CyclingOfficesWrapsAndASingleOfficeStays)
{
    Database::Office* first = officeIn(town.get());
    openMarket();
    trade().cycleOffice(true);
    EXPECT_EQ(trade().office(), first) << "one office: it stays";
    trade().cycleOffice(false);
    EXPECT_EQ(trade().office(), first);

    auto second = Core::makeRef<Database::Town>();
    Database::Office* last = officeIn(second.get());
    takeSignals();
    // From position 0 a step back leads to position 1, the last. Changing the office also moves
    // the trade town along and sets the office and town pair.
    trade().cycleOffice(false);
    EXPECT_EQ(trade().office(), last) << "backward from the first wraps to the last";
    EXPECT_EQ(trade().town(), second.get());
    EXPECT_EQ(trade().pair(), UiProxyTrade::kOfficeTown);
    EXPECT_EQ(observation().tradeTown(), second.get());
    EXPECT_EQ(takeSignals(), (std::vector<ClientTest::Signal>{{6, 0, -1, 0}}));
    trade().cycleOffice(true);
    EXPECT_EQ(trade().office(), first) << "forward from the last wraps to the first";
    trade().close();
}

TEST_F(MarketTest, TheTradePauseFollowsTheOption)
{
    for (const bool option : {true, false}) {
        client.options.current.values.game.pauseTrade = option;
        // openMarket empties the queue, so the second pass does not see the pause requests of the
        // first. With the option on, opening sets the pause and closing lifts it, giving 1 and 0.
        openMarket();
        trade().close();
        std::vector<std::uint32_t> pauses;
        for (const auto* pause : queued<Client::ActionGamePause>()) {
            EXPECT_EQ(pause->payload().bits, Client::ActionGamePause::kMarketTrade);
            pauses.push_back(pause->payload().set ? 1 : 0);
        }
        EXPECT_EQ(pauses, option ? (std::vector<std::uint32_t>{1, 0}) : std::vector<std::uint32_t>{})
            << "option " << option;
    }
}

// The game proxy's speed, quit, view kind and loading screen.
using GameControlTest = MarketTest;

TEST_F(GameControlTest, TheSpeedRequestsSendTheirValuesExactly)
{
    Client::UiProxyGame& game = client.proxies.game();
    sendQueue.clear();
    game.sendGameSpeed(true);
    game.sendGameSpeed(false);
    game.sendFastForward(true);
    game.sendFastForward(false);
    std::vector<std::uint32_t> commands;
    for (const auto* speed : queued<Client::ActionGameSpeed>()) {
        commands.push_back(speed->payload().command);
    }
    EXPECT_EQ(commands, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

TEST_F(GameControlTest, QuittingTwiceQueuesTheQuitStateOnce)
{
    goTo(StateMgr::kMainMenu);
    client.proxies.game().quitApplication();
    client.proxies.game().quitApplication();
    EXPECT_EQ(state().stateQueue(), (std::vector<std::uint32_t>{StateMgr::kQuit}));
}

TEST_F(GameControlTest, TheViewKindIsTheProxysOwnByState)
{
    struct Case {
        std::uint32_t state;
        bool seaMapShown;
        std::int32_t kind;
    };
    // A town with the sea map shown counts as the sea map and gives 1 instead of 3. The main menu
    // has no view of its own and gives 0.
    const Case cases[] = {{StateMgr::kSeaMap, false, 1}, {StateMgr::kTown, false, 3}, {StateMgr::kTown, true, 1},
                          {StateMgr::kSeaBattle, false, 2}, {StateMgr::kMainMenu, false, 0}};
    for (const Case& c : cases) {
        goTo(c.state);
        // The flag is set on every pass, since the one left from the third row would otherwise
        // reach the rows after it.
        client.proxies.townList().setSeaMapShown(c.seaMapShown);
        EXPECT_EQ(client.proxies.game().currentViewKind(), c.kind) << "state " << c.state;
    }
}

TEST_F(GameControlTest, TheLoadingScreenPausesOnlyWhenItsWindowIsAccepted)
{
    Client::UiProxyGame& game = client.proxies.game();
    goTo(StateMgr::kMainMenu);
    sendQueue.clear();
    game.showLoadingScreen(false, false, false, false);
    EXPECT_TRUE(queued<Client::ActionGamePause>().empty()) << "hiding a loading screen that is not shown";
    // The first call's window request is still pending when the second comes, so the second is
    // refused and must not add a pause. One pause per accepted window keeps setting and lifting in
    // balance.
    game.showLoadingScreen(true, true, false, false);
    game.showLoadingScreen(true, true, false, false);
    ASSERT_EQ(queued<Client::ActionGamePause>().size(), 1u) << "the second open request is refused";
    EXPECT_EQ(queued<Client::ActionGamePause>()[0]->payload().bits, Client::ActionGamePause::kLoading);
    EXPECT_TRUE(game.loadingShowsText());

    // With a video on show, hiding the loading screen still closes its window but leaves the pause
    // alone; otherwise the game would run on during the video.
    ClientTest::VideoOnShow video(client, client.proxies);
    sendQueue.clear();
    game.showLoadingScreen(false, false, false, false);
    EXPECT_TRUE(queued<Client::ActionGamePause>().empty()) << "the video holds the pause";
    EXPECT_EQ(state().windowRequests().back(), (StateMgr::WindowRequest{Client::UiProxyGame::kLoadingWindow, false}));
}

TEST_F(GameControlTest, TheLinkedPlayerEntersHisHomeTownOnlyInAGame)
{
    player->homeTown = town.get();
    // The office gives the player a presence in the town, without which entering it is refused.
    officeIn(town.get());
    goTo(StateMgr::kInitGame);
    observation().setLocalPlayer(player.get());
    client.proxies.game().enterHomeTown();
    EXPECT_TRUE(state().stateQueue().empty()) << "the game's start decides where it begins";

    goTo(StateMgr::kSeaMap);
    observation().setLocalPlayer(player.get());
    client.proxies.townList().addTown(town.get());
    client.proxies.game().enterHomeTown();
    EXPECT_EQ(state().stateQueue(), (std::vector<std::uint32_t>{StateMgr::kTown}));
    EXPECT_EQ(observation().town(), town.get());
    observation().observeTown(nullptr);
    player->homeTown = nullptr;
}

TEST_F(GameControlTest, TheQuitQuestionsOpenTheirDialogsAndThePanelFlagsSignalOnlyChanges)
{
    Client::UiProxyGame& game = client.proxies.game();
    game.askQuitGame();
    game.askBackToWindows();
    game.askBackToMainMenu();
    std::vector<std::pair<std::uint32_t, std::string>> dialogs;
    for (const auto& entry : client.proxies.dialogList().entries()) {
        dialogs.emplace_back(entry->kind, entry->className);
    }
    EXPECT_EQ(dialogs, (std::vector<std::pair<std::uint32_t, std::string>>{
                           {12, "QuitGameDialog"}, {13, "BackToWindowsDialog"}, {14, "BackToWindowsMainMenuDialog"}}));

    takeSignals();
    // Four calls are made, but only two change a flag: A is already true, and B is already false
    // at its second call. Each change sends one signal.
    game.setStateFlagA(true); // both are set at the start
    game.setStateFlagB(false);
    game.setStateFlagB(false);
    game.setStateFlagA(false);
    EXPECT_EQ(takeSignals(), (std::vector<ClientTest::Signal>{{79, 0, -1, 0}, {80, 0, -1, 0}}));
}

TEST_F(GameControlTest, StartingAGameQueuesTheTownBehindTheFrontEndsTransition)
{
    struct Case {
        std::uint32_t from;
        std::vector<std::uint32_t> queued;
    };
    // Each front end has its own transition state, queued before 0x40, the town. From the sea map
    // the town is queued alone, and in the town itself nothing is left to queue.
    const Case cases[] = {{StateMgr::kMainMenu, {0x200, 0x40}}, {StateMgr::kNetFrontEnd, {0x400, 0x40}},
                          {StateMgr::kSeaMap, {0x40}}, {StateMgr::kTown, {}}};
    for (const Case& c : cases) {
        goTo(c.from);
        client.proxies.game().showLoadingScreen(false, false, false, false); // the last case's
        // The closing request is worked off here, so that the next opening of the loading screen
        // is not refused because of a request still pending.
        state().processWindowRequests();
        sendQueue.clear();
        client.proxies.game().startGame();
        EXPECT_EQ(state().stateQueue(), c.queued) << "from " << c.from;
        EXPECT_TRUE(client.proxies.game().loadingShowsText());
        EXPECT_EQ(queued<Client::ActionGamePause>().size(), 1u) << "the loading screen's pause";
    }
}

TEST_F(GameControlTest, ANetworkGameWithoutItsEntryIsNotJoined)
{
    goTo(StateMgr::kNetFrontEnd);
    // The chosen game's list was emptied since.
    client.proxies.net().onGameFound(0, 1, 7, 0, "10.0.0.7", false);
    client.proxies.net().chooseGame(0);
    client.proxies.net().prepareNetworkScreen();
    // The choice outlives the list: game 7 is still chosen after the screen was prepared, though
    // its entry is gone. Starting has to look for the entry and, finding none, leave states and
    // windows untouched.
    ASSERT_EQ(client.proxies.net().chosenGame(), 7);
    client.proxies.game().startNetworkGame();
    EXPECT_TRUE(state().stateQueue().empty());
    EXPECT_TRUE(state().windowRequests().empty());
}

// A client whose simulation holds a world of its own.
class WorldTest : public MarketTest {
protected:
    WorldTest()
    {
        rules->gameRules.gameSpeeds = {0, 1, 10, 50, 100, 990, 10, 20, 30, 40, 50};
        rules->gameRules.stepLimit = 50;
        rules->seaBattle.stepsPerSec = 20;
        // The rules are filled in before init takes them. Tests still write prices to the same
        // rules afterwards and expect the proxy's totals to follow.
        simulation.init(&client, *rules);
        client.simulation = &simulation;
    }
    std::vector<ClientTest::Signal> dayChanges()
    {
        std::vector<ClientTest::Signal> changes;
        // Taking the signals empties the store, including the ones dropped here, so each call
        // reports only what came since the last.
        for (const ClientTest::Signal& signal : takeSignals()) {
            if (signal.id == 31 || signal.id == 63) {
                changes.push_back(signal);
            }
        }
        return changes;
    }
};

TEST_F(WorldTest, ANewDayIsAnnouncedOnceAndALoadedGameOnTheSameDayIsNot)
{
    Client::UiProxyGame& game = client.proxies.game();
    const std::vector<ClientTest::Signal> announced = {{31, 0, -1, 0}, {63, 0, -1, 0}};
    auto world = Core::makeRef<Database::World>();
    // World time counts 256 steps a day: 5 * 256 + 3 is day 5, and 5 * 256 + 200 below is still
    // the same day.
    world->setWorldTime(5 * 256 + 3);
    simulation.setWorld(world.get());
    takeSignals();
    game.update(1.0f);
    EXPECT_EQ(dayChanges(), announced);
    EXPECT_EQ(game.lastDay(), 5);
    world->setWorldTime(5 * 256 + 200);
    game.update(2.0f);
    EXPECT_TRUE(dayChanges().empty()) << "the same day";
    world->setWorldTime(6 * 256);
    game.update(3.0f);
    game.update(4.0f);
    EXPECT_EQ(dayChanges(), announced) << "once for the new day";
    EXPECT_EQ(game.gameDate().toStep(), 6u * 256u);

    // The proxy keeps the last announced day itself, and it survives the change of world: the
    // loaded world is also on day 6, so nothing is sent.
    simulation.reset();
    auto loaded = Core::makeRef<Database::World>();
    loaded->setWorldTime(6 * 256 + 10);
    simulation.setWorld(loaded.get());
    game.update(5.0f);
    EXPECT_TRUE(dayChanges().empty()) << "a loaded game on the day last announced";
}

TEST_F(WorldTest, APurchaseBeyondTheMoneyIsInvalidWhileASaleIsPricedAndSent)
{
    rules->goodsPrices.standardPrices[kGood] = 100;
    observation().observeConvoy(convoy.get());
    openMarket();
    auto world = Core::makeRef<Database::World>(); // a flat price curve
    // The world is set after openMarket, because entering the town state lets the simulation's
    // world go.
    simulation.setWorld(world.get());
    market->setGoods(kGood, 100, 0.0f);
    trade().selectGood(kGood);
    trade().setSteps(10);
    EXPECT_FALSE(trade().recompute()) << "the player has no money";
    EXPECT_GT(trade().total(), 0);
    EXPECT_FALSE(trade().isValid());
    sendQueue.clear();
    trade().commit();
    EXPECT_TRUE(queued<Client::ActionTrade>().empty());

    // The good is not selected again: a commit that sends nothing keeps the selection, while one
    // that sends clears it.
    trade().setSteps(-10);
    EXPECT_TRUE(trade().recompute());
    // Step -10 means 10 units at scale 200. The unit price checked next is the one at a stock of
    // 100 + 10 = 110.
    EXPECT_EQ(trade().total(), Shared::DbAccess::sellPrice(*rules, *world, kGood, *market, 10));
    EXPECT_EQ(trade().selection().unitPrice, Shared::DbAccess::unitPrice(*rules, 110, *market, kGood, *world))
        << "the unit price after the sale";
    trade().commit();
    const auto trades = queued<Client::ActionTrade>();
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0]->payload().town.get(), town.get());
    EXPECT_EQ(trades[0]->payload().convoy.get(), convoy.get());
    EXPECT_EQ(trades[0]->payload().amount, 10u);
    EXPECT_TRUE(trades[0]->payload().sell);
    trade().close();
}

TEST_F(WorldTest, APurchaseTheMoneyPaysOnlyPartlyIsQuotedAndSentAsTheUnitsItCovers)
{
    rules->goodsPrices.standardPrices[kGood] = 100;
    observation().observeConvoy(convoy.get());
    openMarket();
    auto world = Core::makeRef<Database::World>();
    simulation.setWorld(world.get());
    market->setGoods(kGood, 100, 0.0f);
    const std::int32_t fourUnits = Shared::DbAccess::buyPrice(*rules, *world, kGood, *market, 4);
    // One coin more than four units cost must not pay for a fifth, or the expected amount of 4
    // would be wrong; the assertion stops the test here if the prices ever allow it.
    ASSERT_LT(fourUnits + 1, Shared::DbAccess::buyPrice(*rules, *world, kGood, *market, 5));
    player->addMoney(fourUnits + 1, 0);
    trade().selectGood(kGood);
    // Ten units are asked for and the money covers four. A cut by money leaves the slider at 10,
    // unlike a cut by stock, which moves it back.
    trade().setSteps(10);
    EXPECT_TRUE(trade().recompute()) << "the server would sell the four units the money pays for";
    EXPECT_EQ(trade().amount(), 4u);
    EXPECT_EQ(trade().total(), fourUnits);
    EXPECT_EQ(trade().steps(), 10) << "the slider stays where the player put it";
    // The market's 100 less the 4 bought gives 96; the 10 asked for play no part.
    EXPECT_EQ(trade().selection().unitPrice, Shared::DbAccess::unitPrice(*rules, 96, *market, kGood, *world))
        << "the unit price after the four units";
    sendQueue.clear();
    trade().commit();
    const auto trades = queued<Client::ActionTrade>();
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0]->payload().amount, 4u);
    EXPECT_FALSE(trades[0]->payload().sell);
    trade().close();
}

TEST_F(WorldTest, TheProductionMarksComeFromTheWorldsTownRow)
{
    goTo(StateMgr::kTown); // entering a main state lets the simulation's world go: it comes after
    auto world = Core::makeRef<Database::World>();
    Database::RowTable rows;
    // Rows are found by town index, so two are needed to reach row 1. The key 20 fills the places
    // without a good.
    rows.rows.resize(2);
    rows.rows[1].keys = {7, 2, 20, 20, 20}; // town 1 makes goods 7 and 2
    world->markerIndex().grow(rows, rows.rows.size());
    simulation.setWorld(world.get());
    // Only good 2 is given a flag. Good 7 stands before it in the row, so the search below must
    // pass over it.
    rules->tradeSystem.goodsFlags[2] = 2;
    rules->towns.resize(2);
    Client::UiProxyTownList& towns = client.proxies.townList();
    towns.addTown(town.get());
    EXPECT_TRUE(towns.townProducesGood(0, 7));
    EXPECT_FALSE(towns.townProducesGood(0, 3));
    EXPECT_FALSE(towns.townProducesGood(1, 7)) << "outside the list";
    EXPECT_EQ(towns.firstFlaggedProducedGood(), 0) << "without a current town";
    observation().setLocalPlayer(player.get());
    observation().observeTown(town.get());
    EXPECT_TRUE(towns.currentTownProducesMark(2));
    EXPECT_EQ(towns.firstFlaggedProducedGood(), 2);
    Client::UiTownDetails details;
    ASSERT_TRUE(towns.fillTownDetails(details));
    EXPECT_EQ(details.productionGoods, (std::vector<std::int32_t>{7, 2}));
    Client::UiTownGoods goods;
    market->setGoods(7, 40, 0.0f);
    towns.fillTownGoods(goods);
    EXPECT_EQ(goods.amounts[7], 40u);
    EXPECT_EQ(goods.produced[7], 1);
    EXPECT_EQ(goods.produced[3], 0);
    observation().observeTown(nullptr);
}

TEST_F(WorldTest, TheTownDetailsOccupancyNeedsHousing)
{
    rules->towns.resize(2);
    goTo(StateMgr::kTown);
    observation().setLocalPlayer(player.get());
    observation().observeTown(town.get());
    market->setCountValue(500);
    struct Case {
        std::uint32_t housingA;
        std::uint32_t housingB;
        std::uint8_t occupancy;
        std::uint8_t crowded;
    };
    // Occupancy is the citizens in percent of both housing counts together: 500 of 400 + 225 is
    // 80, 500 of 1000 is 50. Without housing it is 0, which avoids dividing by zero. Crowded is
    // set at 80 and not at 50.
    for (const Case c : {Case{0, 0, 0, 0}, Case{400, 225, 80, 1}, Case{1000, 0, 50, 0}}) {
        market->setValueA(c.housingA);
        market->setValueB(c.housingB);
        Client::UiTownDetails details;
        ASSERT_TRUE(client.proxies.townList().fillTownDetails(details));
        EXPECT_EQ(details.citizens, 500);
        EXPECT_EQ(details.occupancy, c.occupancy) << c.housingA << " + " << c.housingB;
        EXPECT_EQ(details.crowded, c.crowded);
    }
    observation().observeTown(nullptr);
    Client::UiTownDetails none;
    EXPECT_FALSE(client.proxies.townList().fillTownDetails(none)) << "no town, no trade town";
}

// The town list's entries, neutral answers and entering a town.
using TownListTest = MarketTest;

TEST_F(TownListTest, AnIndexOutsideTheListGivesTheNeutralAnswers)
{
    Client::UiProxyTownList& towns = client.proxies.townList();
    towns.addTown(town.get());
    towns.addTown(town.get());
    ASSERT_EQ(towns.towns().size(), 1u) << "a listed town is not added twice";
    for (const std::int32_t index : {-1, 1}) {
        // The two kinds of output differ on a bad index: the name key is emptied, while the entry
        // is left as it was, here with its 99. A caller that reuses an entry must not take old
        // values for an answer.
        std::string key = "kept";
        towns.townNameKey(index, key);
        EXPECT_EQ(key, "");
        Client::UiTownListEntry entry;
        entry.listIndex = 99;
        towns.fillTownInfo(entry, index);
        EXPECT_EQ(entry.listIndex, 99) << "no entry filled";
        EXPECT_EQ(towns.town(index), nullptr);
        EXPECT_EQ(client.proxies.trade().marketAccess(index), 0);
    }
    EXPECT_EQ(towns.indexOf(nullptr), -1);
    std::string key;
    towns.townNameKey(0, key);
    EXPECT_EQ(key, "ID_GUI_TOWN_01");
    Client::UiTownListEntry entry;
    towns.fillTownInfo(entry, 0);
    EXPECT_EQ(entry.mapX, Client::UiTownListEntry::kUnknownPosition) << "no town table";
    EXPECT_EQ(entry.mapY, Client::UiTownListEntry::kUnknownPosition);
}

TEST_F(TownListTest, TheReachMarksFollowTheSelectedConvoyAndTheTownsAccess)
{
    Client::UiProxyTownList& towns = client.proxies.townList();
    auto harbourClosed = Core::makeRef<Database::Town>();
    // Flag 0x10 gives mark 512 as soon as a convoy is selected; flag 0x1 gives 256, and only when
    // the convoy has kShipLacksFlagBit set.
    harbourClosed->setStickyFlags(0x10);
    auto convoyClosed = Core::makeRef<Database::Town>();
    convoyClosed->setStickyFlags(0x1);
    for (auto* listed : {town.get(), harbourClosed.get(), convoyClosed.get()}) {
        towns.addTown(listed);
    }
    const auto marks = [&] {
        std::vector<Client::UiTownListEntry> entries;
        towns.buildTownEntriesWithMarks(entries);
        std::vector<std::int32_t> found;
        for (const auto& entry : entries) {
            found.push_back(entry.reachMark);
        }
        return found;
    };
    EXPECT_EQ(marks(), (std::vector<std::int32_t>{0, 0, 0})) << "nothing selected";
    observation().observeConvoy(convoy.get());
    EXPECT_EQ(marks(), (std::vector<std::int32_t>{0, 512, 0}));
    convoy->setFlags(Database::Convoy::kShipLacksFlagBit, true);
    EXPECT_EQ(marks(), (std::vector<std::int32_t>{0, 512, 256}));
    observation().observeConvoy(nullptr);
}

TEST_F(TownListTest, MarketAccessAndTheOfficeRequest)
{
    Client::UiProxyTownList& towns = client.proxies.townList();
    auto visited = Core::makeRef<Database::Town>();
    auto other = Core::makeRef<Database::Town>();
    auto withOffice = Core::makeRef<Database::Town>();
    for (auto* listed : {visited.get(), other.get(), withOffice.get()}) {
        towns.addTown(listed);
    }
    officeIn(withOffice.get());
    observation().observeTown(visited.get());
    EXPECT_EQ(client.proxies.trade().marketAccess(0), 1) << "the town the player is in";
    EXPECT_EQ(client.proxies.trade().marketAccess(1), 0);
    EXPECT_EQ(client.proxies.trade().marketAccess(2), 2) << "an office";

    sendQueue.clear();
    towns.requestOffice();
    ASSERT_EQ(queued<Client::ActionPlayerBuildHouse>().size(), 1u);
    const auto& request = queued<Client::ActionPlayerBuildHouse>()[0]->payload();
    EXPECT_EQ(request.town.get(), visited.get());
    EXPECT_EQ(request.trader.get(), player.get());
    EXPECT_EQ(request.type, 47);
    observation().observeTown(nullptr);
}

TEST_F(TownListTest, EnteringATownNeedsAPresenceAndQueuesTheTransitionOfTheFrontEnd)
{
    Client::UiProxyTownList& towns = client.proxies.townList();
    // This town has neither an office nor a convoy of the player, so entering it is refused with a
    // message and the state queue stays empty.
    auto empty = Core::makeRef<Database::Town>();
    towns.addTown(empty.get());
    towns.addTown(town.get());
    officeIn(town.get());

    goTo(StateMgr::kSeaMap);
    towns.enterTown(0);
    EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages(), "UiProxyMessages::playSignal"),
              (std::vector<std::string>{"UiProxyMessages::playSignal(14, 0, 0, 0)"}));
    EXPECT_TRUE(state().stateQueue().empty()) << "the state stays";

    struct Case {
        std::uint32_t from;
        std::vector<std::uint32_t> queued;
    };
    const Case cases[] = {{StateMgr::kNetFrontEnd, {0x400, 0x40}}, {StateMgr::kMainMenu, {0x200, 0x40}},
                          {StateMgr::kSeaMap, {0x40}}};
    for (const Case& c : cases) {
        goTo(c.from);
        observation().setLocalPlayer(player.get()); // the front end's states let the player go
        towns.addTown(empty.get());                  // and the main menu empties the list
        towns.addTown(town.get());
        // Listed towns are not added twice, so index 1 is the fixture's town whether or not the
        // list was emptied.
        towns.enterTown(1);
        EXPECT_EQ(state().stateQueue(), c.queued) << "from " << c.from;
        // The town is observed at once, while the change of state still waits in the queue.
        EXPECT_EQ(observation().town(), town.get());
        observation().observeTown(nullptr);
    }
}

} // namespace
