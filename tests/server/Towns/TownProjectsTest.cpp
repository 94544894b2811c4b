// The town's daily projects: the shipyard's orders and materials, the defence convoy, the
// construction sites, the wall and the cart builder.
#include "server/ServerFixture.h"

#include "core/Report.h"
#include "database/Battles/TownBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/Simulation.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/TownProjects.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Ship/DbActionShipBuild.h"
#include "support/RecordedReports.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Database::Building;
using Database::BuildingConstruction;
using Database::ShipYard;
using Database::Town;

// 100000 is 390 * 256 + 160, so the day began at 99840. Chronicle entries carry that rounded time,
// while the yard's clock counts on from the exact step.
constexpr std::uint32_t kNow = 100000; // the step of a day's start plus 160
constexpr std::uint32_t kDay = 256;
constexpr std::uint8_t kWood = 0;
constexpr std::uint8_t kBricks = 1;
constexpr std::uint8_t kHemp = 3;
constexpr std::uint8_t kPelts = 16;
constexpr std::uint8_t kWine = 18;
constexpr std::uint8_t kMetalWorks = 8;
constexpr std::uint8_t kGate = 41;
constexpr std::uint8_t kWall = 46;
constexpr std::uint8_t kHousing = 49;
constexpr std::uint8_t kShipType = 4;

using TestSupport::RecordedReports;

// Runs the daily project functions on a small hand-made world. Tests change rules, stocks and
// orders directly, call one day's update and read the objects back, flushing the queues only where
// an effect travels as an action.
class ShipYardAndTownProjectsTest : public ServerTest::ServerFixture {
protected:
    ShipYardAndTownProjectsTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        // Six entries cover types 0 to 5, enough for the types 2 and 4 that are ordered here.
        m_rules->shipTypes.resize(6);
        Shared::ShipTypeData& type = m_rules->shipTypes[kShipType];
        // 255 marks an unused slot. Wine has a slot but an amount of 0, so it must not lead to a
        // need, while pelts stand for the goods from 16 on, which are treated differently.
        type.materialGoods = {kWood, kHemp, kPelts, kWine, 255, 255, 255, 255};
        type.materialAmounts = {40, 10, 6, 0, 0, 0, 0, 0};
    }
    ~ShipYardAndTownProjectsTest() override
    {
        // The queues are emptied before the world goes, so no waiting action outlives the objects
        // it refers to. The members are destroyed only after this body, so the singletons are
        // still there while the world is dropped.
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // Two towns with markets (the first with a yard), a player (trader 0) with an office in town 0
    // and a second player (trader 1).
    Database::World& start()
    {
        m_plan.time(kNow);
        m_plan.town({.market = true}).town({.market = true});
        m_plan.trader({.kind = Database::Trader::kHumanPlayer, .home = 0, .player = true}).office(0, 0);
        m_plan.trader({.kind = Database::Trader::kHumanPlayer, .home = 1, .player = true});
        // The office's balance is made by hand here because the construction test reads from it
        // how often a site waited for goods.
        Database::Office& office = m_plan.officeAt(0);
        office.balance = Database::OfficeBalance::create();
        office.balance->initialize(&office, 0);
        m_plan.townAt(0).shipYard = Core::makeRef<ShipYard>();
        m_plan.townAt(0).shipYard->initialize(&m_plan.townAt(0));
        // The simulation builds its world through this callback, so everything in the plan has to
        // be in place before createWorld runs.
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // Whatever creating the world has queued is discarded, so each test begins with an empty
        // event queue.
        m_server.eventQueue().clear();
        return *m_server.simulation().world();
    }
    Database::World& world() { return *m_server.simulation().world(); }
    Town& town(std::size_t i = 0) { return *world().towns().at(i); }
    ShipYard& yard() { return *town().shipYard; }
    Database::Trader& player(std::size_t i = 0) { return *world().traders().at(i); }
    Database::TradeContainer& market() { return *town().market(); }
    // Flushes twice, so that work put in the queue during the first round gets its turn as well.
    void applyQueued()
    {
        flush();
        flush();
    }
    // Repeats the yard's daily update and applies what it queued. It does not set the world time
    // itself, so the tests place the build clock before or after the present by hand.
    void runYard(int days = 1)
    {
        for (int d = 0; d < days; ++d) {
            Server::DbAccess::updateShipYardDaily(yard(), m_server);
            applyQueued();
        }
    }
    // An order of the player for a ship of the type and build time.
    void order(std::uint32_t steps, std::uint8_t type = kShipType)
    {
        yard().addOrder(&player(), 900, type, 0);
        // The duration is overwritten on the order just added at the back, so the tests choose the
        // build time themselves.
        yard().orders().back()->duration = steps;
    }
    // The prices are not zero, so a price that is reset along with an emptied stock can be told
    // from one that was never set.
    void setStocks(std::uint32_t wood, std::uint32_t hemp, std::uint32_t pelts)
    {
        market().setGoods(kWood, wood, 5.0f);
        market().setGoods(kHemp, hemp, 6.0f);
        market().setGoods(kPelts, pelts, 7.0f);
    }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_plan;
};

