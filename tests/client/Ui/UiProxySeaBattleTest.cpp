// The sea-battle proxy over a client whose state manager, send queue, dialog list and GUI signals
// are real: requests are read back from the send queue, window requests from the state manager,
// dialogs from the dialog list and signals from the GUI player's queue.
#include "client/PostedMessages.h"
#include "NamedTexts.h"
#include "client/Action/Send/ActionSeaBattle.h"
#include "client/Action/Send/ActionTrade.h"
#include "client/Ui/UiProxySeaBattle.h"
#include "client/Ui/UiProxyTrade.h"
#include "client/Simulation/Simulation.h"
#include "shared/Data/Files/DataMgr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "support/ProxyFixture.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiProxySeaBattle;
using Database::SeaBattle;

constexpr std::uint32_t kGood = 5;
// Hull bars are a share of this maximum: 50000 hit points show as 0.5.
constexpr std::uint32_t kFullHull = 100000; // thousandths

// How many ships convoyOf gives a convoy. With the defaults it is a single armed ship, which makes
// the convoy able to fight.
struct Ships {
    std::uint32_t armed = 1;
    std::uint32_t unarmed = 0;
};

// Fixture with a world that has a local player, a pirate, a town trader and a second player. A
// test builds convoys with convoyOf, sets them against each other with battleOf, and passes the
// battle to the proxy by startBattle or by observing it. Setting the battle's outcome and calling
// onBattleState then plays the part of the server's news.
class SeaBattleProxyTest : public ClientTest::ProxyFixture {
protected:
    SeaBattleProxyTest()
    {
        connectProxies();
        makeLocal(player);
        // The sea map is the state a battle is entered from, so it is the one the proxy has to
        // save and return to.
        enter(StateMgr::kSeaMap);
    }
    // The battles are dissolved last, after the base has shut down and the ids given to their
    // ships have been dropped.
    void TearDown() override
    {
        ProxyFixture::TearDown();
        client.translation.clear();
        // The battles are copied out first, because dissolving one may change the world's list
        // while this loop would still be walking it.
        const std::vector<Core::RefPtr<SeaBattle>> battles(world->seaBattles().begin(), world->seaBattles().end());
        for (const auto& battle : battles) {
            battle->dissolve();
        }
    }

    UiProxySeaBattle& proxy() { return client.proxies.seaBattle(); }

    // A convoy of the trader at sea with a cargo of 1000 units and ships of full hull, the armed
    // ones first.
    Database::Convoy& convoyOf(Database::Trader& owner, Ships ships = {})
    {
        // The missing town puts the convoy at sea.
        Database::Convoy& convoy = TestSupport::TestWorld::addConvoy(
            owner, nullptr, {.cargo = true, .ships = ships.armed + ships.unarmed});
        convoy.cargo()->setCapacity(1000);
        for (std::size_t i = 0; i < convoy.ships().size(); ++i) {
            Database::Ship& ship = *convoy.ships()[i];
            // The flag marks a ship as armed. The armed ships take the first places, so an index
            // below ships.armed is a ship that can fight.
            ship.setFlag(i < ships.armed);
            ship.setMaximumHitPoints(kFullHull);
            ship.setHitPoints(kFullHull);
        }
        return convoy;
    }
    // A battle ship for each ship of both convoys, 10 apart on a line, each known by its id.
    SeaBattle& battleOf(Database::Convoy& first, Database::Convoy& second, std::uint8_t kind = SeaBattle::kKindAtSea)
    {
        auto battle = Core::makeRef<SeaBattle>();
        // The first convoy is the attacker and the second the defender. The battle starts
        // undecided, and the tests set the further outcomes themselves.
        battle->initialize(world.get(), &first, &second, kind, SeaBattle::kUndecided);
        world->seaBattles().push_back(battle);
        // The position runs on over both convoys, and the ships are listed in the same order. With
        // one ship each, place 0 is the attacker's ship at x 0 and place 1 the defender's at x 10.
        float x = 0.0f;
        for (Database::Convoy* convoy : {&first, &second}) {
            for (const auto& ship : convoy->ships()) {
                auto placed = Core::makeRef<Database::SeaBattleShip>();
                placed->initialize(battle.get(), ship.get());
                placed->setPosition({x, 0.0f, 0.0f, 1.0f});
                x += 10.0f;
                battle->ships().push_back(placed);
                client.translation.getId(*placed);
            }
        }
        return *battle;
    }
    // Signed, because the proxy uses -1 for no ship.
    std::int32_t idOf(const Database::Data& record) { return static_cast<std::int32_t>(client.translation.idOf(record)); }

    // The battle-state requests queued: state and flag.
    std::vector<std::pair<std::uint32_t, bool>> states()
    {
        std::vector<std::pair<std::uint32_t, bool>> found;
        for (const auto* request : queued<Client::ActionSeaBattleState>()) {
            found.emplace_back(request->payload().state, request->payload().flag);
        }
        return found;
    }
    // The class names of the dialogs in the list, in the order they were added.
    std::vector<std::string> dialogs()
    {
        std::vector<std::string> names;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            names.push_back(entry->className);
        }
        return names;
    }
    // The window requests that still wait. Tests call processWindowRequests to carry them out and
    // empty the queue, so that the next look shows just the new ones.
    std::vector<StateMgr::WindowRequest> windows() const { return client.state.windowRequests(); }

    // The pirate goes into the world's pirate list and not among the traders. The trader list
    // therefore holds the player, the town trader and the rival at 0, 1 and 2.
    Database::WorldOwner world = TestSupport::TestWorld()
                                     .town()
                                     .trader({.home = 0, .player = true})
                                     .trader({.kind = Database::Trader::kFirstPirateKind})
                                     .trader({.kind = Database::Trader::kTownTrader, .home = 0})
                                     .trader({.home = 0, .player = true})
                                     .build();
    // These pointers lead into the world above, so they have to be declared after it.
    Database::Trader* player = world->traders()[0].get();
    Database::Trader* pirate = world->pirates().traders[0][0].get();
    Database::Trader* town = world->traders()[1].get();
    Database::Trader* rival = world->traders()[2].get();
};

// --- the battle's start ---

