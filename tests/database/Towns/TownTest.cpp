/*
 * Checks towns and plain hideouts as records: their state and change bits, their buildings,
 * offices and attached parts, and what comes back after saving and loading. The fixture loads
 * bytes into objects, rebuilds and reads the building chain, and takes a town apart. Where a test
 * needs an older save, it writes the current form and cuts out the fields the older one lacked,
 * working from the end of the bytes. Records refer to one another, a town to its parts and the
 * parts back to the town, so tests that join them usually end by detaching or releasing them.
 * Status operations are also checked against the world's marker for the town's index.
 */
#include "database/Holder.h"
#include "database/LiveObjects.h"
#include "database/Teardown.h"
#include "database/TownSamples.h"
#include "database/World/World.h"
#include "services/serialization/ObjectBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using Database::Building;
using Database::BuildingConstruction;
using Database::CartOrders;
using Database::EventTownElection;
using Database::Hideout;
using Database::HideoutData;
using Database::Town;

class TownTest : public RecordTest::DatabaseFixture {
protected:
    template <class T>
    static Core::RefPtr<T> loadChecked(const std::vector<std::uint8_t>& bytes)
    {
        Core::RefPtr<T> loaded;
        const Serialization::LoadResult result =
            Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded);
        EXPECT_TRUE(result.ok()) << result.describe() << " at " << result.offset();
        return loaded;
    }

    // The chain step of the world's registration: each building with a town and no chain
    // neighbour joins its town's chain.
    static void rebuildChain(Town& town)
    {
        for (const auto& building : town.buildings) {
            if (building && building->town && !building->isChained()) {
                // The building goes into the chain of the town it names itself, which for a
                // consistent town is the one passed in. The test for isChained makes a repeated
                // call harmless to buildings already in place.
                building->town->map.addBuilding(building.get());
            }
        }
    }

    // Follows chainNext from the head that the map reports until null, so an empty chain gives an
    // empty list. The result holds plain pointers and is valid only while something else keeps the
    // buildings.
    static std::vector<const Building*> chain(const Town& town)
    {
        std::vector<const Building*> order;
        for (const Building* b = town.map.specialBuilding(); b != nullptr; b = b->chainNext.get()) {
            order.push_back(b);
        }
        return order;
    }

    static void release(Core::RefPtr<Town>& town)
    {
        // Taking apart has to come before the reset: the parts refer back to the town, so dropping
        // this one pointer would not undo those references. The caller's pointer is null
        // afterwards.
        Database::takeApart(town.get());
        town.reset();
    }
};

Core::RefPtr<EventTownElection> election(std::uint8_t mayorId)
{
    auto event = Core::makeRef<EventTownElection>();
    event->mayorId = mayorId;
    return event;
}

TEST_F(TownTest, LocationsAnswerWhetherTheyAreTownsAndOnlyHideoutsMove)
{
    auto hideout = Core::makeRef<Hideout>();
    auto town = Core::makeRef<Town>();
    EXPECT_FALSE(hideout->isTown());
    EXPECT_TRUE(town->isTown());
    EXPECT_EQ(town->index, Hideout::kNoIndex);
    EXPECT_EQ(hideout->getWorld(), nullptr);
    EXPECT_EQ(hideout->getResidentTrader(), nullptr);

    auto anchor = std::make_unique<Database::SeaMapNode>();
    // Both objects are driven through Hideout pointers, so any difference in the outcome comes
    // from the town's own behaviour and not from the calls.
    for (Hideout* place : {static_cast<Hideout*>(hideout.get()), static_cast<Hideout*>(town.get())}) {
        auto data = Core::makeRef<HideoutData>();
        place->attachData(nullptr, 5, data.get());
        EXPECT_EQ(data->owner.get(), place);
        place->mapNode.setPosition(1.0f, 2.0f, {1, 2});
        place->mapNode.linkBefore(*anchor, 3);
        // The position is set again now that the node is linked, and the cell must still be (1,
        // 2).
        place->mapNode.setPosition(1.0f, 2.0f, {1, 2});
        data->blockade = Core::makeRef<Database::Convoy>();
        // The plain hideout takes index 9 and cell (7, 8) and loses its blockade. The town ignores
        // the call and keeps index 5, cell (1, 2) and its blockade.
        place->moveTo(9, {7, 8});
    }
    EXPECT_EQ(hideout->index, 9);
    EXPECT_EQ(hideout->mapNode.cell().x, 7);
    EXPECT_FALSE(hideout->dataPart->blockade);
    EXPECT_EQ(town->index, 5);
    EXPECT_EQ(town->mapNode.cell().x, 1);
    EXPECT_TRUE(town->dataPart->blockade);
    // anchor is declared after both places and so is destroyed before them. The places are
    // detached here, while the node they were linked to still exists.
    hideout->detachAll();
    town->destroyContents();
    EXPECT_FALSE(hideout->dataPart);
    EXPECT_FALSE(town->mapNode.isLinked());
}