// ---- Shipyard ----

TEST_F(ShipYardAndTownProjectsTest, AnOrderIsLaidDownForAtLeastADayAndTakesItsMaterials)
{
    struct Case {
        std::uint32_t buildTime;
        std::uint32_t completion;
    };
    start();
    setStocks(500, 500, 500);
    // Build times of 100 and 0 steps are both raised to a full day of 256, while five days stay
    // 1280 steps.
    for (const Case c : {Case{100, kNow + kDay}, Case{0, kNow + kDay}, Case{5 * kDay, kNow + 5 * kDay}}) {
        // Every case shares one yard. Orders, missing goods, needs and activity are cleared so
        // that the 6 pelts and the activity of 10 come from this order alone.
        while (!yard().orders().empty()) {
            yard().popOrder();
        }
        yard().setMissingGoods(0);
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            yard().setNeededGoods(good, 0);
        }
        yard().setByteA(0);
        order(c.buildTime);
        // With the clock at the present the yard is free, so the run lays the order down at once.
        yard().setBuildClock(kNow);
        runYard();
        EXPECT_EQ(yard().buildClock(), c.completion) << c.buildTime;
        EXPECT_EQ(yard().orders().front()->value, 0u) << "laid down";
        // Bit n stands for good n, so wood 0 and hemp 3 give 1 + 8 = 9. Pelts are good 16 and have
        // no bit, although their need is recorded.
        EXPECT_EQ(yard().missingGoods(), (1u << kWood) | (1u << kHemp));
        EXPECT_EQ(yard().neededGoods(kPelts), 6u);
        EXPECT_EQ(yard().neededGoods(kWine), 0u) << "a material without an amount";
        EXPECT_EQ(yard().byteA(), 10);
    }
}

TEST_F(ShipYardAndTownProjectsTest, AMissingMaterialDelaysTheShipADayPerDayUntilTheMarketHasIt)
{
    start();
    // Wood covers 25 of the 40 needed, hemp is plentiful, and pelts cover 2 of 6. One good is
    // short with a bit in the mask and one without.
    setStocks(25, 100, 2);
    order(3 * kDay);
    yard().setBuildClock(kNow);
    // The first day only lays the ship down and notes the needs; the goods are fetched from the
    // next day on.
    runYard();
    ASSERT_EQ(yard().buildClock(), kNow + 3 * kDay);
    // The next days: the wood is short.
    runYard();
    EXPECT_EQ(market().amount(kWood), 0u);
    EXPECT_EQ(market().price(kWood), 0.0f) << "the whole stock goes with its price";
    // 40 needed less the 25 in stock leave 15. The ship's hemp is taken the same day, 100 - 10 =
    // 90, so one short good does not hold up the others.
    EXPECT_EQ(yard().neededGoods(kWood), 15u);
    EXPECT_EQ(market().amount(kHemp), 90u);
    EXPECT_EQ(yard().buildClock(), kNow + 4 * kDay);
    // Nothing new has arrived, so the clock moves one more day, once per day of waiting and
    // whatever the size of the gap.
    runYard();
    EXPECT_EQ(yard().buildClock(), kNow + 5 * kDay);
    market().setGoods(kWood, 40, 5.0f);
    runYard();
    EXPECT_EQ(yard().missingGoods(), 0u);
    // Only the 15 still owed are taken from the 40 delivered.
    EXPECT_EQ(market().amount(kWood), 25u);
    EXPECT_EQ(yard().buildClock(), kNow + 5 * kDay) << "with all the materials the ship is on time again";
    // The two pelts in stock were taken along with the other goods, 6 - 2 = 4. The remaining need
    // sets no bit, which is why the missing goods can read 0 above.
    EXPECT_EQ(yard().neededGoods(kPelts), 4u) << "the pelts the market lacked wait without holding the ship";
}