TEST_F(SeaBattleProxyTest, TheBattleStartOpensTheDialogOfThePlayersSideAndArmedShips)
{
    // The first two values set which side the player is on and how many armed ships he has. The
    // enemy's order and the kind of battle matter in the cases of a raider near a port.
    struct Case {
        const char* name;
        bool attacks;
        std::uint32_t armed;
        std::uint32_t defenderOrder;
        std::uint8_t kind;
        std::vector<StateMgr::WindowRequest> windows;
        std::vector<std::string> dialogs;
    };
    // An attack opens window 51 if a ship can fight, and otherwise a dialog without a window.
    // Being attacked opens 52 with an armed ship and 53 without. A raider with order 6 met at a
    // port gives 52 although the player is named as the attacker, even when he has no armed ship;
    // the same raider at sea gives 51.
    const std::vector<Case> cases = {
        {"an attack with an armed ship", true, 1, 0, SeaBattle::kKindAtSea, {{51, true}}, {}},
        {"an attack on a raider blockading a port", true, 1, 6, SeaBattle::kKindBlockade, {{52, true}}, {}},
        {"an attack on a raider leaving a port", true, 0, 6, SeaBattle::kKindPortExit, {{52, true}}, {}},
        {"an attack on a raider at sea", true, 1, 6, SeaBattle::kKindAtSea, {{51, true}}, {}},
        {"an attack without an armed ship", true, 0, 0, SeaBattle::kKindAtSea, {}, {"SeabattleAttackImpossibleDialog"}},
        {"attacked with an armed ship", false, 1, 0, SeaBattle::kKindAtSea, {{52, true}}, {}},
        {"attacked without an armed ship", false, 0, 0, SeaBattle::kKindAtSea, {{53, true}}, {}},
    };
    for (const Case& test : cases) {
        // One unarmed ship always sails along, so a case with no armed ships is still a convoy
        // with a ship in it.
        Database::Convoy& own = convoyOf(*player, {.armed = test.armed, .unarmed = 1});
        Database::Convoy& enemy = convoyOf(*pirate);
        enemy.setState(test.defenderOrder);
        // The order of the arguments decides who attacks.
        SeaBattle& battle = test.attacks ? battleOf(own, enemy, test.kind) : battleOf(enemy, own, test.kind);
        proxy().startBattle(&battle);
        EXPECT_EQ(observation().seaBattle(), &battle) << test.name;
        EXPECT_EQ(windows(), test.windows) << test.name;
        EXPECT_EQ(dialogs(), test.dialogs) << test.name;
        // The window is really opened first, then the battle is left and the closing is carried
        // out too. Without this the next case would find old requests in the queue.
        state().processWindowRequests();
        proxy().leaveBattle();
        state().processWindowRequests();
        client.proxies.dialogList().clear();
        client.proxies.dialogList().setClient(&client);
    }
}

TEST_F(SeaBattleProxyTest, NothingStartsWithoutAPlayer)
{
    SeaBattle& battle = battleOf(convoyOf(*player), convoyOf(*pirate));
    // Taken away after the convoys have been built. Without a local player there is no side to
    // show the battle from, so it isn't even observed.
    observation().setLocalPlayer(nullptr);
    proxy().startBattle(&battle);
    EXPECT_EQ(observation().seaBattle(), nullptr);
    EXPECT_TRUE(windows().empty());
}

// The player's index picks which of his fighting ships he commands when the battle is fought by
// hand; a seat without such a ship keeps the first one current and selects none.
TEST_F(SeaBattleProxyTest, TheFightByHandSelectsTheFightingShipOfThePlayersSeat)
{
    struct Case {
        std::uint8_t slot;
        std::uint32_t armed;
        std::int32_t selected; // index among the player's ships, -1 none
    };
    // Seats count from 0. Seat 2 with three armed ships gets the third; with two it finds none,
    // and likewise seat 1 with a single one. The unarmed ship must not fill the gap.
    const Case cases[] = {{0, 3, 0}, {2, 3, 2}, {2, 2, -1}, {1, 1, -1}};
    for (const Case& test : cases) {
        Database::Convoy& own = convoyOf(*player, {.armed = test.armed, .unarmed = 1});
        // The unarmed ship goes first: it is no candidate.
        SeaBattle& battle = battleOf(convoyOf(*pirate), own);
        // Place 0 is the pirate's ship, and the player's armed ships follow with the unarmed one
        // last. The exchange brings the unarmed ship to place 1 and the first armed one to the
        // end, so the seat has to count armed ships in the battle's order and not in the convoy's.
        std::swap(battle.ships()[1], battle.ships()[battle.ships().size() - 1]);
        observation().setLocalPlayerSlot(test.slot);
        proxy().startBattle(&battle);
        state().processWindowRequests();
        // Setting the outcome alone doesn't reach the proxy; onBattleState makes it read the new
        // value and switch to the battle view.
        battle.setOutcome(SeaBattle::kRealTimeRunning);
        proxy().onBattleState();

        std::vector<Database::SeaBattleShip*> fighting;
        // Collects the candidates in the battle's own order, the order in which the seats are
        // counted.
        for (const auto& ship : battle.ships()) {
            if (ship->ship()->owner() == player && ship->ship()->flag()) {
                fighting.push_back(ship.get());
            }
        }
        ASSERT_EQ(fighting.size(), test.armed);
        Database::SeaBattleShip* expected = test.selected >= 0 ? fighting[static_cast<std::size_t>(test.selected)] : nullptr;
        // The observed ship is the one selected and may be null, whereas currentShip falls back to
        // the first armed ship, so that the view has a ship to show.
        EXPECT_EQ(observation().seaBattleShip(), expected) << "seat " << int(test.slot);
        EXPECT_EQ(proxy().currentShip(), expected != nullptr ? expected : fighting[0]) << "seat " << int(test.slot);
        EXPECT_EQ(state().stateQueue().back(), StateMgr::kSeaBattle);
        EXPECT_EQ(proxy().savedState(), static_cast<std::int32_t>(StateMgr::kSeaMap));
        EXPECT_EQ(proxy().battleWindow(), UiProxySeaBattle::kNoWindow) << "the dialog closed";

        // Leaving resets the ships, the observed battle and the saved state. A saved state that
        // stayed would lead the next battle back to the wrong place.
        proxy().leaveBattle();
        EXPECT_EQ(proxy().currentShip(), nullptr);
        EXPECT_EQ(observation().seaBattle(), nullptr);
        EXPECT_EQ(observation().seaBattleShip(), nullptr);
        EXPECT_EQ(proxy().savedState(), -1);
        EXPECT_EQ(state().stateQueue().back(), StateMgr::kSeaMap) << "back to the state left for the battle";
        // Emptied so that the last entry of the state queue in the next case comes from that case.
        state().clearStateQueue();
        state().processWindowRequests();
    }
}

// A joined network client may go back to the sea map while the battle goes on; the host may not.
TEST_F(SeaBattleProxyTest, OnlyAJoinedClientLeavesTheBattleViewAndItsWindowStaysOpen)
{
    // The local seat is still 0, which is the host.
    SeaBattle& battle = battleOf(convoyOf(*player), convoyOf(*pirate));
    proxy().startBattle(&battle);
    state().processWindowRequests();
    battle.setOutcome(SeaBattle::kRealTimeRunning);
    proxy().onBattleState();
    // The result window is opened to have a window that leaving the view could close by mistake.
    proxy().openWindow(UiProxySeaBattle::kResultWindow);
    state().processWindowRequests();
    ASSERT_EQ(state().stateQueue().back(), StateMgr::kSeaBattle);

    proxy().leaveBattleView();
    EXPECT_EQ(observation().seaBattle(), &battle) << "the host stays";
    // Any seat but 0 would make a joined client; seat 1 is enough here. The same call now drops
    // the observed battle and the current ship, yet the result window stays.
    observation().setLocalPlayerSlot(1);
    proxy().leaveBattleView();
    EXPECT_EQ(observation().seaBattle(), nullptr);
    EXPECT_EQ(proxy().currentShip(), nullptr);
    EXPECT_EQ(proxy().battleWindow(), UiProxySeaBattle::kResultWindow);
    EXPECT_TRUE(windows().empty()) << "no window closed";
    EXPECT_EQ(state().stateQueue().back(), StateMgr::kSeaMap) << "back to the state left for the battle";
    EXPECT_EQ(proxy().savedState(), -1);
}