TEST_F(TownTest, ResidentTraderAndTheElectionsMayorId)
{
    // stored is the mayor id expected in the election afterwards. A resident trader gives 255
    // whatever id is passed; without a trader 3 is stored as it is, while 4 and 7 become 255.
    struct Case {
        bool trader;
        std::uint8_t mayorId;
        std::uint8_t stored;
    };
    for (const Case& c : {Case{true, 2, 255}, Case{false, 7, 255}, Case{false, 4, 255}, Case{false, 3, 3}}) {
        auto town = Core::makeRef<Town>();
        auto data = Core::makeRef<HideoutData>();
        town->attachData(nullptr, 1, data.get());
        // The fire event stands before the election, so the lookup has to pass over events of
        // another type. The election starts with mayor id 1, which none of the rows expects, so an
        // id that was not written would show.
        data->events.push_back(Core::RefPtr<Database::Event>(Core::makeRef<Database::EventTownFire>().get()));
        data->events.push_back(Core::RefPtr<Database::Event>(election(1).get()));
        auto trader = c.trader ? Core::makeRef<Database::Trader>() : Core::RefPtr<Database::Trader>();
        town->setResidentTrader(trader.get(), c.mayorId);
        EXPECT_EQ(town->getElectionMayorId(), c.stored) << int(c.mayorId);
        EXPECT_EQ(town->getResidentTrader(), trader.get());
        EXPECT_TRUE(town->changeBits() & Hideout::kResidentChanged);
        town->destroyContents();
    }
    auto hideout = Core::makeRef<Hideout>();
    auto data = Core::makeRef<HideoutData>();
    hideout->attachData(nullptr, 1, data.get());
    auto trader = Core::makeRef<Database::Trader>();
    hideout->setResidentTrader(trader.get(), 1);
    EXPECT_EQ(hideout->getResidentTrader(), trader.get());
    // A plain hideout takes the resident trader like a town but answers kNoMayor for the election,
    // whatever id was passed.
    EXPECT_EQ(hideout->getElectionMayorId(), Hideout::kNoMayor);
    hideout->detachAll();
}

TEST_F(TownTest, SmallStateValuesAndTheirChangeBits)
{
    auto town = Core::makeRef<Town>();
    // The value is limited to 100, and the call returns what was stored and not what was passed.
    EXPECT_EQ(town->setPercentValue(150), 100);
    EXPECT_EQ(town->actAlq(), 100);
    EXPECT_EQ(town->changeBits(), Town::kPercentChanged);

    town->clearChangeBits();
    // There are two countdowns, 0 and 1, so 2 starts neither: nothing is marked and the state code
    // is 2. Starting countdown 0 or 1 makes the code 0 or 1.
    town->setCountdown(2);
    EXPECT_EQ(town->changeBits(), 0u);
    EXPECT_EQ(town->getStateCode(), 2u);
    town->setCountdown(0);
    EXPECT_EQ(town->countdowns()[0], 11);
    EXPECT_EQ(town->getStateCode(), 0u);
    town->setCountdown(1);
    EXPECT_EQ(town->getStateCode(), 1u);
    town->clearChangeBits();
    // A countdown starts at 11, so ten ticks leave 1 and mark nothing. The eleventh reaches 0, and
    // only that step sets the change bit.
    for (int step = 0; step < 10; ++step) {
        town->tickCountdowns();
    }
    EXPECT_EQ(town->changeBits(), 0u);
    town->tickCountdowns();
    EXPECT_EQ(town->changeBits(), Town::kCountdownsChanged);
    EXPECT_EQ(town->countdowns(), (std::array<std::uint8_t, 2>{0, 0}));

    town->clearChangeBits();
    // The flags add up and the call returns the whole set. 0x4 is already part of 0x5, so the
    // second call returns 0x5 and marks no change.
    EXPECT_EQ(town->addFlags(0x5), 0x5u);
    EXPECT_EQ(town->changeBits(), Town::kStickyFlagsChanged);
    town->clearChangeBits();
    EXPECT_EQ(town->addFlags(0x4), 0x5u);
    EXPECT_EQ(town->changeBits(), 0u);

    // 0 is the value a new town already has, so setting it is no change.
    town->setStateValue(0);
    EXPECT_EQ(town->changeBits(), 0u);
    town->incrementMarkerCount();
    EXPECT_EQ(town->markerCount(), 1);

    // No world: the fire needs one.
    town->setOnFire(true);
    EXPECT_EQ(town->status.flagWord & Town::kStatusFire, 0u);
    // Unlike the fire, the recover and university flags are set without a world.
    town->setRecover(true);
    EXPECT_NE(town->status.flagWord & Town::kStatusRecover, 0u);
    town->setUniversityState(2);
    EXPECT_NE(town->status.flagWord & Town::kStatusUniversity, 0u);
}

