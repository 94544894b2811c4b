// The client's ship trade, transfer and scrapping: the shipyard screen, the convoy list, the
// ship views and the selection follow the ships of the local player; a convoy left with more
// cargo than its ships carry is reported.
#include "client/PostedMessages.h"
#include "ReactionFixture.h"

#include "client/Action/Receive/ActionSv2ClShipScrap.h"
#include "client/Action/Receive/ActionSv2ClShipTrade.h"
#include "client/Action/Receive/ActionSv2ClShipTransfer.h"
#include "database/Fleet/ShipYard.h"
#include "database/Trade/GoodsContainer.h"
#include "shared/Data/Files/ShipTypeData.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

namespace {

using ClientTest::Posted;
using ClientTest::Signal;

// Builds the world in SetUp but starts the client later, so a test can still add ships, offers or
// convoys that the client is to know from the start. The pointers kept here name the world's
// records; mine() gives the client's record for one of them, and that is what the observation
// holds. Updates are pushed with pushMade and take effect in run().
class ShipActionsReceiveTest : public ClientTest::ReactionFixture {
protected:
    // The local player's convoy of two ships of 100 units each in town 0 (which has a
    // shipyard), carrying a load; another player's laid-up ship there.
    void SetUp() override
    {
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town();
        plan.trader({.home = 0, .player = true}).trader({.home = 0, .player = true});
        plan.convoy({.owner = 0, .town = 0, .cargo = true, .ships = 2, .shipType = 1});
        home = &plan.townAt(0);
        away = &plan.townAt(1);
        local = &plan.traderAt(0);
        convoy = &plan.convoyAt(0);
        // Capacities are set on the ships first, since the convoy's totals are worked out from
        // them by the recalculate below.
        for (const auto& ship : convoy->ships()) {
            ship->setCapacity(100);
        }
        convoy->recalculate();
        // Both towns get a shipyard, so a ship can be sold in the observed town as well as in the
        // other one.
        for (Database::Town* town : {home, away}) {
            auto yard = Core::makeRef<Database::ShipYard>();
            yard->initialize(town);
            town->attachShipYard(yard.get());
        }
        // The plan is local to this method; the world it hands over has to be kept, as the
        // pointers taken above are used throughout the tests.
        world = plan.build();
    }
    // Call it after the last change to the starting world. The local player and the observed town
    // are set on a client that is already running.
    void startLooking()
    {
        start();
        setLocalPlayer(local);
        observeTown(home);
    }
    void load(std::uint32_t amount) { convoy->cargo()->addGoods(0, amount); }