// Follows one battle through the outcomes the server reports, one after another on the same
// record. Each step empties the queues, so that its window requests, orders and signals are seen
// alone.
TEST_F(SeaBattleProxyTest, TheBattlesCourseEndsEscapesAndShowsTheResult)
{
    Database::Convoy& own = convoyOf(*player);
    Database::Convoy& enemy = convoyOf(*pirate);
    // The player is attacked and has an armed ship, so the defence window opens.
    SeaBattle& battle = battleOf(enemy, own);
    proxy().startBattle(&battle);
    state().processWindowRequests();
    ASSERT_EQ(proxy().battleWindow(), UiProxySeaBattle::kDefendWindow);
    services.clear();

    // An escape closes the defence window, gives the battle up with state 8 and the flag set, and
    // posts signal 30.
    battle.setOutcome(UiProxySeaBattle::kEscaped);
    proxy().onBattleState();
    EXPECT_EQ(windows(), (std::vector<StateMgr::WindowRequest>{{52, false}}));
    EXPECT_EQ(states(), (std::vector<std::pair<std::uint32_t, bool>>{{8, true}})) << "the battle given up";
    EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages(), "UiProxyMessages::playSignal"),
              (std::vector<std::string>{"UiProxyMessages::playSignal(30, 0, 0, 0)"}));
    // Carries out the closing request, so that it doesn't appear among later ones.
    state().processWindowRequests();
    sendQueue.clear();
    services.clear();

    // A failed escape leaves the battle to the rules with state 5 and posts signal 31.
    battle.setOutcome(UiProxySeaBattle::kEscapeFailed);
    proxy().onBattleState();
    EXPECT_EQ(states(), (std::vector<std::pair<std::uint32_t, bool>>{{5, false}})) << "decided by the rules";
    EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages(), "UiProxyMessages::playSignal"),
              (std::vector<std::string>{"UiProxyMessages::playSignal(31, 0, 0, 0)"}));
    sendQueue.clear();

    // The convoy is selected so that its deselection can be seen. Its signal is taken away first,
    // which leaves the one from the battle.
    observation().observeConvoy(&own);
    takeSignals();
    battle.setOutcome(SeaBattle::kAutomatic);
    proxy().onBattleState();
    EXPECT_EQ(observation().convoy(), nullptr) << "the convoy in the battle is no longer selected";
    EXPECT_EQ(takeSignals(), (std::vector<ClientTest::Signal>{{12, 0, -1, 0}}));
    EXPECT_EQ(proxy().savedState(), static_cast<std::int32_t>(StateMgr::kSeaMap));

    // Victory and defeat lead to the same result window. battleWindow names it as soon as it is
    // asked for, while the request itself, window 55, still waits in the queue.
    for (std::uint32_t end : {SeaBattle::kPlayerWon, SeaBattle::kPlayerLost}) {
        battle.setOutcome(end);
        proxy().onBattleState();
        EXPECT_EQ(proxy().battleWindow(), UiProxySeaBattle::kResultWindow);
        EXPECT_EQ(windows().back(), (StateMgr::WindowRequest{55, true}));
        state().processWindowRequests();
    }
}

// --- the dialogs' choices and the HUD's orders ---

TEST_F(SeaBattleProxyTest, TheDialogChoicesSendTheBattleStateTheyStandFor)
{
    SeaBattle& battle = battleOf(convoyOf(*player), convoyOf(*pirate));
    struct Case {
        const char* name;
        void (UiProxySeaBattle::*choice)();
        std::uint32_t state;
        bool flag;
    };
    // Each choice is a method without arguments that differs in the state it sends. Only giving up
    // sets the flag.
    const Case cases[] = {
        {"escape", &UiProxySeaBattle::sendState, 1, false},
        {"by hand", &UiProxySeaBattle::sendManual, 4, false},
        {"by the rules", &UiProxySeaBattle::sendEscapeFailed, 5, false},
        {"give up", &UiProxySeaBattle::sendGiveUp, 8, true},
    };
    for (const Case& test : cases) {
        (proxy().*(test.choice))();
        EXPECT_TRUE(states().empty()) << test.name << ": no battle observed";
        // The first call above came without an observed battle and had to send nothing. Now the
        // same choice is made with one, after the queue has been emptied of what observing may
        // have added.
        observation().observeSeaBattle(&battle);
        sendQueue.clear();
        (proxy().*(test.choice))();
        ASSERT_EQ(queued<Client::ActionSeaBattleState>().size(), 1u) << test.name;
        EXPECT_EQ(queued<Client::ActionSeaBattleState>()[0]->payload().battle.get(), &battle);
        EXPECT_EQ(states(), (std::vector<std::pair<std::uint32_t, bool>>{{test.state, test.flag}})) << test.name;
        observation().observeSeaBattle(nullptr);
        sendQueue.clear();
    }

    observation().observeSeaBattle(&battle);
    sendQueue.clear();
    // Asking and showing help just add dialogs. The abort itself needs sendAbort with a
    // confirmation, and no battle state may be sent for it.
    proxy().askAbort();
    proxy().showHelp();
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"SeabattleAbortDialog", "SeabattleHelpDialog"}));
    sendQueue.clear();
    proxy().sendAbort(false);
    EXPECT_TRUE(queued<Client::ActionSeaBattleAbort>().empty()) << "not confirmed";
    proxy().sendAbort(true);
    ASSERT_EQ(queued<Client::ActionSeaBattleAbort>().size(), 1u);
    EXPECT_EQ(queued<Client::ActionSeaBattleAbort>()[0]->payload().battle.get(), &battle);
}

// The battle's dialogs answer through the building proxy, which hands the answer back here.
TEST_F(SeaBattleProxyTest, TheBattleDialogsAnswersReachTheBattle)
{
    // Without an armed ship the attack can't take place, so startBattle brings up the dialog this
    // test answers.
    Database::Convoy& own = convoyOf(*player, {.armed = 0});
    SeaBattle& battle = battleOf(own, convoyOf(*pirate));
    // Taking note of the impossible attack and closing its dialog both give the battle up.
    for (const bool accept : {true, false}) {
        proxy().startBattle(&battle);
        ASSERT_EQ(dialogs(), (std::vector<std::string>{"SeabattleAttackImpossibleDialog"}));
        sendQueue.clear();
        // Taken before the answer, because answering removes the dialog from the list.
        NGFxGUI::GuiMovieBase* dialog = client.proxies.dialogList().entries()[0]->dialog.get();
        if (accept) {
            client.proxies.building().dispatchDialogAnswer(client.proxies.dialogList(), dialog);
        } else {
            client.proxies.building().dispatchDialogCancel(dialog, client.proxies.dialogList());
        }
        EXPECT_EQ(states(), (std::vector<std::pair<std::uint32_t, bool>>{{8, true}})) << accept;
        EXPECT_TRUE(dialogs().empty()) << accept;
        // Left after each answer, so that startBattle can bring the dialog up again for the second
        // one.
        proxy().leaveBattle();
    }

    observation().observeSeaBattle(&battle);
    // Here the two answers differ: closing the question sends nothing, and accepting it sends one
    // abort.
    for (const bool accept : {false, true}) {
        proxy().askAbort();
        sendQueue.clear();
        NGFxGUI::GuiMovieBase* dialog = client.proxies.dialogList().entries()[0]->dialog.get();
        if (accept) {
            client.proxies.building().dispatchDialogAnswer(client.proxies.dialogList(), dialog);
        } else {
            client.proxies.building().dispatchDialogCancel(dialog, client.proxies.dialogList());
        }
        EXPECT_EQ(queued<Client::ActionSeaBattleAbort>().size(), accept ? 1u : 0u);
    }
}