TEST_F(TownTest, StatusOperationsMirrorIntoTheWorldsMarkers)
{
    auto world = Core::makeRef<Database::World>();
    // The index needs an entry for the town's index 3 before the status operations can write a
    // marker there.
    world->markerIndex().grow({}, 8);
    world->setWorldTime(500);
    auto town = Core::makeRef<Town>();
    auto data = Core::makeRef<HideoutData>();
    town->initialize(world.get(), nullptr, 3, 1, 2, data.get());
    EXPECT_EQ(town->getWorld(), world.get());
    const auto marker = [&] { return world->markerIndex().marker(3); };

    town->setOnFire(true);
    EXPECT_NE(town->status.flagWord & Town::kStatusFire, 0u);
    EXPECT_EQ(town->status.fireTime, 500u);
    EXPECT_EQ(marker(), Town::kMarkerFire);
    // The temporary reference ends with this statement, so the town has to take its own reference
    // to the convoy during the call.
    town->setBlockade(Core::makeRef<Database::Convoy>().get(), 9);
    town->setStatusFlag4(true);
    town->setPercentValue(40);
    // The percentage set just before is what ends up in tripleByte, 40, and the world's time of
    // 500 is stamped on the triple.
    town->setStatusValues(12);
    EXPECT_EQ(town->status.tripleTime, 500u);
    EXPECT_EQ(town->status.tripleByte, 40);
    town->incrementMarkerCount();
    // The marker is compared whole: each of the five operations adds its own bit, and no other bit
    // may appear.
    EXPECT_EQ(marker(), Town::kMarkerFire | Town::kMarkerBlockade | Town::kMarkerFlag4 | Town::kMarkerTriple |
                            Town::kMarkerCount);
    town->setStatusFlag2(true);
    EXPECT_EQ(town->status.flagTime, 500u);
    EXPECT_NE(marker() & Town::kMarkerFlag2, 0);
    // Undoing the fire, the blockade and the count removes just their three bits. The bits of flag
    // 4, the triple and flag 2 stay.
    town->setOnFire(false);
    town->setBlockade(nullptr, 9);
    town->setMarkerCount(0);
    EXPECT_EQ(marker(), Town::kMarkerFlag4 | Town::kMarkerTriple | Town::kMarkerFlag2);
    EXPECT_NE(town->changeBits() & Town::kStatusChanged, 0u);
    town->destroyContents();
    EXPECT_EQ(town->getWorld(), nullptr);
}

TEST_F(TownTest, ElectionCandidatesComeFromTheElectionOrTheIndex)
{
    auto town = Core::makeRef<Town>();
    auto data = Core::makeRef<HideoutData>();
    town->attachData(nullptr, 5, data.get());
    town->region = 6;
    // Without an election the candidate is worked out from the town and the number asked for, with
    // the region, 6, as the third figure.
    EXPECT_EQ(town->getElectionCandidate(3), (Town::Candidate{{0, 7, 6}, 8}));
    EXPECT_EQ(town->getElectionCandidate(1), (Town::Candidate{{6, 3, 6}, 6}));
    auto event = election(0);
    event->candidates[1] = {4, 5, 2};
    event->candidateBytes[1] = 9;
    data->events.push_back(Core::RefPtr<Database::Event>(event.get()));
    // Once there is an election its stored candidates are used instead. Number 5 leads to entry 1,
    // the only one filled here, together with the candidate byte at the same place.
    EXPECT_EQ(town->getElectionCandidate(5), (Town::Candidate{{4, 5, 2}, 9}));
    town->destroyContents();
}

TEST_F(TownTest, BlockadeValueCountsOnlyWithAConvoy)
{
    auto town = Core::makeRef<Town>();
    auto data = Core::makeRef<HideoutData>();
    town->attachData(nullptr, 1, data.get());
    auto convoy = Core::makeRef<Database::Convoy>();
    town->setBlockade(convoy.get(), 40);
    EXPECT_EQ(data->blockade, convoy);
    EXPECT_EQ(town->status.blockadeValue, 40);
    town->status.blockadeCounter = 3;
    // The value 40 is passed again but does not count without a convoy: both it and the counter go
    // to 0.
    town->setBlockade(nullptr, 40);
    EXPECT_FALSE(data->blockade);
    EXPECT_EQ(town->status.blockadeValue, 0);
    EXPECT_EQ(town->status.blockadeCounter, 0);
    town->destroyContents();
}

TEST_F(TownTest, CartOrderSlots)
{
    // held is the amount in slot 2 before the call and left the amount after it. The change bit of
    // a slot is 0x4 shifted by its number, so slot 2 gives 0x10; reducing an empty slot marks
    // nothing.
    struct Case {
        std::uint8_t held;
        std::uint8_t reduceBy;
        std::uint8_t left;
        std::uint8_t usedSlots;
        std::uint16_t changeWord;
    };
    for (const Case& c : {Case{3, 5, 0, 2, 0x4 << 2}, Case{3, 3, 0, 2, 0x4 << 2}, Case{3, 2, 1, 3, 0x4 << 2},
                          Case{0, 2, 0, 2, 0}}) {
        CartOrders orders;
        // Slots 0 and 7 are filled, which makes two used slots. Slot 2 is then written directly,
        // so usedSlots has to be corrected by hand, and the marks left by setAll are cleared to
        // show those of reduce alone.
        orders.setAll(5, {1, 0, 0, 0, 0, 0, 0, 9});
        orders.slots[2] = c.held;
        orders.usedSlots = static_cast<std::uint8_t>(c.held != 0 ? 3 : 2);
        orders.changeWord = 0;
        // Taking 5 from 3 stops at 0 instead of wrapping round in the byte. A slot that becomes
        // empty lowers usedSlots from 3 to 2; one that still holds 1 keeps it at 3.
        orders.reduce(2, c.reduceBy);
        EXPECT_EQ(orders.slots[2], c.left);
        EXPECT_EQ(orders.usedSlots, c.usedSlots);
        EXPECT_EQ(orders.changeWord, c.changeWord);
    }
    CartOrders orders;
    orders.setAll(2, {1, 0, 3, 0, 0, 0, 0, 0});
    EXPECT_EQ(orders.usedSlots, 2);
    EXPECT_EQ(orders.changeWord, CartOrders::kAllButCarts);
    // Filling slot 1 raises the used slots from 2 to 3 and emptying slot 0 brings them back to 2.
    // Slot 8 is past the last of the eight and is ignored.
    orders.set(1, 4);
    orders.set(0, 0);
    orders.set(8, 4);
    EXPECT_EQ(orders.usedSlots, 2);
    EXPECT_EQ(orders.slots, (std::array<std::uint8_t, 8>{0, 4, 3, 0, 0, 0, 0, 0}));
}