    Database::Town* home = nullptr;
    Database::Town* away = nullptr;
    Database::Trader* local = nullptr;
    Database::Convoy* convoy = nullptr;
};

TEST_F(ShipActionsReceiveTest, TheNumbersMakeTheClientsShipClassesHoldingTheClient)
{
    const std::pair<std::uint32_t, std::type_index> rows[] = {
        {3, typeid(Client::ActionSv2ClShipTrade)},
        {8, typeid(Client::ActionSv2ClShipTransfer)},
        {9, typeid(Client::ActionSv2ClShipScrap)},
    };
    // The owner is set before the queue makes actions, because the actions are to hold the client.
    client.receiveQueue.setOwner(&client);
    for (const auto& [number, type] : rows) {
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(client.receiveQueue.create(number));
        ASSERT_NE(action, nullptr);
        // typeid on the dereferenced action gives its dynamic type, so a queue that made the
        // shared base class would fail here.
        EXPECT_EQ(std::type_index(typeid(*action)), type) << number;
        // A count of one shows that the adopted reference is the sole one: the queue keeps none
        // for itself, and the action is freed with the pointer.
        EXPECT_EQ(action->referenceCount(), 1u);
    }
}

// The sold ship is selected in both places, as ship and as second ship, and neither may point to
// it once it has left the player. The order of the signals is part of what is checked.
TEST_F(ShipActionsReceiveTest, SellingTheSelectedShipInTheCurrentTownClearsItsSelectionTwice)
{
    startLooking();
    Database::Ship* sold = convoy->ships()[1].get();
    // The selection works on the client's records, so the world's ship has to be translated before
    // it is observed.
    Database::Ship* mineSold = mine(sold);
    observation().observeShip(mineSold);
    observation().observeSecondShip(mineSold);
    client.proxies.shipyard().setClient(&client);
    // Selecting the ships gives signals of its own; they are dropped so that the lists below hold
    // just what the sale causes.
    clearOutputs();

    auto* sale = new TestSupport::ServerDbUpdate<Shared::DbActionShipTrade>();
    sale->setSale(home->shipYard.get(), sold);
    pushMade(sale);
    run();

    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{40, 0, static_cast<std::int32_t>(sold->id()), 0},
                                                  {15, 0, -1, 0},
                                                  {15, 0, -1, 0},
                                                  {15, 0, -1, 0}}))
        << "the shipyard looks for the next ship it may sell, then the selection is cleared twice";
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xB09, 1, sold->id(), 0}}));
    EXPECT_EQ(observation().ship(), nullptr);
    EXPECT_EQ(observation().secondShip(), nullptr) << "no other ship of the player to sell there";
    EXPECT_TRUE(ClientTest::takePostedMessages(client.proxies.messages(), "UiProxyMessages::playSignal").empty()) << "the convoy carries nothing";
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(ShipActionsReceiveTest, SalesElsewhereAndOfLaidUpShipsTellOnlyTheLists)
{
    // Added before the client starts, so the far ship is known to it. It becomes the player's
    // second convoy, index 1 further down.
    TestSupport::TestWorld::addConvoy(*local, away, {.ships = 1});
    Database::Ship* laidUp = convoy->ships()[0].get();
    startLooking();

    // The ship is first laid up by a transfer, which makes the later sale one of a ship without a
    // convoy.
    auto* transfer = new TestSupport::ServerDbUpdate<Shared::DbActionShipTransfer>(laidUp, home);
    pushMade(transfer);
    run();
    openFleetList();
    ASSERT_EQ(laidUpShipIds(), (std::vector<std::int32_t>{static_cast<std::int32_t>(laidUp->id())}));

    auto* sale = new TestSupport::ServerDbUpdate<Shared::DbActionShipTrade>();
    sale->setSale(home->shipYard.get(), laidUp);
    pushMade(sale);
    run();
    EXPECT_TRUE(laidUpShipIds().empty()) << "a laid-up ship leaves the list of ships without convoy";
    // Nothing has cleared the outputs since the transfer, so its signals are still in the list.
    // Picking out id 19 leaves what belongs to the laid-up list, and exactly one is expected.
    std::vector<Signal> removals;
    for (const Signal& signal : takeSignals()) {
        if (signal.id == 19) {
            removals.push_back(signal);
        }
    }
    EXPECT_EQ(removals, (std::vector<Signal>{{19, 0, -1, 0}}));

    // The second half needs an empty start, because it expects no signal and no message at all.
    clearOutputs();
    Database::Ship* farShip = local->convoys[1]->ships()[0].get();
    auto* farSale = new TestSupport::ServerDbUpdate<Shared::DbActionShipTrade>();
    farSale->setSale(away->shipYard.get(), farShip);
    pushMade(farSale);
    run();
    EXPECT_TRUE(takeSignals().empty()) << "sold in a town the player does not look at";
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(ShipActionsReceiveTest, ABoughtShipLaidUpInTheCurrentTownAppearsThere)
{
    // The ship is offered before the client starts, so the client has a copy that the shipyard can
    // select.
    auto offered = Core::makeRef<Database::Ship>();
    home->shipYard->addShip(offered.get());
    startLooking();
    client.proxies.shipyard().setClient(&client);
    // With a single offer this selects it as the second ship. The purchase then takes away the
    // very ship on show.
    client.proxies.shipyard().selectNextOffer(false);
    ASSERT_EQ(observation().secondShip(), mine(offered.get()));
    openFleetList();
    ASSERT_TRUE(laidUpShipIds().empty());
    clearOutputs();

    auto* purchase = new TestSupport::ServerDbUpdate<Shared::DbActionShipTrade>();
    // The last argument is null, and the ship ends up in the town's laid-up list instead of in a
    // convoy.
    purchase->setPurchase(offered.get(), home->shipYard.get(), local, nullptr);
    pushMade(purchase);
    run();
    EXPECT_TRUE(services.matching("UiProxy").empty());
    EXPECT_EQ(observation().secondShip(), nullptr) << "the shipyard steps on from the bought ship: no offer left";
    EXPECT_EQ(laidUpShipIds(), (std::vector<std::int32_t>{static_cast<std::int32_t>(offered->id())}))
        << "the laid-up ship list is built again with the bought ship";
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xB09, 0, offered->id(), 0}}));
    // The owner is compared on the client's side: its copy of the ship must point to its copy of
    // the trader, not to the world's.
    EXPECT_EQ(mine(offered.get())->owner(), mine(local));
    EXPECT_TRUE(sameSaveForms());
}