// A signal carries the ship hovered before and the one hovered now, with -1 for none. Five calls
// give three signals, because hovering the same ship or nothing again is no change.
TEST_F(SeaBattleProxyTest, HoveringAShipTwiceSignalsOnce)
{
    SeaBattle& battle = battleOf(convoyOf(*player), convoyOf(*pirate));
    Database::SeaBattleShip* first = battle.ships()[0].get();
    Database::SeaBattleShip* second = battle.ships()[1].get();
    proxy().hoverShip(first);
    proxy().hoverShip(first);
    proxy().hoverShip(second);
    proxy().hoverShip(nullptr);
    proxy().hoverShip(nullptr);
    EXPECT_EQ(takeSignals(), (std::vector<ClientTest::Signal>{{53, -1, idOf(*first), 0},
                                                              {53, idOf(*first), idOf(*second), 0},
                                                              {53, idOf(*second), -1, 0}}));
    EXPECT_EQ(proxy().hoveredShip(), -1);
}

TEST_F(SeaBattleProxyTest, OrdersNeedTheSelectedShipAndNameTheShipsTheyConcern)
{
    Database::Convoy& own = convoyOf(*player, {.armed = 2});
    SeaBattle& battle = battleOf(own, convoyOf(*pirate));
    // battleOf lists the attacker's ships first, so places 0 and 1 are the player's two ships and
    // place 2 is the pirate's.
    Database::SeaBattleShip* mine = battle.ships()[0].get();
    Database::SeaBattleShip* wing = battle.ships()[1].get();
    Database::SeaBattleShip* enemy = battle.ships()[2].get();
    observation().observeSeaBattle(&battle);
    sendQueue.clear();

    proxy().targetShip(enemy);
    // Targets and moves are orders to the selected ship. Observing the battle isn't enough;
    // without a selected ship nothing may be queued.
    proxy().moveShipTo({1.0f, 0.0f, 2.0f, 0.0f});
    EXPECT_EQ(sendQueue.head(), nullptr) << "no ship selected: no order";

    observation().observeSeaBattleShip(mine);
    sendQueue.clear();
    proxy().targetShip(mine);
    EXPECT_EQ(sendQueue.head(), nullptr) << "the selected ship is not its own target";
    // A ship of one's own may be named as the target, just not the selected ship itself.
    proxy().targetShip(wing);
    proxy().targetShip(enemy);
    const auto targets = queued<Client::ActionSeaBattleShipTarget>();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0]->payload().target.get(), wing);
    EXPECT_EQ(targets[1]->payload().ship.get(), mine);
    EXPECT_EQ(targets[1]->payload().target.get(), enemy);
    sendQueue.clear();

    struct TacticCase {
        std::int32_t shipId;
        std::int32_t tactic;
        Database::SeaBattleShip* leader;
    };
    // Tactic 1 makes the ship its own leader, and tactics 2 and 3 name the selected ship. Tactics
    // 0 and 4 name none. The selected ship can't follow itself, so tactic 2 for it goes out
    // without a leader.
    const TacticCase tactics[] = {
        {idOf(*wing), 1, wing}, {idOf(*wing), 2, mine}, {idOf(*wing), 3, mine},
        {idOf(*mine), 2, nullptr}, {idOf(*wing), 0, nullptr}, {idOf(*wing), 4, nullptr},
    };
    for (const TacticCase& test : tactics) {
        proxy().setTactic(test.shipId, test.tactic);
    }
    // This call names a ship that doesn't exist. As it must add no order, the number sent equals
    // the number of rows above.
    proxy().setTactic(-1, 1);
    const auto sent = queued<Client::ActionSeaBattleShipTactic>();
    ASSERT_EQ(sent.size(), std::size(tactics)) << "an unknown ship gets no order";
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i]->payload().leader.get(), tactics[i].leader) << "tactic " << tactics[i].tactic;
        EXPECT_EQ(sent[i]->payload().tactic, static_cast<std::uint32_t>(tactics[i].tactic));
    }
    sendQueue.clear();

    // Raising and lowering the sails are one kind of order with a different flag. As with the
    // tactics, the id -1 leads to no order, and its reload reads 0.
    proxy().sendSails(idOf(*wing));
    proxy().sendSailsDown(idOf(*wing));
    proxy().setAmmo(idOf(*wing), 2);
    proxy().sendSails(-1);
    proxy().setAmmo(-1, 2);
    const auto sails = queued<Client::ActionSeaBattleShipSails>();
    ASSERT_EQ(sails.size(), 2u) << "an unknown ship gets no order";
    EXPECT_TRUE(sails[0]->payload().raise);
    EXPECT_FALSE(sails[1]->payload().raise);
    ASSERT_EQ(queued<Client::ActionSeaBattleShipAmmo>().size(), 1u);
    EXPECT_EQ(queued<Client::ActionSeaBattleShipAmmo>()[0]->payload().ammunition, 2);
    // One value for each side of the ship, read back by the side's number.
    wing->guns().sideReload = {0.25f, 1.0f};
    EXPECT_EQ(proxy().shipReload(idOf(*wing), 0), 0.25f);
    EXPECT_EQ(proxy().shipReload(idOf(*wing), 1), 1.0f);
    EXPECT_EQ(proxy().shipReload(-1, 0), 0.0f);
    sendQueue.clear();

    // The seat goes into the selection order, so it is set to a value other than the default.
    observation().setLocalPlayerSlot(1);
    proxy().selectShip(idOf(*enemy));
    EXPECT_EQ(sendQueue.head(), nullptr) << "only a ship of the player";
    // The view moves to the chosen ship at once, but the selection stays on the old one: another
    // player may have asked for the same ship, so the server decides.
    proxy().selectShip(idOf(*wing));
    const auto selections = queued<Client::ActionSeaBattleShipSelection>();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0]->payload().trader.get(), player);
    EXPECT_EQ(selections[0]->payload().ship.get(), wing);
    EXPECT_EQ(selections[0]->payload().seat, 1);
    EXPECT_EQ(proxy().currentShip(), wing);
    EXPECT_EQ(proxy().selectedShipId(), idOf(*mine)) << "selected once the server confirms";
}