TEST_F(TownTest, BuildingsKeepTheirOrderByDistanceFromTheCentre)
{
    auto town = Core::makeRef<Town>();
    const auto at = [&](std::uint32_t id, float x, float y) {
        auto building = Core::makeRef<Building>();
        building->setId(id);
        building->plot.setFromPose({x, y, 0.0f}, 0);
        town->addBuilding(building.get());
    };
    at(1, 10, 0);
    at(2, 0, 10);  // as far as 1
    // The distance is 5, by 3 * 3 + 4 * 4 = 25, so this building goes ahead of the two at distance
    // 10 although it is added after them.
    at(3, 3, 4);   // nearer
    at(4, -10, 0); // as far as 1 and 2
    at(5, 20, 0);
    // A null building is ignored and leaves no empty entry, which the loop below relies on when it
    // reads each id.
    town->addBuilding(nullptr);
    std::vector<std::uint32_t> ids;
    for (const auto& b : town->buildings) {
        ids.push_back(b->id());
    }
    // Buildings 1, 2 and 4 are all 10 away and keep the order in which they were added.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 1, 2, 4, 5}));
    // Removing building 1 closes the gap without disturbing the order, so building 2 moves up to
    // its place.
    town->removeBuilding(town->buildings[1].get());
    EXPECT_EQ(town->buildings[1]->id(), 2u);
    EXPECT_EQ(town->buildings.size(), 4u);
    town->buildings.clear();
}

TEST_F(TownTest, BuildingChainHeadsAndDetaches)
{
    auto town = Core::makeRef<Town>();
    std::vector<Core::RefPtr<Building>> made;
    // The buildings are made at 50, 10 and 30 but chained by distance from the centre, so the
    // chain runs made[1], made[2], made[0].
    for (const float x : {50.0f, 10.0f, 30.0f}) {
        made.push_back(TownSamples::building(*town, static_cast<std::uint32_t>(x), {x, 0, 0}, 0));
    }
    EXPECT_EQ(chain(*town), (std::vector<const Building*>{made[1].get(), made[2].get(), made[0].get()}));
    // A second insertion of a chained building changes nothing.
    town->map.addBuilding(made[2].get());
    // made[1] is the head of the chain and made[2] its middle. Adding either again must not make a
    // loop, which would keep chain() from ending.
    town->map.addBuilding(made[1].get());
    EXPECT_EQ(chain(*town).size(), 3u);

    // The link is set from both ends, slot 1 of made[1] and slot 0 of made[0], so that detaching
    // one building can be seen to clear the other's side as well.
    made[1]->setLink(made[0].get(), 1);
    made[0]->setLink(made[1].get(), 0);
    EXPECT_EQ(made[1]->detach(), Building::kNoIndex);
    // Detaching the head makes its follower, made[2], the new head with nothing before it. The
    // rest of the chain stays joined.
    EXPECT_EQ(town->map.specialBuilding(), made[2].get());
    EXPECT_EQ(made[2]->chainNext, made[0]);
    EXPECT_FALSE(made[2]->chainPrev);
    EXPECT_FALSE(made[0]->links[0]);
    EXPECT_EQ(made[0]->linkIndex[0], Building::kNoIndex);
    EXPECT_FALSE(made[1]->town);
    EXPECT_FALSE(made[1]->isChained());
    town->destroyContents();
    for (const auto& building : made) {
        // made[1] is already detached, so this also calls detach on a building that has no town
        // left.
        building->detach();
    }
}

TEST_F(TownTest, OlderBuildingTypesAreShifted)
{
    // Types from 31 up are raised by 3 when loaded from version 0: 31 becomes 34 and 40 becomes
    // 43, while 30, just below the limit, stays.
    for (const auto& [stored, loaded] : {std::pair<std::uint8_t, std::uint8_t>{31, 34}, {30, 30}, {40, 43}}) {
        auto building = Core::makeRef<Building>();
        building->type = stored;
        std::vector<std::uint8_t> bytes = save(*building);
        // Only the version is changed; the remaining bytes keep the form just saved. The shift on
        // loading therefore depends on this byte.
        bytes[4] = 0; // the type version
        Core::RefPtr<Building> older = loadChecked<Building>(bytes);
        ASSERT_TRUE(older);
        EXPECT_EQ(older->type, loaded);
    }
}