TEST_F(ShipYardAndTownProjectsTest, GoodsFrom16OnNeverStartAnIntakeOnTheirOwn)
{
    start();
    // Both materials are now goods from 16 on, so no bit can be set and the mask alone decides
    // whether the yard goes to the market.
    m_rules->shipTypes[kShipType].materialGoods = {kPelts, kWine, 255, 255, 255, 255, 255, 255};
    m_rules->shipTypes[kShipType].materialAmounts = {6, 4, 0, 0, 0, 0, 0, 0};
    setStocks(0, 0, 50);
    Server::DbAccess::addShipMaterialNeeds(kShipType, m_server.context(), yard());
    EXPECT_EQ(yard().missingGoods(), 0u);
    EXPECT_EQ(yard().neededGoods(kPelts), 6u);
    EXPECT_EQ(yard().neededGoods(kWine), 4u);
    order(5 * kDay);
    // An order with value 0 counts as laid down. Without this the run would lay it down itself and
    // restart its clock.
    yard().orders().front()->value = 0; // laid down already
    yard().setBuildClock(kNow + 5 * kDay);
    runYard(2);
    // The market could cover all 6 pelts, yet the stock stays whole because no missing bit asks
    // for an intake. In the test above pelts were taken only alongside wood and hemp.
    EXPECT_EQ(market().amount(kPelts), 50u);
    EXPECT_EQ(yard().buildClock(), kNow + 5 * kDay) << "nor do they hold the ship back";
}

TEST_F(ShipYardAndTownProjectsTest, ACompletedShipGoesToItsTraderAndTheNextOrderIsLaidDown)
{
    start();
    setStocks(500, 500, 500);
    order(2 * kDay);
    order(100, 2);
    // The front order is laid down and its clock has run out, so this one run has to complete it
    // and start the second.
    yard().orders().front()->value = 0;
    yard().setBuildClock(kNow);
    // The chronicle names the player with the rank, not with any byte of the player's set-up.
    constexpr std::uint8_t kRank = 3;
    // Rank and emblem differ, so an entry filled from the wrong one would not match.
    constexpr std::uint8_t kEmblem = 12;
    player().setRank(kRank);
    player().playerData->initialize(kEmblem, 0, u"Hanna", u"Berg", 0);
    // The new ship may end up laid up in the town or in a convoy of the player; the sum accepts
    // either place.
    const std::size_t fleetBefore = town().dataPart->laidUpShips.size() + player().convoys.size();
    runYard();
    EXPECT_EQ(yard().orders().size(), 1u) << "the completed order left the queue";
    EXPECT_EQ(yard().orders().front()->value, 0u) << "the next one is laid down";
    EXPECT_EQ(yard().orders().front()->flag, 2);
    // The second order's 100 steps are raised to a full day, counted from the present.
    EXPECT_EQ(yard().buildClock(), kNow + kDay);
    EXPECT_GT(town().dataPart->laidUpShips.size() + player().convoys.size(), fleetBefore) << "the ship was made";
    // The bit fits 1 shifted by the ship type: type 4 gives 0x10, and type 6 further down gives
    // 0x40.
    EXPECT_EQ(player().playerData->byteE() & 0x10, 0x10) << "the player's first ship of type 4";
    const std::size_t lines = world().chronicle().entries.size();
    ASSERT_GT(lines, 0u);
    // Clearing the low eight bits gives the start of the day, 99840 for the step 100000.
    const std::uint32_t day = world().worldTime() & ~0xFFu;
    EXPECT_EQ(world().chronicle().entries.back(),
              (Database::ChronicleEntry{day, player().id(), kRank, town().index, 16}));

    // The completed ship has already set the bit of type 4, so calling again directly must leave
    // the chronicle as it is.
    Server::DbAccess::noteFirstShipOfType(kShipType, m_server.context(), player(), town());
    EXPECT_EQ(world().chronicle().entries.size(), lines) << "a later ship of the type writes nothing";
    Server::DbAccess::noteFirstShipOfType(6, m_server.context(), player(), town());
    // 0x50 is 0x10 from type 4 plus 0x40 from type 6; the mask also shows that the bit between
    // them stays clear.
    EXPECT_EQ(player().playerData->byteE() & 0x70, 0x50);
    EXPECT_EQ(world().chronicle().entries.back(),
              (Database::ChronicleEntry{day, player().id(), kRank, town().index, 18}));
    Server::DbAccess::noteFirstShipOfType(3, m_server.context(), player(), town());
    // The count was taken before these three calls, and only the one for type 6 added a line.
    EXPECT_EQ(world().chronicle().entries.size(), lines + 1) << "type 3 is nobody's news";
}