TEST_F(SeaBattleProxyTest, TheShipPanelShowsTheShipsFiguresInWholeUnits)
{
    // The player's ship is at place 0, followed by the pirate's two, one damaged and one sinking.
    SeaBattle& battle = battleOf(convoyOf(*player), convoyOf(*pirate, {.armed = 2}));
    observation().observeSeaBattle(&battle);
    Database::SeaBattleShip& own = *battle.ships()[0];
    Database::SeaBattleShip& enemy = *battle.ships()[1];
    Database::SeaBattleShip& wreck = *battle.ships()[2];
    // The crew is stored in thousandths and rounded up. With room for 26 the ratio is 13 / 26, or
    // 0.5, so it is taken from the rounded number.
    own.ship()->setValueR(12001); // 12.001 sailors: 13 on the panel
    own.ship()->setValueS(26);
    // 500 of 100000 is 0.005, which the panel raises to 0.01 so that a floating ship keeps a
    // visible bar.
    own.ship()->setHitPoints(500); // a thousandth of the hull: the bar's least
    // Three of four sail levels give 0.75. The figures 30 and 120 on the next line give the
    // separate sail ratio of 0.25.
    own.setSailLevel(3);
    own.setTypeFigures(30, 120);
    enemy.ship()->setHitPoints(50000);
    // No hit points at all show as 0 and aren't raised to the smallest bar, which tells a wreck
    // from a badly damaged ship.
    wreck.ship()->setHitPoints(0);
    wreck.setState(Database::SeaBattleShip::kStateSinking);
    proxy().hoverShip(&enemy);

    Client::UiSeaBattleShipPanel panel;
    ASSERT_TRUE(proxy().shipPanel(idOf(own), panel));
    EXPECT_EQ(panel.id, idOf(own));
    EXPECT_EQ(panel.own, 1);
    EXPECT_EQ(panel.crew, 13u);
    EXPECT_FLOAT_EQ(panel.crewRatio, 0.5f);
    EXPECT_FLOAT_EQ(panel.hullRatio, 0.01f);
    EXPECT_FLOAT_EQ(panel.sails, 0.75f);
    EXPECT_FLOAT_EQ(panel.sailRatio, 0.25f);
    EXPECT_EQ(panel.tactic, 0) << "a player's ship starts on his own orders";
    EXPECT_EQ(panel.hovered, 0);

    ASSERT_TRUE(proxy().shipPanel(idOf(enemy), panel));
    EXPECT_EQ(panel.own, 0);
    EXPECT_FLOAT_EQ(panel.hullRatio, 0.5f);
    EXPECT_EQ(panel.hovered, 1);
    ASSERT_TRUE(proxy().shipPanel(idOf(wreck), panel));
    EXPECT_EQ(panel.sunk, 1);
    EXPECT_EQ(panel.hullRatio, 0.0f) << "no hit points, no bar";
    EXPECT_TRUE(proxy().isShipSunk(idOf(wreck)));

    // For an unknown ship the call returns false but still writes the panel. The id becomes -1 and
    // the tactic 5, so nothing of the wreck shown before remains.
    EXPECT_FALSE(proxy().shipPanel(-1, panel));
    EXPECT_EQ(panel.id, -1);
    EXPECT_EQ(panel.tactic, 5);
    // The sunken ship stays in the list of ids, in the battle's order.
    EXPECT_EQ(proxy().battleShipIds(), (std::vector<std::int32_t>{idOf(own), idOf(enemy), idOf(wreck)}));
}

// With the rule tables: the broadside of the selected ship, and the speeds in the sea map's units.
TEST_F(SeaBattleProxyTest, TheBroadsideAndTheShownSpeedsFollowTheRuleTables)
{
    auto rules = Core::makeRef<Shared::DataMgr>();
    rules->seaBattle.stepsPerSec = 20;
    rules->seaBattle.stepSeconds = 0.05f;
    rules->seaMapMovement.guiSpeedFactor = 0.25f;
    // A local simulation supplies the rule tables. The client just points to it, so the pointer is
    // cleared at the end of the test before the simulation goes.
    Client::Simulation simulation;
    simulation.init(&client, *rules);
    client.simulation = &simulation;
    SeaBattle& battle = battleOf(convoyOf(*player), convoyOf(*pirate));
    Database::SeaBattleShip& own = *battle.ships()[0];
    own.setTopSpeed(3.0f);      // per battle step
    own.setDecayingValue(1.5f); // the speed it sails at
    observation().observeSeaBattle(&battle);
    // A seat other than 0, so that the number sent with the shot can be told from a default.
    observation().setLocalPlayerSlot(2);
    sendQueue.clear();

    // The first broadside has no selected ship and is dropped; the second one, after the
    // selection, is sent once.
    proxy().fireBroadside();
    EXPECT_EQ(sendQueue.head(), nullptr) << "no ship selected";
    observation().observeSeaBattleShip(&own);
    sendQueue.clear();
    proxy().fireBroadside();
    const auto shots = queued<Client::ActionSeaBattleShipFire>();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]->shot().ship.get(), &own);
    EXPECT_EQ(shots[0]->shot().value, 2) << "the player's seat";

    Client::UiSeaBattleShipPanel panel;
    ASSERT_TRUE(proxy().shipPanel(idOf(own), panel));
    // A top speed of 3 per step times 20 steps per second times 0.25 is 15, and 1.5 gives 7.5 in
    // the same way. The expected values include a small extra of 0.0001, which is larger than this
    // comparison tolerates as rounding.
    EXPECT_FLOAT_EQ(panel.topSpeed, 15.0001f);
    EXPECT_FLOAT_EQ(panel.speed, 7.5001f);

    // Looks for an enemy in reach of each broadside. The ship has been given no guns, so the
    // sector stays empty.
    proxy().updateSectors();
    EXPECT_FALSE(proxy().broadsideSectors()[0]) << "no guns: no enemy in reach";
    sendQueue.clear();
    client.simulation = nullptr;
    simulation.reset();
}

TEST_F(SeaBattleProxyTest, TheBattleSidesPutThePlayerFirstAndCountFightingShips)
{
    Database::Convoy& own = convoyOf(*player, {.armed = 2, .unarmed = 1});
    // The cannons of the two armed ships, 8 and 4, make the 12 expected below. The 2 on the
    // unarmed ship must not raise it to 14.
    own.ships()[0]->setValueByte(8);
    own.ships()[1]->setValueByte(4);
    // 20500 thousandths are 20.5 sailors, shown as 21.
    own.ships()[0]->setValueR(20500);
    own.ships()[2]->setValueByte(2); // not fighting: not counted
    own.setState(UiProxySeaBattle::kGuardConvoy);
    Database::Convoy& enemy = convoyOf(*pirate, {.armed = 1});
    struct Case {
        bool attacks;
        bool guards;
    };
    // The convoy is on guard in both cases, but the call returns true just when that convoy is the
    // attacker. The figures must be the same both times, as the player's side comes first
    // whichever side he fights on.
    for (const Case test : {Case{true, true}, Case{false, false}}) {
        SeaBattle& battle = test.attacks ? battleOf(own, enemy) : battleOf(enemy, own);
        observation().observeSeaBattle(&battle);
        Client::UiSeaBattleSide mine;
        Client::UiSeaBattleSide theirs;
        EXPECT_EQ(proxy().fillBattleSides(mine, theirs), test.guards);
        EXPECT_EQ(mine.aliveShips, 2u);
        EXPECT_EQ(mine.otherShips, 1u);
        EXPECT_EQ(mine.cannons, 12u);
        EXPECT_EQ(mine.crew, 21u);
        EXPECT_EQ(mine.kind, 1);
        EXPECT_EQ(theirs.aliveShips, 1u);
        EXPECT_EQ(theirs.kind, 2) << "a pirate";
    }
}

// --- the minimap ---