TEST_F(TownTest, ConstructionSiteDemandAndDelivery)
{
    auto site = BuildingConstruction::create();
    // Demand for the same good adds up in one slot, 5 + 7 = 12. Good 20 and an amount of 0 are
    // both turned away without taking a slot, so slot 1 is still free afterwards.
    site->addDemand(5, 3);
    site->addDemand(7, 3);
    site->addDemand(4, 20);
    site->addDemand(0, 1);
    EXPECT_EQ(site->slotGood()[0], 3);
    EXPECT_EQ(site->slotAmount()[0], 12);
    EXPECT_EQ(site->slotGood()[1], BuildingConstruction::kFreeSlot);
    site->addDemand(1, 4);
    site->addDemand(1, 5);
    site->addDemand(1, 6);
    site->addDemand(1, 7); // every slot holds another good
    EXPECT_EQ(site->slotGood(), (std::array<std::uint8_t, 4>{3, 4, 5, 6}));

    site->setCounter(2);
    for (std::size_t slot = 1; slot < 4; ++slot) {
        // Each of these slots wants 1 and is given 9; the surplus is dropped and the slot stops at
        // 0.
        site->deliver(slot, 9);
    }
    site->deliver(0, 5);
    EXPECT_EQ(site->slotAmount()[0], 7);
    // Slot 0 still wants 12 - 5 = 7, so the site stays active although the other three are
    // satisfied.
    EXPECT_EQ(site->active(), 1);
    site->clearChangeBits();
    site->deliver(1, 3); // already empty
    // Slot 4 is past the last one. Like a delivery to a slot that wants nothing, it changes no
    // state and sets no change bit.
    site->deliver(4, 3);
    EXPECT_EQ(site->changeBits(), 0u);
    // The last 7 arrive and no slot wants anything more. This one delivery ends the active state
    // and takes the counter from 2 to 1, so all three kinds of change are marked.
    site->deliver(0, 7);
    EXPECT_EQ(site->active(), 0);
    EXPECT_EQ(site->counter(), 1);
    EXPECT_EQ(site->changeBits(), BuildingConstruction::kStateChanged | BuildingConstruction::kCounterChanged |
                                      BuildingConstruction::kSlotChanged);
}

TEST_F(TownTest, LoadedTownRestoresLinksDataPartAndTheChainAfterwards)
{
    // An archive reaches a town through its data part's owner.
    Core::RefPtr<Town> town = TownSamples::town();
    const std::vector<std::uint8_t> bytes = save(*town->dataPart);
    Core::RefPtr<HideoutData> data = loadChecked<HideoutData>(bytes);
    ASSERT_TRUE(data && data->owner && data->owner->isTown());
    // A reference of its own keeps the town after data is reset below, so that release() can take
    // it apart.
    Core::RefPtr<Town> loaded(static_cast<Town*>(data->owner.get()));
    EXPECT_EQ(loaded->dataPart, data);
    EXPECT_EQ(loaded->getElectionMayorId(), 2);
    ASSERT_EQ(loaded->buildings.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Building& original = *town->buildings[i];
        const Building& copy = *loaded->buildings[i];
        // ownIndex must again be the building's place in the town's list.
        EXPECT_EQ(copy.ownIndex, i);
        for (std::size_t slot = 0; slot < Building::kLinkCount; ++slot) {
            // Asserted rather than expected, because the next step follows the link of the copy
            // wherever the original has one.
            ASSERT_EQ(static_cast<bool>(copy.links[slot]), static_cast<bool>(original.links[slot]));
            if (original.links[slot]) {
                EXPECT_EQ(copy.links[slot]->id(), original.links[slot]->id());
            }
        }
        // Loading brings back the links between buildings but not the chain: no building is
        // chained and the map has no head until rebuildChain runs.
        EXPECT_FALSE(copy.isChained());
    }
    EXPECT_EQ(loaded->map.specialBuilding(), nullptr);
    ASSERT_TRUE(loaded->townBattle && loaded->guild && loaded->shipYard && loaded->mayorBalance);
    EXPECT_EQ(loaded->townBattle->town(), loaded.get());
    ASSERT_TRUE(loaded->townBattle->targetBuilding());
    EXPECT_EQ(loaded->townBattle->targetBuilding()->id(), 85u);
    // The battle's target must belong to the loaded town, not merely carry the same id.
    EXPECT_EQ(loaded->townBattle->targetBuilding()->town, loaded);
    EXPECT_EQ(loaded->guild->town(), loaded.get());
    EXPECT_EQ(loaded->shipYard->town(), loaded.get());
    EXPECT_EQ(loaded->mayorBalance->town(), loaded.get());
    ASSERT_EQ(loaded->offices.size(), 1u);
    ASSERT_TRUE(loaded->offices[0]->storeKeeper && loaded->offices[0]->balance);
    EXPECT_EQ(loaded->offices[0]->storeKeeper->office(), loaded->offices[0].get());
    EXPECT_NE(loaded->status.flagWord & Town::kStatusBattle, 0u);
    rebuildChain(*loaded);
    std::vector<std::uint32_t> originalChain;
    std::vector<std::uint32_t> loadedChain;
    for (const Building* b : chain(*town)) {
        originalChain.push_back(b->id());
    }
    for (const Building* b : chain(*loaded)) {
        loadedChain.push_back(b->id());
    }
    EXPECT_EQ(loadedChain.size(), 3u);
    EXPECT_EQ(loadedChain, originalChain);
    // The chain has been rebuilt by now, and saving still gives the same bytes as the original
    // did.
    EXPECT_EQ(save(*data), bytes);
    data.reset();
    release(loaded);
    release(town);
}

