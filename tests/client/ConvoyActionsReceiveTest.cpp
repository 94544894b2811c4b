// The client's convoy actions: the selection, the convoy list, the views, the arrival sounds and
// each town's counter of the local player's convoys in port follow the server's convoys.
#include "ReactionFixture.h"

#include "client/Action/Receive/ActionConvoyBlockade.h"
#include "client/Action/Receive/ActionConvoyCreate.h"
#include "client/Action/Receive/ActionConvoyDefence.h"
#include "client/Action/Receive/ActionConvoyDestroy.h"
#include "client/Action/Receive/ActionConvoyIntoPort.h"
#include "client/Action/Receive/ActionConvoyMove.h"
#include "client/Action/Receive/ActionConvoyMoveVia.h"
#include "client/Action/Receive/ActionConvoySwapCaptains.h"
#include "database/Fleet/Captain.h"
#include "database/SeaMap/HideoutData.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <typeindex>
#include <vector>

namespace {

using ClientTest::Posted;
using ClientTest::Signal;

// The pointers below name the server's records, and mine() gives the client's record for one of
// them. A test prepares the server's world, starts, pushes actions and calls run(), then compares
// the signals, sounds and messages the client gave out. The take functions empty what they return,
// so each check sees just what came since the last one.
class ConvoyActionsReceiveTest : public ClientTest::ReactionFixture {
protected:
    // Two towns; the local player's convoys A and B at sea, C in town 0; another player's convoy
    // D in town 0.
    void SetUp() override
    {
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town();
        plan.trader({.home = 0, .player = true}).trader({.home = 0, .player = true});
        plan.convoy({.owner = 0, .ships = 1})
            .convoy({.owner = 0, .ships = 1})
            .convoy({.owner = 0, .town = 0, .ships = 1})
            .convoy({.owner = 1, .town = 0, .ships = 1});
        // Taken before build() hands the world to the fixture; the tests go on using these records
        // after the local plan is gone.
        home = &plan.townAt(0);
        away = &plan.townAt(1);
        local = &plan.traderAt(0);
        a = &plan.convoyAt(0);
        b = &plan.convoyAt(1);
        c = &plan.convoyAt(2);
        d = &plan.convoyAt(3);
        world = plan.build();
    }
    // Blockades, states and laid-up ships set before this call are part of the world the client
    // starts with. Whatever starting and choosing the player give out is dropped, so that the
    // tests see the reactions to their own actions.
    void startAsLocal()
    {
        start();
        setLocalPlayer(local);
        clearOutputs();
    }
    // Signals carry signed numbers, with -1 where there is no id, while records have unsigned ids.
    std::int32_t id(const Database::Data* record) const { return static_cast<std::int32_t>(record->id()); }
    // A reference into the client's town, so tests can set the counter as well as read it. The top
    // bit, 0x8000, is the office's mark and the rest counts the player's convoys: 0x8001 is the
    // mark and one convoy.
    std::uint16_t& counter(const Database::Town* town) { return mine(town)->playerConvoys; }