TEST_F(SeaBattleProxyTest, TheBattleAreaFramesTheSailingShipsAtLeast500WideWithQuarterMargins)
{
    struct Case {
        const char* name;
        float x0, z0, x1, z1; // the sailing ships' corners
        float minX, minZ, maxX, maxZ;
    };
    // The area has a fixed ratio of width to height, so one dimension follows from the other: a
    // box 1000 high needs this width, and the least width of 500 needs the height on the next
    // line.
    const float tallWidth = 1000.0f * UiProxySeaBattle::kAreaAspect;
    const float smallHeight = 500.0f / UiProxySeaBattle::kAreaAspect;
    // The 100 by 50 box is widened to 500 around its centre at 1050, from 800 to 1300. In the tall
    // box the height decides the width. The last box is 800 wide and lies at negative coordinates,
    // where starting a search for the largest value at 0 would go wrong.
    const Case cases[] = {
        {"a 100 by 50 box", 1000.0f, 2000.0f, 1100.0f, 2050.0f, 1050.0f - 250.0f, 2025.0f - smallHeight / 2.0f,
         1050.0f + 250.0f, 2025.0f + smallHeight / 2.0f},
        {"a tall box", 0.0f, 0.0f, 100.0f, 1000.0f, 50.0f - tallWidth / 2.0f, 0.0f, 50.0f + tallWidth / 2.0f, 1000.0f},
        {"below the origin", -900.0f, -700.0f, -100.0f, -600.0f, -900.0f, -650.0f - 400.0f / UiProxySeaBattle::kAreaAspect,
         -100.0f, -650.0f + 400.0f / UiProxySeaBattle::kAreaAspect},
    };
    for (const Case& test : cases) {
        SeaBattle& battle = battleOf(convoyOf(*player, {.armed = 2}), convoyOf(*pirate));
        battle.ships()[0]->setPosition({test.x0, 0.0f, test.z0, 1.0f});
        battle.ships()[1]->setPosition({test.x1, 0.0f, test.z1, 1.0f});
        // Far away and sinking: if it counted, the area would stretch to 50000.
        battle.ships()[2]->setPosition({50000.0f, 0.0f, 50000.0f, 1.0f});
        battle.ships()[2]->setState(Database::SeaBattleShip::kStateSinking);
        observation().observeSeaBattle(&battle);
        proxy().updateArea();
        const UiProxySeaBattle::Area& area = proxy().area();
        // A quarter of the size is added on each side. In the first case that is 125, so the area
        // runs from 675 to 1425. Both directions grow by the same share, which keeps the ratio
        // checked below.
        const float marginX = (test.maxX - test.minX) / 4.0f;
        const float marginZ = (test.maxZ - test.minZ) / 4.0f;
        EXPECT_NEAR(area.minX, test.minX - marginX, 0.01f) << test.name;
        EXPECT_NEAR(area.maxX, test.maxX + marginX, 0.01f) << test.name;
        EXPECT_NEAR(area.minY, test.minZ - marginZ, 0.01f) << test.name;
        EXPECT_NEAR(area.maxY, test.maxZ + marginZ, 0.01f) << test.name;
        EXPECT_NEAR((area.maxX - area.minX) / (area.maxY - area.minY), UiProxySeaBattle::kAreaAspect, 1e-4f)
            << test.name;

        const auto& points = proxy().mapPoints();
        ASSERT_EQ(points.size(), 2u) << test.name << ": the sinking ship has no point";
        EXPECT_EQ(points[0].id, idOf(*battle.ships()[0]));
        // The map lies in the x and z plane, so a point's y comes from the z of the converted
        // position.
        const Render::Vector4 first = proxy().worldToMap({test.x0, 0.0f, test.z0, 1.0f});
        EXPECT_FLOAT_EQ(points[0].x, first.x);
        EXPECT_FLOAT_EQ(points[0].y, first.z);
        // The middle of the two ships must be the middle of the map, even where the box was
        // widened.
        const Render::Vector4 centre = proxy().worldToMap(
            {(test.x0 + test.x1) / 2.0f, 0.0f, (test.z0 + test.z1) / 2.0f, 1.0f});
        EXPECT_NEAR(centre.x, 0.5f, 1e-4f) << test.name << ": centred on the ships";
        EXPECT_NEAR(centre.z, 0.5f, 1e-4f) << test.name;
        // The first ship has the smaller z in all three cases and must get the larger map y: the
        // map's y grows downwards while z grows towards the north.
        EXPECT_GT(points[0].y, points[1].y) << test.name << ": north is up";
    }

    // Without a battle the area goes back to 100 in each direction and the points of the last
    // battle are dropped.
    observation().observeSeaBattle(nullptr);
    proxy().updateArea();
    EXPECT_EQ(proxy().area().minX, -100.0f);
    EXPECT_EQ(proxy().area().maxY, 100.0f);
    EXPECT_TRUE(proxy().mapPoints().empty());
}

TEST_F(SeaBattleProxyTest, ABattleWithoutSailingShipsKeepsTheEmptyBattlesArea)
{
    SeaBattle& battle = battleOf(convoyOf(*player), convoyOf(*pirate));
    // With all ships sinking there is no box to frame. The area must fall back to the default
    // instead of using start values that no ship has replaced.
    for (const auto& ship : battle.ships()) {
        ship->setState(Database::SeaBattleShip::kStateSinking);
    }
    observation().observeSeaBattle(&battle);
    proxy().updateArea();
    EXPECT_EQ(proxy().area().minX, -100.0f);
    EXPECT_EQ(proxy().area().maxX, 100.0f);
    EXPECT_TRUE(proxy().mapPoints().empty());
}

TEST_F(SeaBattleProxyTest, TheCameraMemoryKeepsOneEntryPerShipUntilTheBattleIsLeft)
{
    SeaBattle& battle = battleOf(convoyOf(*player), convoyOf(*pirate));
    Database::SeaBattleShip* a = battle.ships()[0].get();
    Database::SeaBattleShip* b = battle.ships()[1].get();
    proxy().rememberCamera(a, {10.0f, 20.0f, 0.0f, 1.0f}, 90.0f);
    proxy().rememberCamera(b, {30.0f, 40.0f, 0.0f, 1.0f}, 180.0f);
    // The second view of the same ship replaces the first, which leaves two entries after three
    // calls.
    proxy().rememberCamera(a, {11.0f, 21.0f, 0.0f, 1.0f}, 45.0f);
    ASSERT_EQ(proxy().cameraMemory().size(), 2u);
    const UiProxySeaBattle::CameraEntry recalled = proxy().recallCamera(idOf(*a));
    EXPECT_EQ(recalled.point.x, 11.0f);
    EXPECT_EQ(recalled.headingDegrees, 45.0f);
    EXPECT_EQ(proxy().recallCamera(-1).point.x, 0.0f) << "zeros for a ship without an entry";

    // Put in by hand, so that leaving the battle can be seen to drop the ships held by the sectors
    // along with the camera views.
    proxy().broadsideSectors()[1] = b;
    observation().observeSeaBattle(&battle);
    proxy().leaveBattle();
    EXPECT_TRUE(proxy().cameraMemory().empty());
    EXPECT_FALSE(proxy().broadsideSectors()[1]);
}

// --- the result and the goods transfer ---

class SeaBattleResultTest : public SeaBattleProxyTest {
protected:
    // The convoys and the battle below are members, so they exist when this body runs. Each side
    // holds a good the other one lacks, with its own amount and price, so that mixed-up sides
    // would show. The battle is observed without startBattle, so no start dialog is open.
    SeaBattleResultTest()
    {
        own.cargo()->setGoods(3, 10, 4.0f);
        other.cargo()->setGoods(kGood, 150, 12.5f);
        observation().observeSeaBattle(&battle);
        sendQueue.clear();
    }
    // The battle won by boarding with its goods to take, the result screen open.
    void wonWithGoods()
    {
        // Victory and the goods to take are both needed before the result step leads on to the
        // transfer screen. The window is opened for real, because that step goes on from the
        // result screen.
        battle.setOutcome(SeaBattle::kPlayerWon);
        battle.setBootyTaken();
        proxy().openWindow(UiProxySeaBattle::kResultWindow);
        state().processWindowRequests();
    }
    // Rows are places in the transfer list and not goods, so the good's place is looked up first.
    // A good that isn't listed ends this helper, not the test that called it.
    void selectGood(std::uint32_t good)
    {
        const auto& goods = proxy().transferGoods();
        const auto at = std::find(goods.begin(), goods.end(), static_cast<std::int32_t>(good));
        ASSERT_NE(at, goods.end());
        proxy().setSelectedRow(static_cast<std::uint8_t>(at - goods.begin()));
    }

    // The order matters: the battle is made from the two convoys, and all three need the world
    // that the base class has already built.
    Database::Convoy& own = convoyOf(*player);
    Database::Convoy& other = convoyOf(*pirate);
    SeaBattle& battle = battleOf(own, other);
};