TEST_F(TownTest, StatusFollowsVersionByteSevenAndOlderTownsLoadDefaults)
{
    auto town = Core::makeRef<Town>();
    // Each value differs from what the older form should load, so a default found afterwards
    // cannot be a saved value that slipped through.
    town->status.counterA = 9;
    town->status.counterB = 30;
    town->status.tripleByte = 5;
    town->status.twentyBytes[0] = 1;
    town->status.fireTime = 77;
    town->setRealB(1.0f);
    town->setReals({1, 1, 1, 1, 1});
    town->setFlagsB(6);
    town->cartOrders.setAll(1, {1, 1, 1, 1, 1, 1, 1, 1});
    std::vector<std::uint8_t> bytes = save(*town);

    // The positions are counted from the end of the bytes, because these blocks have fixed lengths
    // there: the carts, then the status, then the tail.
    constexpr std::size_t kTail = 87;   // stickyFlags to flagsB
    constexpr std::size_t kStatus = 89; // the version byte and the status form
    constexpr std::size_t kCarts = 17;
    const std::size_t status = bytes.size() - kTail - kStatus;
    // Guards the offsets: version byte 7 must stand at the start of the status and 0 at the start
    // of the carts. If the saved form changes length, the test stops here instead of cutting out
    // the wrong bytes.
    ASSERT_EQ(bytes[status], 7);
    ASSERT_EQ(bytes[status - kCarts], 0);
    const auto erase = [&](std::size_t from, std::size_t count) {
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
    };
    // The cuts go from the back to the front, so that each leaves the offsets of the later cuts
    // valid. The first takes the last four bytes of the 87, from 83 on.
    const std::size_t tail = status + kStatus;
    erase(tail + 83, 4); // flagsB
    erase(tail + 59, 24); // reals
    erase(tail + 39, 4);  // realB
    // The 1 passes over the version byte. The status form is 88 bytes long, so cutting 33 from
    // offset 55 removes everything to its end.
    erase(status + 1 + 55, 33); // layouts below 6 end after the triple value
    erase(status + 1 + 45, 1);  // byteE
    erase(status + 1 + 40, 1);  // counter B
    erase(status + 1 + 24, 4);  // fireTime
    bytes[status] = 3;
    // The carts lie before the status, so they go last: removing them earlier would move the
    // version byte that was just written.
    erase(status - kCarts, kCarts);
    bytes[4] = 0;

    Core::RefPtr<Town> older = loadChecked<Town>(bytes);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->status.tripleByte, 120);
    // These load as zeros, not as a new status has them, whose last byte is 12.
    EXPECT_EQ(older->status.twentyBytes, (std::array<std::uint8_t, 20>{}));
    // The older form has no counter B, so it takes the value of counter A, 9; the 30 set above was
    // cut out.
    EXPECT_EQ(older->status.counterB, 9);
    EXPECT_EQ(older->status.fireTime, 0u);
    EXPECT_EQ(older->realB(), 0.0f);
    EXPECT_EQ(older->reals(), (std::array<float, 5>{}));
    EXPECT_EQ(older->flagsB(), 0u);
    // Cart orders missing from the save load empty but with each change bit set, unlike the zeros
    // of the other fields.
    EXPECT_EQ(older->cartOrders.changeWord, 0xFFFF);
    EXPECT_EQ(older->cartOrders.carts, 0);
    EXPECT_EQ(older->cartOrders.slots, (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(older->cartOrders.usedSlots, 0);
    EXPECT_EQ(older->cartOrders.countdown, 0);
}

TEST_F(TownTest, DestroyContentsAndDetachAllFreeEverything)
{
    {
        // Declared outside the inner scope, so the count is read after the pointers in that scope
        // are gone. Anything left over then is held by a reference that the teardown did not drop.
        RecordTest::LiveObjects live;
        {
            Core::RefPtr<Town> town = TownSamples::town(false);
            // These extra references keep the parts alive after the town lets go of them, so that
            // their own references to the town can be checked.
            const Database::RecordArray<Database::Office> offices = town->offices;
            const Core::RefPtr<Database::TownBattle> battle = town->townBattle;
            const Core::RefPtr<Database::Guild> guild = town->guild;
            const Core::RefPtr<Database::ShipYard> yard = town->shipYard;
            const Core::RefPtr<Database::MayorBalance> balance = town->mayorBalance;
            town->destroyContents();
            EXPECT_FALSE(town->dataPart);
            EXPECT_TRUE(town->buildings.empty());
            EXPECT_TRUE(town->map.decorations().empty());
            EXPECT_TRUE(town->offices.empty());
            EXPECT_FALSE(town->townBattle || town->guild || town->shipYard || town->mayorBalance || town->market());
            EXPECT_EQ(battle->town(), nullptr);
            EXPECT_TRUE(battle->defenders().empty());
            EXPECT_EQ(guild->town(), nullptr);
            EXPECT_TRUE(guild->members().empty());
            EXPECT_EQ(yard->town(), nullptr);
            EXPECT_EQ(balance->town(), nullptr);
            // The offices are their owners' to take apart.
            for (const auto& office : offices) {
                office->releaseAll();
            }
        }
        EXPECT_EQ(live.count(), 0);
    }
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<Hideout> hideout = TownSamples::hideout();
        // data and the convoy are held apart from the hideout, so that the data part can still be
        // examined once detachAll has let go of it.
        Core::RefPtr<HideoutData> data = hideout->dataPart;
        Core::RefPtr<Database::Convoy> blockade = data->blockade;
        hideout->detachAll();
        EXPECT_FALSE(data->blockade);
        EXPECT_FALSE(data->owner);
        EXPECT_TRUE(data->laidUpShips.empty() && data->captains.empty());
        // The blockading convoy's own fleet holds itself together.
        Database::takeApart(blockade.get());
    }
    EXPECT_EQ(live.count(), 0);
}