// The first ship leaves, so two ships of 100 become one and the limit is 100: a load of 150 is
// reported, 90 is not. With a known type of capacity 40 there is also an upper bound of 100 + 40 =
// 140, so 130 is reported and 250 is not. A convoy whose single ship leaves has no rest to
// overload and stays silent.
TEST_F(ShipActionsReceiveTest, AConvoyLeftWithMoreLoadThanItsShipsCarryIsReported)
{
    struct Case {
        const char* name;
        std::uint32_t ships;
        std::uint32_t load;
        std::int16_t typeCapacity; // 0: the rules know no type for the ship
        bool reported;
    };
    const Case cases[] = {
        {"two ships, the rest cannot carry the load", 2, 150, 0, true},
        {"two ships, the rest carries the load", 2, 90, 0, false},
        {"the load beyond what the ship's type could have added", 2, 250, 40, false},
        {"the load within what the ship's type could have added", 2, 130, 40, true},
        {"one ship", 1, 90, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The types are cleared in each round, or a case with capacity 0 would still find the type
        // left by the round before.
        rules->shipTypes.clear();
        if (c.typeCapacity != 0) {
            // The ships are of type 1, which is an index into this list, so it needs two entries.
            rules->shipTypes.resize(2);
            rules->shipTypes[1].capacity = c.typeCapacity;
        }
        // Convoys of earlier rounds stay with the player, so the round works through this
        // reference and not through a fixed index.
        Database::Convoy& fleet = TestSupport::TestWorld::addConvoy(*local, home, {.cargo = true, .ships = c.ships,
                                                                                   .shipType = 1});
        for (const auto& ship : fleet.ships()) {
            ship->setCapacity(100);
        }
        fleet.recalculate();
        // The cargo goes in before the client starts, so the overload can arise only from the
        // ship's departure.
        fleet.cargo()->addGoods(0, c.load);
        start();
        setLocalPlayer(local);
        clearOutputs();
        pushMade(new TestSupport::ServerDbUpdate<Shared::DbActionShipTransfer>(fleet.ships()[0].get(), home));
        run();
        EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages(), "UiProxyMessages::playSignal"),
                  c.reported ? std::vector<std::string>{"UiProxyMessages::playSignal(17, 0, 0, 0)"}
                             : std::vector<std::string>{});
        EXPECT_TRUE(sameSaveForms());
        // Drops what start() set up, so that the next round starts a client on the world with its
        // new convoy.
        loop.reset();
    }
}