TEST_F(SeaBattleResultTest, TheResultStepClosesTheBattleUnlessTheWinnerMayTakeGoods)
{
    struct Case {
        const char* name;
        std::uint32_t outcome;
        bool booty;
        std::uint8_t slot;
        std::vector<std::pair<std::uint32_t, bool>> states;
        std::uint32_t window;
    };
    // The host ends the battle with state 8 if he lost or there is nothing to take. A joined
    // client just closes the window and sends nothing, as the host decides. The host who won goods
    // goes on to the transfer screen and doesn't end the battle yet.
    const Case cases[] = {
        {"won without goods to take", SeaBattle::kPlayerWon, false, 0, {{8, false}}, UiProxySeaBattle::kResultWindow},
        {"lost", SeaBattle::kPlayerLost, true, 0, {{8, false}}, UiProxySeaBattle::kResultWindow},
        {"won on a joined client", SeaBattle::kPlayerWon, true, 1, {}, UiProxySeaBattle::kNoWindow},
        {"won with goods to take", SeaBattle::kPlayerWon, true, 0, {}, UiProxySeaBattle::kTransferWindow},
    };
    for (const Case& test : cases) {
        battle.setOutcome(test.outcome);
        // The mark isn't taken back between cases, so the case without goods has to stay the
        // first.
        if (test.booty) {
            battle.setBootyTaken();
        }
        observation().setLocalPlayerSlot(test.slot);
        proxy().openWindow(UiProxySeaBattle::kResultWindow);
        state().processWindowRequests();
        sendQueue.clear();
        proxy().resultStep();
        EXPECT_EQ(states(), test.states) << test.name;
        EXPECT_EQ(proxy().battleWindow(), test.window) << test.name;
        state().processWindowRequests();
        // Checks the state manager as well, since battleWindow is the proxy's own record and could
        // name a window that was never opened.
        const bool transferOpen = client.state.isWindowOpen(UiProxySeaBattle::kTransferWindow);
        EXPECT_EQ(transferOpen, test.window == UiProxySeaBattle::kTransferWindow) << test.name;
    }
}

TEST_F(SeaBattleResultTest, TheTransferListsTheGoodsEitherConvoyHoldsAndCopiesBothCargos)
{
    wonWithGoods();
    // This step opens the transfer screen and copies both cargos, which is why the cargos have to
    // be set before it.
    proxy().resultStep();
    EXPECT_EQ(proxy().transferGoods(), (std::vector<std::int32_t>{3, static_cast<std::int32_t>(kGood)}))
        << "goods held by neither convoy are no rows";
    EXPECT_EQ(proxy().playerGoods().capacity(), 1000u);
    EXPECT_EQ(proxy().playerGoods().amount(3), 10u);
    EXPECT_EQ(proxy().otherGoods().amount(kGood), 150u);
    EXPECT_EQ(proxy().otherGoods().price(kGood), 12.5f);
    const Client::UiSeaBattleSide mine = proxy().transferSide(true);
    // The transfer screen uses the same side structure as the battle, with other meanings: the
    // load stands in aliveShips and the capacity in otherShips.
    EXPECT_EQ(mine.aliveShips, 10u) << "the load";
    EXPECT_EQ(mine.otherShips, 1000u) << "the capacity";
    EXPECT_EQ(proxy().transferSide(false).aliveShips, 150u);
    EXPECT_EQ(proxy().transferSide(false).kind, 2);
}

// Steps towards the player take the other side's stock, at most the player's free space, on a
// scale of at least 200; on that scale the slider goes back to the step the amount reaches.
TEST_F(SeaBattleResultTest, TheSlidersStepsPrepareAnAmountWithinStockAndFreeSpace)
{
    struct Case {
        const char* name;
        std::uint32_t playerHolds; // of the good, besides the 10 of good 3
        std::uint32_t otherHolds;
        std::int32_t steps;
        std::int32_t amount;
        std::int32_t stepsAfter;
        bool towardsPlayer;
    };
    // In the third case the player has 1000 - 10 - 960 = 30 units free, so 40 steps take 30 of the
    // 150. In the fifth the other convoy has 1000 - 990 = 10 free, so 10 move the other way. With
    // 150 in stock the scale is still 200, so the full slider falls back to step 36, where 150 is
    // reached.
    const Case cases[] = {
        {"one step of a small stock", 0, 150, 1, 1, 1, true},
        {"the whole slider of a small stock", 0, 150, 40, 150, 36, true},
        {"the player's free space", 960, 150, 40, 30, 20, true},
        {"towards the other side", 100, 0, -10, 10, -10, false},
        {"back to the other side, at most its free space", 100, 990, -40, 10, -10, false},
        {"a large stock keeps its steps", 0, 900, 10, 40, 10, true},
        {"no steps", 0, 150, 0, 0, 0, true},
    };
    for (const Case& test : cases) {
        // Set before resultStep, which copies the cargos; a change made afterwards wouldn't reach
        // the transfer screen.
        own.cargo()->setGoods(kGood, test.playerHolds, 1.0f);
        other.cargo()->setGoods(kGood, test.otherHolds, 1.0f);
        wonWithGoods();
        proxy().resultStep();
        selectGood(kGood);
        // The row first takes the slider's steps, and setTransferSteps then turns them into an
        // amount. Positive steps move goods to the player and negative ones away from him; 0
        // counts as towards him.
        proxy().setStepsOfRow(test.steps);
        proxy().setTransferSteps();
        EXPECT_EQ(proxy().transferAmount(), test.amount) << test.name;
        EXPECT_EQ(proxy().transferSteps(), test.stepsAfter) << test.name;
        EXPECT_EQ(proxy().towardsPlayer(), test.towardsPlayer) << test.name;
        EXPECT_EQ(proxy().transferRow().otherAmount, static_cast<std::int32_t>(test.otherHolds));
    }
    // On the smallest scale of 200 the first step is a single unit.
    EXPECT_EQ(Client::UiProxyTrade::amountForSteps(200, 1), 1u);
}