    Database::Town* home = nullptr;
    Database::Town* away = nullptr;
    Database::Trader* local = nullptr;
    Database::Convoy* a = nullptr;
    Database::Convoy* b = nullptr;
    Database::Convoy* c = nullptr;
    Database::Convoy* d = nullptr;
};

// The receive queue must make the client's own classes for these numbers. With the shared base
// classes the records would still change, but the reactions tested below would not run.
TEST_F(ConvoyActionsReceiveTest, TheNumbersMakeTheClientsConvoyClasses)
{
    const std::pair<std::uint32_t, std::type_index> rows[] = {
        {10, typeid(Client::ActionConvoyCreate)},   {11, typeid(Client::ActionConvoyDestroy)},
        {12, typeid(Client::ActionConvoyMove)},     {13, typeid(Client::ActionConvoyMoveVia)},
        {15, typeid(Client::ActionConvoyIntoPort)}, {18, typeid(Client::ActionConvoySwapCaptains)},
        {19, typeid(Client::ActionConvoyBlockade)}, {20, typeid(Client::ActionConvoyDefence)},
    };
    client.receiveQueue.setOwner(&client);
    for (const auto& [number, type] : rows) {
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(client.receiveQueue.create(number));
        ASSERT_NE(action, nullptr);
        // typeid of the dereferenced pointer gives the class of the object itself, so an action of
        // a base class would be caught here.
        EXPECT_EQ(std::type_index(typeid(*action)), type) << number;
    }
}

TEST_F(ConvoyActionsReceiveTest, ThePlayersFirstConvoyInATownMarksHisPresenceBeforeTheListHearsOfIt)
{
    startAsLocal();
    // Convoy B is the selected one, so its arrival has a different sound from that of A.
    observation().observeConvoy(mine(b));
    clearOutputs();

    push<Shared::DbActionConvoyIntoPort>(a, away, std::uint8_t{3});
    run();
    // The counter goes from 0 to 1, so signal 23 for the town comes first and 22 for the list
    // follows. In the other order the list would be told while the player's presence in the town
    // was still unmarked.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{23, 0, id(away), 0}, {22, -1, id(a), 0}}));
    EXPECT_EQ(takeSounds(),
              (std::vector<std::string>{"vl/gui/signal/convoyTownEnter (0, 0, 0)"}));
    EXPECT_EQ(counter(away), 1u);

    clearOutputs();
    observeTown(away);
    push<Shared::DbActionConvoyIntoPort>(b, away, std::uint8_t{3});
    run();
    // From 1 to 2 the presence is marked already, so signal 23 doesn't come again.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{22, -1, id(b), 0}})) << "the second convoy: only the list";
    EXPECT_EQ(takeSounds(),
              (std::vector<std::string>{"vl/gui/signal/selectedConvoyTownEnter (0, 0, 0)"}));
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x909, 0, b->id(), 1}})) << "the observed town shows it";
    EXPECT_EQ(counter(away), 2u);

    push<Shared::DbActionConvoyIntoPort>(d, away, std::uint8_t{3});
    run();
    EXPECT_TRUE(takeSignals().empty()) << "another player's convoy";
    EXPECT_EQ(counter(away), 2u);
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(ConvoyActionsReceiveTest, AConvoyOfTheSilentKindEntersWithoutASound)
{
    // Set on the server's record before the start, so that the client's convoy has the state too.
    // The state silences the sound but must not keep the arrival from being counted.
    a->setState(3);
    startAsLocal();
    push<Shared::DbActionConvoyIntoPort>(a, away, std::uint8_t{3});
    run();
    EXPECT_TRUE(takeSounds().empty());
    EXPECT_EQ(counter(away), 1u);

    // Convoy B isn't in the silent state and would be heard otherwise, so here the silence comes
    // from the sound being shut down.
    client.sound.shutdown();
    push<Shared::DbActionConvoyIntoPort>(b, away, std::uint8_t{3});
    run();
    EXPECT_TRUE(takeSounds().empty()) << "nor with the sound off";
}

// The counter drops by one when a local convoy leaves, and signal 23 ends the presence when it
// reaches exactly 0. From 1 it does; from 0x8001 it comes to 0x8000, where the office's mark still
// holds the presence.
TEST_F(ConvoyActionsReceiveTest, LeavingTheLastConvoysTownEndsThePresenceUnlessTheOfficeMarkHoldsIt)
{
    struct Case {
        const char* name;
        std::uint16_t counter;
        std::vector<Signal> expected;
        std::uint16_t after;
    };
    startAsLocal();
    // The last case guards the count of 0: lowering 0x8000 would give 0x7FFF, which loses the mark
    // and leaves a huge count. Signal 22 with -1 goes with a lowered counter and is absent there.
    const Case cases[] = {
        {"the last convoy", 1, {{22, 0, -1, 0}, {23, 1, id(home), 0}, {22, -1, id(c), 0}}, 0},
        {"the office's mark stays", 0x8001, {{22, 0, -1, 0}, {22, -1, id(c), 0}}, 0x8000},
        {"two convoys", 2, {{22, 0, -1, 0}, {22, -1, id(c), 0}}, 1},
        {"a count of 0 is not lowered", 0x8000, {{22, -1, id(c), 0}}, 0x8000},
    };
    for (const Case& test : cases) {
        counter(home) = test.counter;
        // The move leaves the convoy lying in the home town, so the same action can be pushed
        // again for the next case.
        push<Shared::DbActionConvoyMove>(c, away, Database::SeaMapCell{});
        run();
        EXPECT_EQ(takeSignals(), test.expected) << test.name;
        EXPECT_EQ(counter(home), test.after) << test.name;
    }
    counter(home) = 3;
    // Home is the convoy's own town and is named in both actions, so neither counts as leaving:
    // the counter stays at 3, but the list still hears of each order.
    push<Shared::DbActionConvoyMove>(c, home, Database::SeaMapCell{});
    push<Shared::DbActionConvoyMoveVia>(c, away, home);
    run();
    EXPECT_EQ(counter(home), 3u) << "moving to the town it lies in";
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{22, -1, id(c), 0}, {22, -1, id(c), 0}}));
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(ConvoyActionsReceiveTest, TheSelectedConvoyLeavingClosesItsMarketTradeOnly)
{
    startAsLocal();
    // The convoy has to be selected, as the trade at stake is the one opened for the selection.
    observation().observeConvoy(mine(c));
    struct Case {
        std::uint32_t pair;
        bool closed;
    };
    // Of the four trade pairs, 0 and 2 close when the convoy leaves and 1 and 3 stay open. The
    // trade is opened anew in each turn, because the turn before may have closed it.
    for (const Case test : {Case{0, true}, Case{2, true}, Case{1, false}, Case{3, false}}) {
        client.proxies.trade().setMarketState(true, static_cast<std::int32_t>(test.pair));
        clearOutputs();
        push<Shared::DbActionConvoyMove>(c, away, Database::SeaMapCell{});
        run();
        EXPECT_EQ(client.proxies.trade().isOpen(), !test.closed);
    }
}