TEST_F(TownTest, MovingABuildingKeepsBothOfficesListsInStep)
{
    auto from = Core::makeRef<Database::Office>();
    auto to = Core::makeRef<Database::Office>();
    std::vector<Core::RefPtr<Building>> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(Core::makeRef<Building>());
        made.back()->moveToOffice(from.get());
    }
    EXPECT_EQ(made[0]->office, from);

    made[0]->moveToOffice(to.get());
    EXPECT_EQ(made[0]->office, to);
    // Removal fills the gap with the last entry: taking made[0] from {0, 1, 2} leaves {2, 1}. The
    // order of an office's list is therefore not kept.
    EXPECT_EQ(from->buildings, (Database::RecordArray<Building>{made[2], made[1]}));
    EXPECT_EQ(to->buildings, (Database::RecordArray<Building>{made[0]}));
    // No office, or the building's own, changes nothing.
    made[0]->moveToOffice(nullptr);
    made[0]->moveToOffice(to.get());
    EXPECT_EQ(made[0]->office, to);
    EXPECT_EQ(to->buildings, (Database::RecordArray<Building>{made[0]}));
    // A building already listed by the new office is listed once.
    to->buildings.push_back(made[1]);
    made[1]->moveToOffice(to.get());
    EXPECT_EQ(to->buildings, (Database::RecordArray<Building>{made[0], made[1]}));
    EXPECT_EQ(from->buildings, (Database::RecordArray<Building>{made[2]}));
    // The offices and their buildings refer to each other, so both offices are released before the
    // pointers go.
    from->releaseAll();
    to->releaseAll();
}

TEST_F(TownTest, GuildAndShipYardAttachOnlyWhenTheTownHasNoneOfItsOwn)
{
    auto town = Core::makeRef<Town>();
    auto other = Core::makeRef<Town>();
    auto foreignGuild = Core::makeRef<Database::Guild>();
    foreignGuild->setTown(other.get());
    auto foreignYard = Core::makeRef<Database::ShipYard>();
    foreignYard->initialize(other.get());
    // Both parts name another town as theirs, so this town must refuse them. Passing null is
    // ignored too.
    town->attachGuild(foreignGuild.get());
    town->attachShipYard(foreignYard.get());
    town->attachGuild(nullptr);
    town->attachShipYard(nullptr);
    EXPECT_FALSE(town->guild || town->shipYard);

    std::array<Core::RefPtr<Database::Guild>, 2> guilds = {Core::makeRef<Database::Guild>(),
                                                            Core::makeRef<Database::Guild>()};
    std::array<Core::RefPtr<Database::ShipYard>, 2> yards = {Core::makeRef<Database::ShipYard>(),
                                                              Core::makeRef<Database::ShipYard>()};
    for (std::size_t i = 0; i < 2; ++i) {
        guilds[i]->setTown(town.get());
        yards[i]->initialize(town.get());
        town->attachGuild(guilds[i].get());
        town->attachShipYard(yards[i].get());
    }
    // The second guild and yard name this town as well but come too late: the first ones stay and
    // are not replaced.
    EXPECT_EQ(town->guild, guilds[0]);
    EXPECT_EQ(town->shipYard, yards[0]);
    town->destroyContents();
    // The town took only the first pair, so destroyContents does not reach the second, which still
    // refers to the town. Both pairs are released here, and the foreign pair after them.
    for (std::size_t i = 0; i < 2; ++i) {
        guilds[i]->dropReferences();
        yards[i]->releaseAll();
    }
    foreignGuild->dropReferences();
    foreignYard->releaseAll();
}