TEST_F(ShipYardAndTownProjectsTest, ActivityRisesWithOrdersAndFallsWithout)
{
    start();
    // A day with an order adds 10, as the first test shows from 0, but 95 stops at 99. A day
    // without one takes 1 away and stops at 0.
    yard().setByteA(95);
    order(9 * kDay);
    yard().orders().front()->value = 0;
    // The clock lies far ahead, so the order is neither completed nor replaced and only the
    // activity changes.
    yard().setBuildClock(kNow + 9 * kDay);
    runYard();
    EXPECT_EQ(yard().byteA(), 99);
    yard().popOrder();
    runYard();
    EXPECT_EQ(yard().byteA(), 98);
    yard().setByteA(0);
    runYard();
    EXPECT_EQ(yard().byteA(), 0);
}

TEST_F(ShipYardAndTownProjectsTest, AShipAtTheYardIsScrappedOnceItsCounterReached28)
{
    start();
    order(9 * kDay);
    yard().orders().front()->value = 0;
    yard().setBuildClock(kNow + 9 * kDay);
    auto younger = Core::makeRef<Database::Ship>();
    auto older = Core::makeRef<Database::Ship>();
    yard().addShip(younger.get());
    yard().addShip(older.get());
    // The counters are set after the ships are handed over, so nothing addShip does to them can
    // change the starting values.
    younger->setValueQ(27);
    older->setValueQ(28);
    runYard();
    // The limit is compared with the value from before the day's increase: 27 becomes 28 and
    // stays, 28 goes. The younger ship therefore leaves only on the following day. The local
    // references keep both ships readable after the yard has let them go.
    EXPECT_EQ(younger->valueQ(), 28u);
    ASSERT_EQ(yard().ships().size(), 1u);
    EXPECT_EQ(yard().ships().front().get(), younger.get());
    runYard();
    EXPECT_TRUE(yard().ships().empty());
}

// ---- Defence convoy ----

TEST_F(ShipYardAndTownProjectsTest, TheDefenceConvoyIsRepairedCrewedAndPaid)
{
    start();
    TestSupport::TestWorld::addConvoy(player(), &town(), {.ships = 2});
    Database::Convoy& convoy = *player().convoys.back();
    town().setDefenceConvoy(&convoy, 0);
    // The owner is paid this amount for the day, which the money check below expects to the unit.
    town().defenceValue = 300;
    convoy.setMode(3);
    Database::Ship& worked = *convoy.ships()[0];
    Database::Ship& idle = *convoy.ships()[1];
    for (Database::Ship* ship : {&worked, &idle}) {
        ship->setMaximumHitPoints(50000);
        // A hundredth of 50000 is 500, more than the 200 missing, so the repair has to stop at the
        // maximum.
        ship->setHitPoints(49800);
        // The crew is kept in thousandths: 2500 counts as three of the eight wanted, which leaves
        // five missing.
        ship->setValueR(2500); // three sailors rounded up
        ship->setValueS(8);
    }
    // A time after the present marks this ship as being worked on. The other ship has none, so it
    // keeps its damage even though both start out alike.
    worked.setValueQ(kNow + kDay);
    market().setSailors(3);
    const std::int32_t money = player().money();

    Server::DbAccess::updateDefenceConvoyDaily(town(), m_server);
    EXPECT_EQ(worked.hitPoints(), 50000u) << "a hundredth of the maximum, up to the maximum";
    // Five are missing but the market has three, so 2500 + 3000 = 5500 and the market is left
    // empty.
    EXPECT_EQ(worked.valueR(), 5500u) << "the whole pool when it is short";
    EXPECT_EQ(market().sailors(), 0u);
    EXPECT_EQ(idle.hitPoints(), 49800u) << "a ship without work on it waits";
    EXPECT_EQ(player().money(), money + 300);

    market().setSailors(10);
    worked.setValueR(5000);
    Server::DbAccess::updateDefenceConvoyDaily(town(), m_server);
    // Five of eight are aboard, so three come from the ten in the market and seven stay there.
    EXPECT_EQ(worked.valueR(), 8000u) << "all that is missing";
    EXPECT_EQ(market().sailors(), 7u);
}