// A convoy made of laid-up ships has to change several views at once: the town view, the laid-up
// list, the fleet list, the selection and the town's counter.
TEST_F(ConvoyActionsReceiveTest, ANewConvoyInTheObservedTownShowsEachShipWithItsLead)
{
    auto small = Core::makeRef<Database::Ship>();
    small->setType(1);
    auto big = Core::makeRef<Database::Ship>();
    big->setType(5);
    for (Database::Ship* ship : {small.get(), big.get()}) {
        ship->setOwner(local);
        // Laying up is recorded on both sides, in the town's list and as the ship's own location,
        // and both must be set before the start.
        home->dataPart->laidUpShips.emplace_back(ship);
        ship->setLayUpLocation(home);
    }
    startAsLocal();
    // The same slot as the 2 passed to set() below, which marks the new convoy as this client's
    // own request and so selects it.
    observation().setLocalPlayerSlot(2);
    observeTown(home);
    openFleetList();
    ASSERT_EQ(laidUpShipIds(), (std::vector<std::int32_t>{id(big.get()), id(small.get())})) << "the bigger type first";
    auto* create = new TestSupport::ServerDbUpdate<Shared::DbActionCreateConvoy>();
    // The small ship goes in here as the first one and the big ship joins through addShip; the
    // messages follow that order, not the order by type in the laid-up list.
    create->set(nullptr, local, home, {}, 0, 2, 0, small.get());
    create->addShip(big.get());
    pushMade(create);
    // Held beyond run(), because the server's record is needed afterwards to find the client's
    // one.
    const Core::RefPtr<Database::Convoy> server = create->convoy();
    run();
    Database::Convoy* made = mine(server.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xB09, 1, small->id(), 0}, {0xB09, 3, big->id(), made->id()}}));
    EXPECT_EQ(observation().convoy(), made) << "asked for by this client's player";
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{22, 0, -1, 0}, {19, 0, -1, 0}, {19, 0, -1, 0}, {12, 0, -1, 0},
                                                  {17, 0, -1, 0}}))
        << "both ships leave the laid-up list and the new convoy gets its row";
    EXPECT_TRUE(laidUpShipIds().empty());
    EXPECT_EQ(counter(home), 2u) << "convoy C and the new one";
    const std::vector<std::int32_t> rows = fleetRowIds();
    EXPECT_NE(std::find(rows.begin(), rows.end(), id(made)), rows.end());
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(ConvoyActionsReceiveTest, AConvoyAskedForByAnotherSlotIsNotSelectedAndTheSelectedShipGoesFree)
{
    auto ship = Core::makeRef<Database::Ship>();
    ship->setOwner(local);
    home->dataPart->laidUpShips.emplace_back(ship);
    ship->setLayUpLocation(home);
    startAsLocal();
    // Slot 0 here against the 1 passed to set() below: the owner is the local player, but another
    // slot asked for the convoy, so the selection must not jump to it.
    observation().setLocalPlayerSlot(0);
    // The selected ship is the one the new convoy takes over. It no longer lies free in the town,
    // so the selection has to be let go.
    observation().observeShip(mine(ship.get()));
    clearOutputs();
    auto* create = new TestSupport::ServerDbUpdate<Shared::DbActionCreateConvoy>();
    create->set(nullptr, local, home, {}, 0, 1, 0, ship.get());
    pushMade(create);
    run();
    EXPECT_EQ(observation().convoy(), nullptr);
    EXPECT_EQ(observation().ship(), nullptr);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{22, 0, -1, 0}, {15, 0, -1, 0}}));
    EXPECT_TRUE(takeMessages().empty()) << "the town is not observed";
}