TEST_F(TownTest, BattleFlagFollowsTheAttachedBattle)
{
    auto world = Core::makeRef<Database::World>();
    world->markerIndex().grow({}, 8);
    auto town = Core::makeRef<Town>();
    auto data = Core::makeRef<HideoutData>();
    town->initialize(world.get(), nullptr, 3, 1, 2, data.get());
    const auto battleFlag = [&] { return (town->status.flagWord & Town::kStatusBattle) != 0; };
    const auto marker = [&] { return world->markerIndex().marker(3); };
    auto battle = Core::makeRef<Database::TownBattle>();
    // The battle knows its town from here on, but the town learns of the battle only through
    // setTownBattle below.
    battle->initialize(town.get(), nullptr, {}, 0, 0, false);

    town->setTownBattle(battle.get());
    EXPECT_TRUE(battleFlag());
    EXPECT_EQ(marker(), Town::kMarkerBattle);
    EXPECT_NE(town->status.changeWord & Database::TownStatus::kFlagsChanged, 0u);
    EXPECT_NE(town->changeBits() & Town::kStatusChanged, 0u);

    // The marks are cleared first, so that attaching the same battle again can be seen to set
    // none.
    town->clearChangeBits();
    town->status.changeWord = 0;
    town->setTownBattle(battle.get());
    EXPECT_EQ(town->status.changeWord, 0u);
    EXPECT_EQ(town->changeBits(), 0u);

    // A battle from its ending state on no longer counts.
    battle->setState(Town::kBattleEndedState);
    // The flag is worked out anew from the battle's state, and the world's marker is updated with
    // it.
    town->refreshBattleFlag();
    EXPECT_FALSE(battleFlag());
    EXPECT_EQ(marker(), 0);
    EXPECT_NE(town->status.changeWord & Database::TownStatus::kFlagsChanged, 0u);
    // The state just below the limit counts as a running battle again, so the flag can return as
    // well as go.
    battle->setState(Town::kBattleEndedState - 1);
    town->refreshBattleFlag();
    EXPECT_TRUE(battleFlag());
    EXPECT_EQ(marker(), Town::kMarkerBattle);

    town->setTownBattle(nullptr);
    EXPECT_FALSE(battleFlag());
    EXPECT_EQ(marker(), 0);
    // With no battle attached a refresh leaves the flag clear.
    town->refreshBattleFlag();
    EXPECT_FALSE(battleFlag());
    battle->releaseAll();
    town->destroyContents();
}

TEST_F(TownTest, TownsBelowVersionTwoRefreshTheBattleFlagOnLoad)
{
    // storedFlag is written to the save and loadedFlag is expected after loading. Below version 2
    // the flag follows the battle's state and the stored one is overruled; version 2 keeps the
    // stored flag even where it disagrees with the state.
    struct Case {
        std::uint8_t version;
        std::uint32_t battleState;
        bool storedFlag;
        bool loadedFlag;
    };
    const Case cases[] = {
        {1, 2, false, true},
        {1, Town::kBattleEndedState, true, false},
        {0, 0, false, true},
        {2, 2, false, false},
        {2, Town::kBattleEndedState, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.version) << ", state " << c.battleState);
        auto town = Core::makeRef<Town>();
        auto battle = Core::makeRef<Database::TownBattle>();
        battle->initialize(town.get(), nullptr, {}, 0, 0, false);
        battle->setState(c.battleState);
        // The battle is assigned directly and not through setTownBattle, so the flag can be stored
        // in disagreement with the battle's state.
        town->townBattle = battle;
        town->status.flagWord = c.storedFlag ? Town::kStatusBattle : 0;
        std::vector<std::uint8_t> bytes = save(*town);

        constexpr std::size_t kTail = 87;   // stickyFlags to flagsB
        constexpr std::size_t kStatus = 89; // the version byte and the status form
        constexpr std::size_t kCarts = 17;
        const std::size_t status = bytes.size() - kTail - kStatus;
        const auto erase = [&](std::size_t from, std::size_t count) {
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                        bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
        };
        const std::size_t tail = status + kStatus;
        // As above, the cuts run from the back to the front. flagsB, realB and the carts are taken
        // out for each version tested, while the status keeps its current form.
        erase(tail + 83, 4); // flagsB
        // The five reals and the rest of their 24 bytes are left out only for version 0; from
        // version 1 on the save contains them.
        if (c.version < 1) {
            erase(tail + 59, 24); // reals
        }
        erase(tail + 39, 4); // realB
        erase(status - kCarts, kCarts);
        bytes[4] = c.version;

        Core::RefPtr<Town> loaded = loadChecked<Town>(bytes);
        ASSERT_TRUE(loaded && loaded->townBattle);
        EXPECT_EQ((loaded->status.flagWord & Town::kStatusBattle) != 0, c.loadedFlag);
        release(loaded);
        battle->releaseAll();
    }
}

TEST_F(TownTest, ANewMayorBalanceTakesOverFromTheOld)
{
    auto town = Core::makeRef<Town>();
    auto old = Core::makeRef<Database::MayorBalance>();
    old->initialize(town.get(), 10);
    town->setMayorBalance(old.get());
    EXPECT_EQ(old->town(), town.get());
    auto next = Core::makeRef<Database::MayorBalance>();
    // Until setMayorBalance runs, both balances name this town. The call attaches the new one and
    // clears the town of the old one, so that only one is left referring to it.
    next->initialize(town.get(), 20);
    town->setMayorBalance(next.get());
    EXPECT_EQ(town->mayorBalance, next);
    EXPECT_EQ(old->town(), nullptr);
    EXPECT_EQ(next->town(), town.get());
    town->destroyContents();
    EXPECT_EQ(next->town(), nullptr);
}

} // namespace