TEST_F(ShipYardAndTownProjectsTest, TheBesiegersOwnDefenceConvoyIsReleasedOnTheFirstDay)
{
    start();
    TestSupport::TestWorld::addConvoy(player(), &town(), {.ships = 1});
    Database::Convoy& defence = *player().convoys.back();
    town().setDefenceConvoy(&defence, 0);
    // The blockading convoy belongs to the same trader as the defence. The reference taken above
    // is to the convoy itself, not to its place in the list, so adding another does not disturb
    // it.
    TestSupport::TestWorld::addConvoy(player(), nullptr, {.cell = {3, 3}, .ships = 1});
    town().dataPart->blockade = player().convoys.back();

    Server::DbAccess::updateDefenceConvoyDaily(town(), m_server);
    // The release travels as an action, so the town gives up its convoy only once the queue is
    // applied.
    applyQueued();
    EXPECT_FALSE(town().defenceConvoy) << "the town lost its defence";

    TestSupport::TestWorld::addConvoy(player(1), &town(), {.ships = 1});
    Database::Convoy& other = *player(1).convoys.back();
    town().setDefenceConvoy(&other, 0);
    Server::DbAccess::updateDefenceConvoyDaily(town(), m_server);
    // The queue is left unflushed here, because the waiting action is itself the evidence.
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 1u) << "another owner's convoy goes out against the siege";
}

TEST_F(ShipYardAndTownProjectsTest, AnUndefendedTownCountsTheDaysOfItsBlockade)
{
    start();
    Server::DbAccess::updateDefenceConvoyDaily(town(), m_server);
    EXPECT_EQ(town().status.blockadeCounter, 0u) << "no blockade, nothing counted";

    TestSupport::TestWorld::addConvoy(player(), nullptr, {.cell = {3, 3}, .ships = 1});
    town().dataPart->blockade = player().convoys.back();
    Server::DbAccess::updateDefenceConvoyDaily(town(), m_server);
    EXPECT_EQ(town().status.blockadeCounter, 0u) << "a blockade of no strength counts no days";

    // The counter needs three things together: a blockade, a strength above 0 and no defence
    // convoy. The steps of this test supply them one at a time.
    town().status.setBlockade(4);
    for (int day = 0; day < 3; ++day) {
        Server::DbAccess::updateDefenceConvoyDaily(town(), m_server);
    }
    EXPECT_EQ(town().status.blockadeCounter, 3u);

    TestSupport::TestWorld::addConvoy(player(1), &town(), {.ships = 1});
    town().setDefenceConvoy(player(1).convoys.back().get(), 0);
    Server::DbAccess::updateDefenceConvoyDaily(town(), m_server);
    EXPECT_EQ(town().status.blockadeCounter, 3u) << "a defended town does not count";

    // Setting the strength resets the counter at once, without a daily update.
    town().status.setBlockade(6);
    EXPECT_EQ(town().status.blockadeCounter, 0u) << "a new blockade starts the count again";
}

// ---- Construction sites ----