// Covers three places a destroyed convoy can be: selected and in the observed town, at sea with a
// captain, and in town under another owner.
TEST_F(ConvoyActionsReceiveTest, DestroyingTheSelectedConvoyLetsGoOfItEverywhere)
{
    const auto captain = Core::makeRef<Database::Captain>();
    // The captain and the convoy point at each other, so both ends are set before the start.
    captain->assignCommand(a);
    a->setCaptain(captain.get());
    startAsLocal();
    const std::uint32_t captainId = captain->id();
    ASSERT_NE(mine(captain.get()), nullptr);
    observeTown(home);
    observation().observeConvoy(mine(c));
    // One more than the convoys really there, so that destroying C leaves 1 and the end of the
    // presence stays out of the expected signals.
    counter(home) = 2;
    openFleetList();
    // The ids are read before the actions run, since the records may be gone afterwards.
    const std::uint32_t cId = c->id();
    push<Shared::DbActionConvoyDestroy>(c);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{12, 0, -1, 0}, {17, 0, -1, 0},
                                                  {22, 0, static_cast<std::int32_t>(cId), 0}}));
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x909, 1, 0, cId}})) << "the town view's; the id as carried";
    const std::vector<std::int32_t> rows = fleetRowIds();
    EXPECT_EQ(std::find(rows.begin(), rows.end(), static_cast<std::int32_t>(cId)), rows.end())
        << "its row left the fleet list";
    EXPECT_EQ(observation().convoy(), nullptr);
    EXPECT_EQ(counter(home), 1u);

    // Convoy A is at sea and D belongs to another player, so neither may lower the town's counter,
    // and D must cause no signal.
    const std::int32_t aId = id(a);
    const std::uint32_t dId = d->id();
    push<Shared::DbActionConvoyDestroy>(a);
    push<Shared::DbActionConvoyDestroy>(d);
    run();
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x009, 1, 0, 0}, {0x909, 1, 0, dId}}))
        << "at sea the sea map's message; another player's convoy in town the town view's";
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{17, 0, -1, 0}, {22, 0, aId, 0}})) << "the player's convoy at sea";
    EXPECT_EQ(fleetRowIds(), (std::vector<std::int32_t>{id(b)}));
    EXPECT_EQ(counter(home), 1u) << "another player's convoy";
    // The captain must be gone from both translations; an id left in one of them would make the
    // two worlds drift apart.
    EXPECT_EQ(loop->clientTranslation().find(captainId), nullptr) << "the captain lost with his convoy at sea";
    EXPECT_EQ(loop->serverTranslation().find(captainId), nullptr);
    EXPECT_TRUE(sameSaveForms());
}

// Unlike the test above, the destroyed convoy is also the town's blockader. The counter then stays
// at 1 instead of dropping to 0, and no convoy of the player is taken off.
TEST_F(ConvoyActionsReceiveTest, DestroyingTheBlockadingConvoyKeepsTheCounter)
{
    c->setLocation(home);
    home->setBlockade(c, 5);
    startAsLocal();
    counter(home) = 1;
    push<Shared::DbActionConvoyDestroy>(c);
    run();
    EXPECT_EQ(counter(home), 1u);
    EXPECT_TRUE(sameSaveForms());
}

// A new blockade concerns two convoys, the one that takes over and the one it replaces, and each
// is told to the list if it is the local player's.
TEST_F(ConvoyActionsReceiveTest, BlockadesTellTheListOfBothBlockadingConvoys)
{
    home->setBlockade(c, 5);
    startAsLocal();
    openFleetList();
    push<Shared::DbActionConvoyBlockade>(a, home, std::uint16_t{3}, true);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{22, -1, id(a), 0}, {16, 0, id(a), 0}, {22, -1, id(c), 0},
                                                  {32, 0, -1, 0}, {22, -1, id(c), 0}}))
        << "the row of the new blockader is filled again in its place";
    // The client's town must point at the client's convoy; the server's pointer here would tie the
    // two worlds together.
    EXPECT_EQ(mine(home)->dataPart->blockade.get(), mine(a));
    // A is the blockader by now, and D belongs to another player, so the single signal names A.
    push<Shared::DbActionConvoyBlockade>(d, home, std::uint16_t{3}, false);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{22, -1, id(a), 0}})) << "only the local one it replaces";
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(ConvoyActionsReceiveTest, ADefenderReplacedTellsTheOldAndTheNewOne)
{
    // D defends first and is not the local player's: the observed town hears of both defenders,
    // but the list signal comes for C alone.
    home->setDefenceConvoy(d, 1);
    startAsLocal();
    observeTown(home);
    push<Shared::DbActionConvoyDefence>(c, home, 4u);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{22, 0, id(c), 0}}));
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x909, 2, d->id(), 8}, {0x909, 2, c->id(), 8}}));
    // The same pair in both orders. With C first both rows are told; with D first nothing is, so
    // the two signals expected come from the first action.
    push<Shared::DbActionConvoySwapCaptains>(c, d);
    push<Shared::DbActionConvoySwapCaptains>(d, c);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{22, -1, id(c), 0}, {22, -1, id(d), 0}}))
        << "only when the first convoy is the player's";
    EXPECT_TRUE(sameSaveForms());
}

} // namespace