TEST_F(SeaBattleResultTest, AMovedRowStaysLocalUntilTheCommitSendsOneTradePerGood)
{
    wonWithGoods();
    proxy().resultStep();
    sendQueue.clear();
    selectGood(kGood);
    proxy().setStepsOfRow(40);
    proxy().setTransferSteps();
    takeSignals();
    // Moves the amount between the two copies alone. The convoys' cargos and the send queue stay
    // untouched, so the player can still move goods back before he commits.
    proxy().moveRow();
    EXPECT_EQ(proxy().playerGoods().amount(kGood), 150u);
    EXPECT_EQ(proxy().playerGoods().price(kGood), 12.5f) << "bought at the other side's average price";
    EXPECT_EQ(proxy().otherGoods().amount(kGood), 0u);
    EXPECT_EQ(other.cargo()->amount(kGood), 150u) << "the real cargo waits for the commit";
    EXPECT_EQ(sendQueue.head(), nullptr);
    EXPECT_EQ(takeSignals(), (std::vector<ClientTest::Signal>{{1, 0, -1, 0}}));
    // After a move the row and the slider are cleared, so that a second click can't move the same
    // amount again.
    EXPECT_EQ(proxy().selectedRow(), UiProxySeaBattle::kNoRow);
    EXPECT_EQ(proxy().transferAmount(), 0);
    EXPECT_EQ(proxy().transferSteps(), 0);

    selectGood(3);
    // Ten steps on the scale of 200 are 10 units, which is the player's whole stock of good 3.
    proxy().setStepsOfRow(-10);
    proxy().setTransferSteps();
    proxy().moveRow();
    EXPECT_EQ(proxy().playerGoods().amount(3), 0u);
    EXPECT_EQ(proxy().otherGoods().amount(3), 10u);
    // No row is selected any more, so this call does nothing. The single signal counted next
    // belongs to the move before it.
    proxy().moveRow();
    EXPECT_EQ(takeSignals().size(), 1u) << "without a selected row nothing moves";

    // One trade goes out for each of the 20 goods, with amount 0 for those that weren't moved.
    proxy().commitTransfer();
    const auto trades = queued<Client::ActionTrade>();
    ASSERT_EQ(trades.size(), 20u);
    for (std::uint32_t good = 0; good < 20; ++good) {
        const Shared::TradeRequest& trade = trades[good]->payload();
        EXPECT_EQ(trade.good, good);
        EXPECT_TRUE(trade.sell);
        const std::uint32_t expected = good == kGood ? 150 : good == 3 ? 10 : 0;
        EXPECT_EQ(trade.amount, expected) << "good " << good;
        // The direction lies in the order of the convoys and not in the sell flag, which is set in
        // all of them. The first convoy gives: the pirate for the good taken, the player for good
        // 3 and also for the empty trades.
        const Database::Convoy* from = good == kGood ? &other : &own;
        EXPECT_EQ(trade.convoy.get(), from) << "good " << good;
        EXPECT_EQ(trade.secondConvoy.get(), from == &own ? &other : &own) << "good " << good;
    }
    EXPECT_EQ(states(), (std::vector<std::pair<std::uint32_t, bool>>{{8, false}}));
    const Shared::ActionBase<Shared::Cl2SvActionType>* end = queued<Client::ActionSeaBattleState>().back();
    // The order in the queue counts: if the battle ended first, its convoys might no longer be
    // there to trade with.
    EXPECT_EQ(trades.back()->next(), end) << "the battle ends after the trades";
}

TEST_F(SeaBattleResultTest, ACommitWithoutMovesStillSendsTwentyEmptyTradesAndOnlyOnTheTransferScreen)
{
    wonWithGoods();
    // Just the result screen is open at this point, so the commit must do nothing even though the
    // battle is won.
    proxy().commitTransfer();
    EXPECT_EQ(sendQueue.head(), nullptr) << "the transfer screen is not open";
    proxy().resultStep();
    // The transfer screen is open now but the outcome has changed. Both conditions have to hold,
    // and the outcome is checked at the commit and not just when the screen opens.
    battle.setOutcome(SeaBattle::kPlayerLost);
    proxy().commitTransfer();
    EXPECT_EQ(sendQueue.head(), nullptr) << "not won";
    battle.setOutcome(SeaBattle::kPlayerWon);
    proxy().commitTransfer();
    const auto trades = queued<Client::ActionTrade>();
    ASSERT_EQ(trades.size(), 20u);
    for (const auto* trade : trades) {
        // The trades of nothing are sent all the same, and the end of the battle still follows
        // them.
        EXPECT_EQ(trade->payload().amount, 0u);
    }
    EXPECT_EQ(states(), (std::vector<std::pair<std::uint32_t, bool>>{{8, false}}));
}

TEST_F(SeaBattleResultTest, APirateOpponentIsNamedFromTheClientsNameTables)
{
    const ClientTest::NamedTexts texts({{"ID_NAME_PIRATE_0", u"Redbeard"}, {"ID_NAME_PIRATE_1", u"Goedeke"}});
    // The number 1 picks the second of the two names. Below, 2 modulo 2 gives 0 and so the first.
    pirate->nameBytes.firstName = 1;
    EXPECT_EQ(std::u16string(proxy().resultInfo().opponentName.view()), u"") << "no name tables handed over";
    // The client just points to these tables. It is set back to null at the end, before the texts
    // go out of scope.
    client.names = texts.names();
    EXPECT_EQ(std::u16string(proxy().resultInfo().opponentName.view()), u"Goedeke");
    pirate->nameBytes.firstName = 2;
    EXPECT_EQ(std::u16string(proxy().resultInfo().opponentName.view()), u"Redbeard") << "the number modulo the names";
    client.names = nullptr;
}

TEST_F(SeaBattleResultTest, TheResultCountsBothSidesShipsAndTheLoot)
{
    // Three ships for the three counts of the player's side: one armed and afloat, one armed
    // without hit points and one unarmed, so each count is 1.
    Database::Convoy& mine = convoyOf(*player, {.armed = 2, .unarmed = 1});
    mine.ships()[1]->setHitPoints(0);
    Database::Convoy& raider = convoyOf(*town, {.armed = 2, .unarmed = 2});
    raider.ships()[1]->setHitPoints(0);
    // The state makes the convoy a raider, although its owner is the town trader.
    raider.setState(UiProxySeaBattle::kRaiderConvoy);
    SeaBattle& fight = battleOf(raider, mine);
    const SeaBattle::BootyEntry loot[] = {{kGood, 40}, {7, 3}};
    // The loot is a list of goods with amounts and is shown in the given order. It doesn't yet
    // allow the player to take goods; that needs the separate mark set further down.
    fight.setBooty(loot);
    fight.setOutcome(SeaBattle::kPlayerWon);
    observation().observeSeaBattle(&fight);

    Client::UiSeaBattleResult result = proxy().resultInfo();
    EXPECT_EQ(result.won, 1);
    EXPECT_EQ(result.mayPlunder, 0) << "no goods taken";
    EXPECT_EQ(result.raiderOpponent, 1);
    EXPECT_EQ(result.kind, 3) << "a town's raider shows no town";
    EXPECT_EQ(result.ownWithoutHitPoints, 1);
    EXPECT_EQ(result.ownAlive, 1);
    EXPECT_EQ(result.ownOther, 1);
    EXPECT_EQ(result.otherNotAlive, 2);
    EXPECT_EQ(result.otherAlive, 1);
    EXPECT_EQ(result.lootGoods, (std::vector<std::int32_t>{static_cast<std::int32_t>(kGood), 7}));
    EXPECT_EQ(result.lootAmounts, (std::vector<std::int32_t>{40, 3}));
    EXPECT_EQ(result.resultType, Client::UiSeaBattleResult::kWonOrLostByFlag) << "the battle's first value";

    // The surrender changes the enemy's count and the type of the result, while the ships' records
    // stay as they were: the armed ship still has its hit points but no longer counts as fighting.
    fight.setState(SeaBattle::kPiratesSurrendered);
    fight.setBootyTaken();
    result = proxy().resultInfo();
    EXPECT_EQ(result.otherAlive, 0) << "surrendered ships do not fight on";
    EXPECT_EQ(result.mayPlunder, 1);
    EXPECT_EQ(result.resultType, 5);
    observation().setLocalPlayerSlot(1);
    EXPECT_EQ(proxy().resultInfo().mayPlunder, 0) << "a joined client takes no goods";

    fight.setOutcome(SeaBattle::kPlayerLost);
    EXPECT_EQ(proxy().resultInfo().won, 0);
    // Without a battle the result has fixed values, and the loot of the last battle must not
    // remain.
    observation().observeSeaBattle(nullptr);
    result = proxy().resultInfo();
    EXPECT_EQ(result.resultType, 6);
    EXPECT_EQ(result.kind, 4);
    EXPECT_TRUE(result.lootGoods.empty());
}

} // namespace