TEST_F(ShipYardAndTownProjectsTest, ConstructionSitesCountTheirDaysOrWait)
{
    // A site before and after one day. The building's own days run separately from the site's days
    // and are used up first.
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint16_t days;
        std::uint8_t ownDays;
        std::uint32_t status;
        bool waitsForGoods;
        std::uint16_t daysAfter;
        std::uint8_t ownDaysAfter;
        bool finished;
    };
    // Each waiting reason starts from 3 days and must leave them at 3. With own days 2 the
    // building's count falls to 1 instead, and in a fire neither moves. A site already at 0 still
    // has to finish.
    const std::vector<Case> cases = {
        {"a day less", kMetalWorks, 3, 0, 0, false, 2, 0, false},
        {"the last day", kMetalWorks, 1, 0, 0, false, 0, 0, true},
        {"finished before", kHousing, 0, 0, 0, false, 0, 0, true},
        {"a gate", kGate, 3, 0, 0, false, 3, 0, false},
        {"the building's own days", kMetalWorks, 3, 2, 0, false, 3, 1, false},
        {"own days in a fire", kMetalWorks, 3, 2, Town::kStatusFire, false, 3, 2, false},
        {"under siege", kMetalWorks, 3, 0, Town::kStatusBattle, false, 3, 0, false},
        {"waiting for goods", kMetalWorks, 3, 0, 0, true, 3, 0, false},
    };
    start();
    // With no bricks in the market, the demand added for one case cannot be met, so that site has
    // to wait.
    market().setGoods(kBricks, 0, 4.0f);
    for (const Case& c : cases) {
        // Every case gets a new building and site, linked both ways, since the site leads to its
        // building and the building's reference is checked at the end.
        Building& building = TestSupport::TestWorld::addBuilding(town(), town().offices[0].get(), c.type, {});
        auto site = BuildingConstruction::create();
        site->building = &building;
        site->town = &town();
        site->setCounter(c.days);
        building.construction = site;
        building.setByteC(c.ownDays);
        if (c.waitsForGoods) {
            site->addDemand(5, kBricks);
        }
        // Sites of earlier cases are dropped from the list, so that counters and queued actions
        // belong to this case only. The local reference keeps the site readable.
        town().constructions.clear();
        town().constructions.push_back(site);
        town().status.flagWord = c.status;
        Database::OfficeBalance& balance = *town().offices[0]->balance;
        // The office counts the days its sites waited for goods; it starts from 0 again so each
        // case reads its own day.
        balance.setByteA(0);

        Server::DbAccess::advanceConstructionSites(town(), m_server);
        EXPECT_EQ(site->counter(), c.daysAfter) << c.name;
        EXPECT_EQ(building.byteC(), c.ownDaysAfter) << c.name;
        EXPECT_EQ(balance.byteA(), c.waitsForGoods ? 1 : 0) << c.name;
        // This has to be read before the flush, which carries the action out and so detaches the
        // site from its building.
        EXPECT_EQ(m_server.sendQueue().pendingCount(), c.finished ? 1u : 0u) << c.name;
        applyQueued();
        EXPECT_EQ(!building.construction, c.finished) << c.name;
    }
}

TEST_F(ShipYardAndTownProjectsTest, ASiteWithoutItsBuildingLeavesTheListAndTheNextTakesItsPlace)
{
    start();
    // The first site has no building, so it is removed during the walk through the list.
    auto orphan = BuildingConstruction::create();
    Building& building = TestSupport::TestWorld::addBuilding(town(), nullptr, kMetalWorks, {});
    auto site = BuildingConstruction::create();
    site->building = &building;
    site->town = &town();
    site->setCounter(4);
    building.construction = site;
    town().constructions.push_back(orphan);
    town().constructions.push_back(site);
    Server::DbAccess::advanceConstructionSites(town(), m_server);
    ASSERT_EQ(town().constructions.size(), 1u);
    EXPECT_EQ(town().constructions[0].get(), site.get());
    // The second site moves to index 0 as the first is removed. Had the walk gone on to the next
    // index, the site would have been skipped and its counter would still read 4.
    EXPECT_EQ(site->counter(), 3) << "the site behind it had its day";
}

// ---- Wall ----

TEST_F(ShipYardAndTownProjectsTest, TheWallGrowsByItsMaterialAndTakesMoreFromTheMarket)
{
    // A day's work is 10 over the divisor in whole numbers, limited by the material: a divisor of
    // 4 gives 2, so 200 becomes 198. One unit bought adds 10 material, and work, material and
    // stock are all checked after a single day.
    struct Case {
        const char* name;
        std::uint8_t divisor;
        std::uint16_t work;
        std::uint16_t material;
        std::uint32_t bricks; // the market's; the wall takes 2 bricks and 1 wood a unit
        std::uint16_t workAfter;
        std::uint16_t materialAfter;
        std::uint32_t bricksAfter;
        bool built;
    };
    // With 9 bricks at 2 a unit there is enough for four units, so material rises by 40 and one
    // brick stays. In the last case 80 material already covers the 70 work left, so nothing is
    // bought. Finishing discards the leftover material: 50 goes to 0.
    const std::vector<Case> cases = {
        {"a day's work", 1, 200, 50, 0, 190, 40, 0, false},
        {"less material than a day's work", 1, 200, 3, 0, 197, 0, 0, false},
        {"a slower wall", 4, 200, 50, 0, 198, 48, 0, false},
        {"the last work", 1, 6, 50, 1000, 0, 0, 1000, true},
        // 200 work, 0 material: ten units wanted, the bricks give four
        {"intake short of bricks", 1, 200, 0, 9, 200, 40, 1, false},
        // after the day's work: 40 material below 100, 6 units wanted
        {"work and intake", 1, 300, 50, 1000, 290, 100, 988, false},
        {"enough material", 1, 80, 90, 1000, 70, 80, 1000, false},
    };
    start();
    // The table hands out its entries as const, so the cast lets the test change the wall's costs
    // in place; the loop sets a new divisor for each case.
    auto* wall = const_cast<Shared::CostRecord*>(Server::BuildingTable::entry(*m_rules, kWall));
    wall->goods = {kBricks, kWood, 20, 20};
    wall->amounts = {2, 1, 0, 0};
    for (const Case& c : cases) {
        wall->duration = c.divisor;
        town().setWallWork(c.work);
        town().setWallMaterial(c.material);
        market().setGoods(kBricks, c.bricks, 3.0f);
        // Wood is plentiful throughout, so bricks alone limit the intake.
        market().setGoods(kWood, 1000, 2.0f);
        const std::size_t lines = world().chronicle().entries.size();
        Server::DbAccess::advanceWallConstruction(town(), m_server);
        EXPECT_EQ(town().wallWork(), c.workAfter) << c.name;
        EXPECT_EQ(town().wallMaterial(), c.materialAfter) << c.name;
        EXPECT_EQ(market().amount(kBricks), c.bricksAfter) << c.name;
        // The wall leaves the price as it was, unlike the shipyard, which resets it when it takes
        // the whole stock.
        EXPECT_EQ(market().price(kBricks), 3.0f) << c.name;
        EXPECT_EQ(world().chronicle().entries.size(), lines + (c.built ? 1 : 0)) << c.name;
        EXPECT_EQ(m_server.sendQueue().pendingCount() > 0, c.built) << c.name << ": the wall is built along its roads";
        // Clears the building actions of a finished wall, so the next case's check does not count
        // them.
        m_server.sendQueue().clear();
    }
}