// A ship of type 4 joins two ships of type 1 and takes the lead. It was selected as a laid-up
// ship, so the selection has to be given up when it moves.
TEST_F(ShipActionsReceiveTest, AShipJoiningAConvoyOfThePlayerIsItsNewLead)
{
    auto armed = Core::makeRef<Database::Ship>();
    armed->setType(4);
    armed->applyUpgrade(0, 6, 100, 100, 0);
    armed->setOwner(local);
    auto* ship = armed.get();
    // Lying up is recorded on both sides, in the town's list and as the ship's location; both are
    // set so that the transfer finds them in agreement.
    home->dataPart->laidUpShips.push_back(armed);
    ship->setLayUpLocation(home);
    startLooking();
    observation().observeShip(mine(ship));
    openFleetList();
    ASSERT_EQ(laidUpShipIds(), (std::vector<std::int32_t>{static_cast<std::int32_t>(ship->id())}));

    pushMade(new TestSupport::ServerDbUpdate<Shared::DbActionShipTransfer>(ship, convoy));
    run();
    // The place the ship leaves is told first, the town with 26, and the convoy it joins
    // afterwards with 22. The last signal belongs to the cleared selection.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{26, -1, static_cast<std::int32_t>(home->id()), 0},
                                                  {19, 0, -1, 0},
                                                  {22, -1, static_cast<std::int32_t>(convoy->id()), 0},
                                                  {15, 0, -1, 0}}));
    EXPECT_TRUE(laidUpShipIds().empty()) << "it left the laid-up ship list";
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xB09, 1, ship->id(), 0}, {0x909, 2, convoy->id(), 1}}))
        << "it leaves the town's laid-up ships and leads the convoy by its type";
    EXPECT_EQ(takeProxyCalls(), (std::vector<std::string>{"UiProxyVideo::playAdvisorHint(1, 0)"}));
    EXPECT_EQ(observation().ship(), nullptr);
    EXPECT_TRUE(sameSaveForms());
}

// Covers both ways out of a convoy: the last ship, whose convoy is left without ships, and one of
// two ships, whose convoy sails on.
TEST_F(ShipActionsReceiveTest, ShipsLeavingAConvoyToLieUp)
{
    TestSupport::TestWorld::addConvoy(*local, home, {.ships = 1, .shipType = 2});
    startLooking();
    Database::Convoy* single = local->convoys[1].get();
    Database::Ship* last = single->ships()[0].get();
    Database::Ship* follower = convoy->ships()[0].get();
    openFleetList();
    ASSERT_TRUE(laidUpShipIds().empty());

    pushMade(new TestSupport::ServerDbUpdate<Shared::DbActionShipTransfer>(last, home));
    run();
    // Again the place left comes first, here the convoy with 22, then the town with 26.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{22, -1, static_cast<std::int32_t>(single->id()), 0},
                                                  {26, -1, static_cast<std::int32_t>(home->id()), 0}}));
    // Kind 3 carries the id of the convoy that is left empty. The follower below gives kind 0 and
    // no convoy id, since another ship remains.
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xB09, 3, last->id(), single->id()}}))
        << "the last ship of its convoy, with the convoy's id";
    EXPECT_EQ(takeProxyCalls(), (std::vector<std::string>{"UiProxyVideo::playAdvisorHint(0, 0)"}));
    EXPECT_EQ(laidUpShipIds(), (std::vector<std::int32_t>{static_cast<std::int32_t>(last->id())}))
        << "the ship now lying up joins the laid-up ship list";
    clearOutputs();

    // Both ships of this convoy are of type 1, so the departure changes no lead and no 0x909
    // message may follow.
    pushMade(new TestSupport::ServerDbUpdate<Shared::DbActionShipTransfer>(follower, home));
    run();
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xB09, 0, follower->id(), 0}}))
        << "two ships of one type: neither leads; the ship now lies up";
    EXPECT_TRUE(sameSaveForms());
}

// The shipyard shows the offer that is about to be scrapped, so it has to move its selection on
// while the ship still exists. With no second offer it ends on null.
TEST_F(ShipActionsReceiveTest, ScrappingTheShipTheShipyardShowsRefreshesItsPreviewFirst)
{
    auto offered = Core::makeRef<Database::Ship>();
    home->shipYard->addShip(offered.get());
    startLooking();
    client.proxies.shipyard().setClient(&client);
    client.proxies.shipyard().selectNextOffer(false);
    ASSERT_EQ(observation().secondShip(), mine(offered.get()));
    pushMade(new TestSupport::ServerDbUpdate<Shared::DbActionShipScrap>(offered.get(), home->shipYard.get()));
    run();
    EXPECT_EQ(client.proxies.shipyard().selectedShip(), nullptr) << "the only offer goes: none is left selected";
    EXPECT_EQ(observation().secondShip(), nullptr);
    // The offer must be gone from the client's copy of the yard too, not just from the selection.
    EXPECT_TRUE(mine(home->shipYard.get())->ships().empty());
    EXPECT_TRUE(sameSaveForms());
}

} // namespace
