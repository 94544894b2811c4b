/*
 * Exercises the slots of a Client::Observation through the requests they put in its send queue
 * and, for the convoy, through its reference count. A test changes slots, then takes the queue's
 * content as triples of request number, slot index and object and compares it with the expected
 * list in order. Reading empties the queue, so an expectation covers just what was sent since the
 * last read. The last test leaves the requests aside and checks which records lose their change
 * bits.
 */
#include "client/Ui/Observation.h"

#include "client/ObserveRequests.h"
#include "core/RefPtr.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ObserveTest::Observed;
using ObserveTest::observedIn;

class ObservationTest : public ::testing::Test {
protected:
    ObservationTest()
    {
        // Without a queue the slots change but send nothing, so tests that expect requests rely on
        // this call.
        observation.setSendQueue(&queue);
        observation.setLocalPlayerSlot(2);
    }

    // Takes the requests out as it reads them; a bare sent() statement therefore discards what the
    // setup queued.
    std::vector<Observed> sent() { return observedIn(queue); }

    // Declared before the observation that points at it, so it is destroyed after it.
    Client::SendActionQueue queue;
    Client::Observation observation;
    Core::RefPtr<Database::Town> home = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::Town> away = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::Convoy> convoy = Core::makeRef<Database::Convoy>();
};

// Setting a slot to the object it already holds sends nothing and takes no second reference; a
// real change, also to null, sends one request.
TEST_F(ObservationTest, ASlotChangeSendsItsRequestOnceAndCountsTheObject)
{
    // The fixture's own reference is in this count, so the checks measure just what the
    // observation adds.
    const std::uint32_t before = convoy->referenceCount();
    observation.observeConvoy(convoy.get());
    EXPECT_EQ(sent(), (std::vector<Observed>{{74, 0, convoy.get()}}));
    EXPECT_EQ(convoy->referenceCount(), before + 1);

    observation.observeConvoy(convoy.get());
    EXPECT_TRUE(sent().empty()) << "the convoy already observed";
    EXPECT_EQ(convoy->referenceCount(), before + 1);

    auto ship = Core::makeRef<Database::Ship>();
    auto trek = Core::makeRef<Database::Trek>();
    auto building = Core::makeRef<Database::Building>();
    auto battle = Core::makeRef<Database::SeaBattle>();
    auto battleShip = Core::makeRef<Database::SeaBattleShip>();
    // The same convoy may sit in both convoy slots, each with its own index and its own reference.
    // The count goes to before + 2 here and back to before + 1 when the first slot is set to null
    // below.
    observation.observeSecondConvoy(convoy.get());
    observation.observeShip(ship.get());
    observation.observeSecondShip(ship.get());
    observation.observeBuilding(building.get());
    observation.observeTrek(trek.get());
    observation.observeSeaBattle(battle.get());
    observation.observeSeaBattleShip(battleShip.get());
    observation.observeConvoy(nullptr);
    // Convoys and ships have two slots, numbered 0 and 1; the kinds with a single slot are listed
    // with 255.
    EXPECT_EQ(sent(), (std::vector<Observed>{{74, 1, convoy.get()},
                                             {75, 0, ship.get()},
                                             {75, 1, ship.get()},
                                             {76, 255, building.get()},
                                             {77, 255, trek.get()},
                                             {78, 255, battle.get()},
                                             {79, 255, battleShip.get()},
                                             {74, 0, nullptr}}));
    EXPECT_EQ(convoy->referenceCount(), before + 1) << "only the second slot holds it now";

    // The comma runs observeShip first and reads the head afterwards. The head is that request
    // because sent() has just emptied the queue, and setting null counts as a change because the
    // first ship slot was still filled.
    const auto* request = dynamic_cast<const Client::ActionObserveShip*>(
        (observation.observeShip(nullptr), queue.head()));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->payload().seat, 2) << "the player's index goes with every request";
}

TEST_F(ObservationTest, WithoutASendQueueTheSlotsChangeSilently)
{
    observation.setSendQueue(nullptr);
    observation.observeConvoy(convoy.get());
    observation.observeTown(home.get());
    EXPECT_EQ(observation.convoy(), convoy.get());
    EXPECT_EQ(observation.town(), home.get());
    EXPECT_TRUE(queue.empty());
}