TEST_F(ShipYardAndTownProjectsTest, TheWallRestsUnderSiegeAndADivisorOf0CountsAs1)
{
    start();
    auto* wall = const_cast<Shared::CostRecord*>(Server::BuildingTable::entry(*m_rules, kWall));
    // Dividing by this value directly would fail; the update reports it and goes on as if it were
    // 1.
    wall->duration = 0;
    town().setWallWork(200);
    town().setWallMaterial(100);
    {
        // The recorder lives only within this block, so reports of the siege part below are not
        // mixed in.
        const RecordedReports reports;
        Server::DbAccess::advanceWallConstruction(town(), m_server);
        EXPECT_EQ(town().wallWork(), 190) << "a day's full progress, as with a divisor of 1";
        EXPECT_FALSE(RecordedReports::lines().empty()) << "the divisor of 0 is reported";
    }
    wall->duration = 1;
    // Work and material are both available again, so only the battle can explain a day without
    // progress.
    town().setWallWork(200);
    town().townBattle = Core::makeRef<Database::TownBattle>();
    Server::DbAccess::advanceWallConstruction(town(), m_server);
    EXPECT_EQ(town().wallWork(), 200) << "no wall grows in a siege";
    town().townBattle = nullptr;
}

// ---- Carts ----

TEST_F(ShipYardAndTownProjectsTest, ACartTakesItsGoodsThenItsDaysThenGoesToEveryPlayer)
{
    start();
    Shared::CartData& cart = m_rules->tradeSystem.cart;
    // A cart costs 10 wood and then takes two days; the slots with good 20 have an amount of 0 and
    // ask for nothing.
    cart.constructionGoods = {kWood, 20, 20, 20, 20, 20, 20, 20};
    cart.constructionAmounts = {10, 0, 0, 0, 0, 0, 0, 0};
    cart.constructionTime = 2;
    Database::CartOrders& orders = town().cartOrders;
    town().setCarts(2);
    // The order begins part-way, with one day left and 5 wood still owed, so goods and days can be
    // followed separately.
    town().setCartOrder(1, {5, 0, 0, 0, 0, 0, 0, 0});
    market().setGoods(kWood, 3, 2.0f);

    Server::DbAccess::advanceCartConstruction(town(), m_server.context());
    // Three of the five owed are in stock, so two remain, and the countdown waits until the goods
    // are complete.
    EXPECT_EQ(orders.slots[0], 2) << "what the market has";
    EXPECT_EQ(orders.countdown, 1);
    market().setGoods(kWood, 100, 2.0f);
    Server::DbAccess::advanceCartConstruction(town(), m_server.context());
    // The last 2 wood are taken, 100 - 2 = 98, and no slot is left owing anything. The countdown
    // begins only on the following day.
    EXPECT_EQ(orders.usedSlots, 0);
    EXPECT_EQ(orders.countdown, 1) << "the day went to the goods";
    Server::DbAccess::advanceCartConstruction(town(), m_server.context());
    EXPECT_EQ(orders.countdown, 0);
    // Reaching 0 does not yet deliver the cart; that happens with the next daily call.
    EXPECT_EQ(player(0).playerData->getCartCount(town().index), 0);

    Server::DbAccess::advanceCartConstruction(town(), m_server.context());
    // One of the two orders is used up, however many players receive a cart.
    EXPECT_EQ(orders.carts, 1);
    EXPECT_EQ(player(0).playerData->getCartCount(town().index), 1);
    EXPECT_EQ(player(1).playerData->getCartCount(town().index), 1) << "every player gets the cart";
    EXPECT_EQ(orders.usedSlots, 0) << "the next cart took its goods at once";
    // The stock stood at 98 before this call, so a lower amount shows that the second cart's wood
    // was taken in the same call.
    EXPECT_LT(market().amount(kWood), 98u);

    town().setCarts(0);
    Server::DbAccess::advanceCartConstruction(town(), m_server.context());
    EXPECT_EQ(player(0).playerData->getCartCount(town().index), 1) << "no orders, no carts";
}

