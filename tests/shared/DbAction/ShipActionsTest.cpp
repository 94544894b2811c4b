// The ship actions through the loopback: the server applies them, the client reads and applies
// the stream, and both worlds come out alike.
#include "ActionWorld.h"

#include "database/TownMap/Building.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipBuild.h"
#include "shared/DbAction/Ship/DbActionShipCancel.h"
#include "shared/DbAction/Ship/DbActionShipCompleted.h"
#include "shared/DbAction/Ship/DbActionShipDestroy.h"
#include "shared/DbAction/Ship/DbActionShipLayedDown.h"
#include "shared/DbAction/Ship/DbActionShipScrap.h"
#include "shared/DbAction/Ship/DbActionShipTrade.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"

#include <algorithm>

namespace {

using namespace Shared;
using TestSupport::ServerDbUpdate;

class ShipActionsTest : public SharedTest::ActionWorld {
protected:
    // Adds a shipyard building to Lübeck before the client's copy is made, so both sides have it.
    void SetUp() override
    {
        ActionWorld::SetUp();
        auto building = Core::makeRef<Database::Building>();
        building->initialize(lubeck.get(), nullptr, nullptr, {0, 0, 0}, Database::BuildingType::kTownShipyard, 0);
        lubeck->addBuilding(building.get());
    }

    TestSupport::ActionLoopback& startShips() { return start(); }