TEST_F(ObservationTest, TheTownAndTheTradeTownAreNeverTheSame)
{
    observation.observeTown(home.get());
    EXPECT_EQ(sent(), (std::vector<Observed>{{73, 0, home.get()}}));

    // The trade town, twice: two requests.
    observation.observeTradeTown(away.get());
    // Unlike a convoy set twice, the repeated trade town is sent again.
    observation.observeTradeTown(away.get());
    EXPECT_EQ(sent(), (std::vector<Observed>{{73, 1, away.get()}, {73, 1, away.get()}}));

    // The observed town as trade town stops the trade town, and then nothing more.
    observation.observeTradeTown(home.get());
    EXPECT_EQ(sent(), (std::vector<Observed>{{73, 1, nullptr}}));
    EXPECT_EQ(observation.tradeTown(), nullptr);
    observation.observeTradeTown(home.get());
    EXPECT_TRUE(sent().empty());

    // Moving to the trade town: it stops being the trade town first.
    observation.observeTradeTown(away.get());
    sent();
    observation.observeTown(away.get());
    // The order matters: the trade town's stop has to be queued before the town's request, so the
    // same town is never requested for both places.
    EXPECT_EQ(sent(), (std::vector<Observed>{{73, 1, nullptr}, {73, 0, away.get()}}));
    EXPECT_EQ(observation.tradeTown(), nullptr);
    EXPECT_EQ(observation.town(), away.get());
}

TEST_F(ObservationTest, ClearStopsWithRequestsWhileResetAndDestroyTellNobody)
{
    auto building = Core::makeRef<Database::Building>();
    auto trader = Core::makeRef<Database::Trader>();
    observation.observeTown(home.get());
    observation.observeBuilding(building.get());
    observation.setLocalPlayer(trader.get());
    observation.setMapTown(away.get());
    // Drops the requests of the setup, leaving those of clear() alone to be compared.
    sent();

    observation.clear();
    EXPECT_EQ(sent(), (std::vector<Observed>{{73, 1, nullptr}, {73, 0, nullptr}}))
        << "with no trade town set, the town's stop stops the trade place too";
    EXPECT_EQ(observation.localPlayer(), nullptr);
    EXPECT_EQ(observation.mapTown(), nullptr);
    EXPECT_EQ(observation.building(), building.get()) << "the building keeps its slot";

    observation.observeConvoy(convoy.get());
    observation.observeTradeTown(away.get());
    // Emptied so that the empty queue after reset() proves that reset() itself sent nothing.
    sent();
    observation.reset();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(observation.sendQueue(), nullptr);
    EXPECT_EQ(observation.localPlayerSlot(), Client::Observation::kNoPlayerSlot);
    EXPECT_EQ(observation.convoy(), nullptr);
    EXPECT_EQ(observation.tradeTown(), nullptr);
    // The building outlives both clear() and reset(); destroy() is what lets go of it.
    EXPECT_EQ(observation.building(), building.get());

    observation.destroy();
    EXPECT_EQ(observation.building(), nullptr);
}

TEST_F(ObservationTest, TheFramesEndClearsTheObservedRecordsChangeBits)
{
    // Market, office, storage and cargo are never observed themselves. They hang on the observed
    // town and convoy, and clearing has to reach them from there.
    auto market = Core::makeRef<Database::TradeContainer>();
    home->setMarket(market.get());
    auto office = Core::makeRef<Database::Office>();
    office->storage = Core::makeRef<Database::LimitedContainer>();
    home->offices.push_back(office);
    auto cargo = Core::makeRef<Database::GoodsContainer>();
    convoy->initialize(nullptr, cargo.get(), 0);
    auto ship = Core::makeRef<Database::Ship>();
    auto building = Core::makeRef<Database::Building>();
    auto trader = Core::makeRef<Database::Trader>();
    observation.setLocalPlayer(trader.get());
    observation.observeTown(home.get());
    observation.observeConvoy(convoy.get());
    observation.observeSecondShip(ship.get());
    observation.observeBuilding(building.get());

    // The building is observed too but stays out of this list, as its bits must survive.
    const std::vector<Database::Data*> cleared = {trader.get(), home.get(), market.get(), office.get(),
                                                  office->storage.get(), convoy.get(), cargo.get(), ship.get()};
    for (Database::Data* record : cleared) {
        record->markChanged(0x41);
    }
    office->storage->setLimit(3, 7);
    // The limit has a change word of its own, apart from changeBits(). It must be set here, or the
    // zero expected after clearing would prove nothing.
    ASSERT_NE(office->storage->limitChangeBits(), 0u);
    building->markChanged(0x41);

    observation.clearChangeFlags();
    for (const Database::Data* record : cleared) {
        EXPECT_EQ(record->changeBits(), 0u);
    }
    EXPECT_EQ(office->storage->limitChangeBits(), 0u) << "both words of the storage";
    EXPECT_EQ(building->changeBits(), 0x41u) << "buildings are not touched";
}

} // namespace