// ---- The client follows ----

TEST(TownProjectsShipYardWorldTest, TheClientFollowsEveryTownProject)
{
    TestSupport::RuleWorld world([](TestSupport::TestWorld& plan) {
        plan.building({.town = 0, .office = 0, .type = kMetalWorks}).building({.town = 0, .type = 25});
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& town = TestSupport::RuleWorld::town(w, 0);
        Database::Trader& player = TestSupport::RuleWorld::trader(w, TestSupport::RuleWorld::Role::Player);
        // Ship type 1 of the data set: its materials are goods below 16 only.
        Server::queueAction(server, new Server::ServerActionDbUpdate<Shared::DbActionShipBuild>(
                                        server, &player, town.shipYard.get(), 900u, std::uint8_t{1}, std::uint8_t{1}));
    });
    ASSERT_TRUE(world.clientAgrees()) << "ordered";
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& town = TestSupport::RuleWorld::town(w, 0);
        // A failed ASSERT leaves only this lambda, not the whole test; the comparison after it
        // would still run.
        ASSERT_FALSE(town.shipYard->orders().empty());
        Server::DbAccess::updateShipYardDaily(*town.shipYard, server);
        // The wall gets work left over, so its daily update has something to change on both sides.
        town.setWallWork(150);
        Server::DbAccess::advanceWallConstruction(town, server);
        Server::DbAccess::updateDefenceConvoyDaily(town, server);
    });
    // The first result is dropped and only the second counts, so a difference that is gone by the
    // second comparison does not fail the test.
    world.clientAgrees();
    EXPECT_TRUE(world.clientAgrees()) << "yard and wall";
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& town = TestSupport::RuleWorld::town(w, 0);
        Server::DbAccess::advanceWallConstruction(town, server);
        for (int day = 0; day < 3; ++day) {
            Server::DbAccess::updateShipYardDaily(*town.shipYard, server);
        }
    });
    world.clientAgrees();
    EXPECT_TRUE(world.clientAgrees()) << "the days after";
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& town = TestSupport::RuleWorld::town(w, 0);
        // The house is created by a queued action as well, so the client is told of the building
        // before the days of its site are counted.
        Server::queueAction(server, Server::DbAccess::fillCreateBuilding(server, town, town.offices[0].get(),
                                                                         {80.0f, 80.0f, 0.0f}, kHousing, true));
    });
    world.clientAgrees();
    for (int day = 0; day < 12; ++day) {
        // The comparison follows every single day, so the client takes up each day's changes
        // before the server makes the next.
        world.run([](Server::ServerData& server, Database::World& w) {
            Server::DbAccess::advanceConstructionSites(TestSupport::RuleWorld::town(w, 0), server);
        });
        world.clientAgrees();
    }
    EXPECT_TRUE(world.clientAgrees()) << "construction sites";
    world.run([](Server::ServerData& server, Database::World& w) {
        // The carts use town 1, away from the yard, wall and sites that the earlier steps changed
        // in town 0.
        Town& town = TestSupport::RuleWorld::town(w, 1);
        town.setCarts(1);
        for (int day = 0; day < 3; ++day) {
            Server::DbAccess::advanceCartConstruction(town, server.context());
        }
    });
    EXPECT_TRUE(world.clientAgrees()) << "carts";
}

} // namespace