    // Compares pointers, so town and ship must come from the same side: a server ship is not found
    // in a client town.
    static bool laidUpIn(const Database::Town& town, const Database::Ship* ship)
    {
        const auto& list = town.dataPart->laidUpShips;
        return std::find(list.begin(), list.end(), ship) != list.end();
    }
    // A destroy action with the count and one ship id.
    static std::vector<std::uint8_t> destroyStream(std::uint8_t count, std::uint32_t id)
    {
        // The type byte 1, the count in one byte, then the id with its lowest byte first. The
        // count is written as given, so it can claim more ships than the one id that follows.
        return {1, count, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
    }
    // Pointer comparison again: yard and ship have to belong to the same side.
    static bool offeredAt(const Database::ShipYard& shipYard, const Database::Ship* ship)
    {
        return std::find(shipYard.ships().begin(), shipYard.ships().end(), ship) != shipYard.ships().end();
    }
};

TEST_F(ShipActionsTest, EveryShipActionLeavesBothWorldsAlike)
{
    auto fleet = convoy(visby.get(), player.get(), {ship(kSmallType, nullptr, player.get())});
    auto offered = ship(kCogType, lubeck.get(), nullptr);
    // The offered ship was created in Lübeck; emptying the list of ships laid up there leaves it
    // with the yard alone.
    lubeck->dataPart->laidUpShips.clear();
    yard->addShip(offered.get());
    auto& l = startShips();

    auto* create = new ServerDbUpdate<DbActionCreateShip>(*tables, player.get(), lubeck.get(), kCogType, true);
    // Keeps the ship alive for the test, which still reads its id after it has been scrapped.
    const Core::RefPtr<Database::Ship> made(create->ship());
    l.push(create);
    // Checked before run(): push() applies the action on the server straight away, and run()
    // brings it to the client. The checks between the pushes below rely on this.
    ASSERT_TRUE(laidUpIn(*lubeck, made.get())) << "created at once";
    EXPECT_EQ(made->owner(), player.get());
    EXPECT_EQ(made->valueByte(), 2) << "guns of level 0";
    EXPECT_EQ(made->valueS(), 6) << "guns x crewmen at a gun";
    EXPECT_EQ(made->hitPoints(), 20000u);
    EXPECT_EQ(made->flagByte(), 0);
    l.push(new ServerDbUpdate<DbActionShipUpgrade>(made.get(), 1));
    EXPECT_EQ(made->byteT(), 1);
    EXPECT_EQ(made->capacity(), 370);
    l.push(new ServerDbUpdate<DbActionShipTransfer>(made.get(), fleet.get()));
    EXPECT_EQ(made->convoy(), fleet.get());
    // Joining a convoy takes the ship off the town's list; it must not be in both places.
    EXPECT_FALSE(laidUpIn(*lubeck, made.get()));
    l.push(new ServerDbUpdate<DbActionShipBuild>(player.get(), yard.get(), 500, kCogType, 12));
    l.push(new ServerDbUpdate<DbActionShipBuild>(merchant.get(), yard.get(), 0, kSmallType, 4));
    auto* purchase = new ServerDbUpdate<DbActionShipTrade>();
    purchase->setPurchase(offered.get(), yard.get(), player.get(), nullptr);
    l.push(purchase);
    l.run();
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
    // An ASSERT, because the first order is read by index after the next run.
    ASSERT_EQ(client(yard.get())->orders().size(), 2u);
    EXPECT_EQ(client(made.get())->convoy(), client(fleet.get()));

    l.push(new ServerDbUpdate<DbActionShipLayedDown>(yard.get()));
    l.run();
    EXPECT_EQ(client(yard.get())->orders()[0]->value, 0u) << "laid down";

    auto* sale = new ServerDbUpdate<DbActionShipTrade>();
    sale->setSale(yard.get(), made.get());
    l.push(sale);
    l.push(new ServerDbUpdate<DbActionShipCompleted>(yard.get()));
    l.push(new ServerDbUpdate<DbActionShipCancel>(yard.get(), 0));
    // The fleet's only ship is laid up in Visby. The cast selects the constructor that takes a
    // location, where the earlier transfer took a convoy.
    l.push(new ServerDbUpdate<DbActionShipTransfer>(fleet->ships()[0].get(), static_cast<Database::Hideout*>(visby.get())));
    // The ship was sold to this yard a few lines above, so it is scrapped out of the yard's own
    // stock.
    l.push(new ServerDbUpdate<DbActionShipScrap>(made.get(), yard.get()));
    auto* destroy = new ServerDbUpdate<DbActionShipDestroy>(offered.get());
    // The transfer has already been applied on the server, so Visby's list holds the ship that is
    // picked here.
    destroy->addShip(visby->dataPart->laidUpShips.at(0).get());
    // The same ship is named a second time, after the constructor. The repetition must do no harm
    // on either side.
    destroy->addShip(offered.get());
    l.push(destroy);
    l.run();
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
    EXPECT_EQ(made->id(), 0u) << "scrapped ships lose their ids";
    EXPECT_TRUE(client(yard.get())->ships().empty());
    EXPECT_TRUE(visby->dataPart->laidUpShips.empty());
    // Of the two orders, the completion and the cancellation at index 0 together take away one.
    EXPECT_EQ(yard->orders().size(), 1u);
}

TEST_F(ShipActionsTest, ACreateActionWithoutShipIsOneByte)
{
    auto& l = startShips();
    // Neither action yields a ship: the first asks for type 9, the second has no owner.
    l.push(new ServerDbUpdate<DbActionCreateShip>(*tables, player.get(), lubeck.get(), 9, false));
    l.push(new ServerDbUpdate<DbActionCreateShip>(*tables, nullptr, lubeck.get(), kCogType, false));
    const std::vector<std::uint8_t> stream = l.run();
    // Each action is its type byte 0x00 followed by a single 0xFF in place of the ship's data.
    EXPECT_EQ(stream, (std::vector<std::uint8_t>{0x00, 0xFF, 0x00, 0xFF}));
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(lubeck->dataPart->laidUpShips.empty());
}

TEST_F(ShipActionsTest, AShipWhoseLocationIsUnknownIsCreatedWithoutLayingUp)
{
    auto& l = startShips();
    // Fetched before the removal, because the town is still needed after the client's translation
    // has lost it.
    Database::Town* clientTown = client(visby.get());
    // The client can no longer resolve Visby's id, though the town itself stays in its world.
    l.clientTranslation().remove(*clientTown);
    auto* create = new ServerDbUpdate<DbActionCreateShip>(*tables, player.get(), visby.get(), kSmallType, false);
    Database::Ship* made = create->ship();
    l.push(create);
    l.run();
    EXPECT_TRUE(laidUpIn(*visby, made));
    EXPECT_EQ(made->flagByte(), Database::Ship::kFlagByteBit) << "the river bit of river value 3";
    Database::Ship* clientShip = client(made);
    ASSERT_NE(clientShip, nullptr);
    // The ship is created with owner and hit points all the same; only the location stays empty,
    // and no town lists it.
    EXPECT_EQ(clientShip->layUpLocation(), nullptr);
    EXPECT_TRUE(clientTown->dataPart->laidUpShips.empty());
    EXPECT_EQ(clientShip->owner(), client(player.get()));
    EXPECT_EQ(clientShip->maximumHitPoints(), made->maximumHitPoints());
}

TEST_F(ShipActionsTest, SaleAndPurchaseMoveTheShipBetweenTownAndYard)
{
    auto own = ship(kCogType, lubeck.get(), player.get());
    auto& l = startShips();
    auto* sale = new ServerDbUpdate<DbActionShipTrade>();
    sale->setSale(yard.get(), own.get());
    l.push(sale);
    l.run();
    // The same client object is followed through both trades: the ship moves between the lists and
    // is not made anew.
    Database::Ship* sold = client(own.get());
    EXPECT_FALSE(laidUpIn(*client(lubeck.get()), sold));
    EXPECT_TRUE(offeredAt(*client(yard.get()), sold));
    EXPECT_EQ(sold->owner(), nullptr);
    EXPECT_TRUE(l.sameSaveForms());

    // Set on the server after the sale, to show that the purchase brings it back to 0.
    own->setValueQ(300);
    auto* purchase = new ServerDbUpdate<DbActionShipTrade>();
    purchase->setPurchase(own.get(), yard.get(), merchant.get(), nullptr);
    l.push(purchase);
    l.run();
    EXPECT_TRUE(laidUpIn(*client(lubeck.get()), sold));
    EXPECT_FALSE(offeredAt(*client(yard.get()), sold));
    EXPECT_EQ(sold->owner(), client(merchant.get()));
    EXPECT_EQ(own->valueQ(), 0u);
}

TEST_F(ShipActionsTest, ATradeWithAnUnknownYardChangesNothingOnTheClient)
{
    auto own = ship(kCogType, lubeck.get(), player.get());
    auto& l = startShips();
    Database::ShipYard* clientYard = client(yard.get());
    l.clientTranslation().remove(*clientYard);
    auto* sale = new ServerDbUpdate<DbActionShipTrade>();
    sale->setSale(yard.get(), own.get());
    l.push(sale);
    l.run();
    // The sale must not be half applied: without the yard the ship keeps its place in the town.
    // The server has carried the sale out, so the two worlds differ here and are not compared.
    EXPECT_TRUE(laidUpIn(*client(lubeck.get()), client(own.get())));
    EXPECT_TRUE(clientYard->ships().empty());
}

TEST_F(ShipActionsTest, CancellingFindsAnOrderThatMovedUpByOne)
{
    for (std::uint8_t type = 0; type < 4; ++type) {
        // The loop number goes in as the type, and the owners alternate between player and
        // merchant.
        yard->addOrder(type % 2 == 0 ? player.get() : merchant.get(), 0, type, 3);
    }
    auto& l = startShips();
    l.push(new ServerDbUpdate<DbActionShipCancel>(yard.get(), 3));
    l.push(new ServerDbUpdate<DbActionShipCompleted>(yard.get()));
    l.push(new ServerDbUpdate<DbActionShipCancel>(yard.get(), 0));
    l.run();
    EXPECT_TRUE(l.sameSaveForms());
    const auto& orders = client(yard.get())->orders();
    // Three actions act on four orders and two orders are left, so one of them takes nothing away.
    // Both sides must agree on which orders remain.
    ASSERT_EQ(orders.size(), 2u) << "the third order of four, now at index 2, is gone";
    EXPECT_EQ(orders[0]->flag, 1);
    EXPECT_EQ(orders[1]->flag, 2);
}

// A ship the server never numbered gets the next id before that id ends: the client knows no
// record under it.
TEST_F(ShipActionsTest, AShipWithoutIdIsNumberedBeforeItsIdEnds)
{
    auto unnumbered = ship(kCogType, nullptr, player.get());
    auto& l = startShips();
    // Read before the push, which uses this number up.
    const std::uint32_t next = l.serverTranslation().nextId();
    l.push(new ServerDbUpdate<DbActionShipDestroy>(unnumbered.get()));
    const std::vector<std::uint8_t> stream = l.run();
    // The id is in the stream although the ship had none before, so the number was given before
    // the action was written.
    EXPECT_EQ(stream, destroyStream(1, next));
    EXPECT_EQ(l.serverTranslation().nextId(), next + 1);
    // The number is used up for good: the ship has lost it again, and the counter has moved on by
    // one.
    EXPECT_EQ(unnumbered->id(), 0u);
    EXPECT_EQ(l.clientTranslation().find(next), nullptr);
}

// A peer's ship count is not held against the bytes left: a list cut short is refused where it
// ends, and the refused stream ends no id.
TEST_F(ShipActionsTest, APeersShipListCutShortIsRefusedWhereItEnds)
{
    auto laidUp = ship(kSmallType, visby.get(), player.get());
    auto& l = startShips();
    const std::uint32_t id = laidUp->id();
    // The count says 3 but the bytes of only one id follow. The error is therefore a short read at
    // the second id, not a count that is too large.
    const ActionStreamResult result = l.receiveQueue().deserializePeer(destroyStream(3, id), l.clientTranslation());
    EXPECT_EQ(result.error(), ActionStreamError::ShortRead);
    // Executed after the refusal to show that the one id that could be read does not end the ship
    // either.
    l.receiveQueue().executeAll(l.clientContext());
    ASSERT_NE(client(laidUp.get()), nullptr);
    EXPECT_TRUE(laidUpIn(*client(visby.get()), client(laidUp.get())));
}

} // namespace
