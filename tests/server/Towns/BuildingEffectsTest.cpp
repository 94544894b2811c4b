// What follows a building: the effects of public buildings on their town, the upgrades of the
// church, shipyard and school, the goods a site takes from the market, an office's input needs
// and building value, the review that closes idle businesses, and a town merchant's rank.
#include "server/ServerFixture.h"

#include "core/Report.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/ShipYard.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/Simulation.h"
#include "server/Towns/BuildingEffects.h"
#include "server/Towns/BuildingSendActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/RecordedReports.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <limits>
#include <vector>

namespace {

using Database::Building;
using Database::BuildingConstruction;
using Database::Town;

// Calls the server's building rules directly on a small two-town world and checks what they leave
// in the towns, offices, traders and send queue. The fixture keeps a plan of the world, and
// start() builds it; the accessors dereference that world, so a test must build it before using
// them. A test then fills the rule tables, adds buildings, calls one rule and reads the result.
// Some results are there when the call returns, while others wait as queued actions until
// applyQueued() runs. The last test uses another harness, which compares the server's world with a
// client's.
constexpr std::uint32_t kNow = 100000;
// These numbers index the goods and the building types alike: kMetalWorks is put in an office slot
// as a good and also passed to addBuilding() as a type. Changing one therefore affects both uses.
constexpr std::uint8_t kWood = 0;
constexpr std::uint8_t kBricks = 1;
constexpr std::uint8_t kGrainFarm = 2;
constexpr std::uint8_t kMetalWorks = 8;
constexpr std::uint8_t kClothes = 13;
constexpr std::uint8_t kChurch = 24;
constexpr std::uint8_t kShipYard = 25;
constexpr std::uint8_t kFountainBig = 36;
constexpr std::uint8_t kSchool = 39;
constexpr std::uint8_t kCoinage = 40;
constexpr std::uint8_t kTraderOffice = 47;
constexpr std::uint8_t kTraderDepot = 48;
constexpr std::uint8_t kHousing = 49;
// The siege cases set this as the whole of a town's flagWord, so no other status flag is set
// beside it.
constexpr std::uint32_t kSiege = Town::kStatusBattle;

using TestSupport::RecordedReports;

// Tests that call start() themselves use this class directly; SurplusReviewTest derives from it
// and calls start() in its SetUp().
class BuildingEffectsTest : public ServerTest::ServerFixture {
protected:
    // Registration goes to the type library of this test's own singletons, and is done before
    // start() builds a world.
    BuildingEffectsTest() { Database::registerDatabaseTypes(m_singletons.library()); }
    // The body of a destructor runs before the members go, so the world is dropped while m_plan
    // and m_singletons still exist. The queues and the translation are emptied first, so that no
    // entry in them outlives the world it was made for.
    ~BuildingEffectsTest() override
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // Two towns with markets; a player (trader 0) with an office in town 0 and a town merchant
    // (trader 1) with an office in town 1.
    Database::World& start()
    {
        m_plan.time(kNow);
        m_plan.town({.market = true}).town({.market = true});
        m_plan.trader({.kind = Database::Trader::kHumanPlayer, .home = 0, .player = true, .rank = 2}).office(0, 0);
        m_plan.trader({.kind = Database::Trader::kComputerMerchant, .home = 1}).office(1, 1);
        // The rules under test write input limits to the storage and the building value to the
        // balance, so both offices get these objects here. An office that a test adds later does
        // not pass through this loop.
        for (std::size_t o = 0; o < 2; ++o) {
            Database::Office& office = m_plan.officeAt(o);
            office.storage = Core::makeRef<Database::LimitedContainer>();
            office.balance = Database::OfficeBalance::create();
            office.balance->initialize(&office, 0);
        }
        // The creator ignores its arguments and returns the world of m_plan, so the plan must be
        // complete before createWorld() is called. It captures this, which ties it to the life of
        // the fixture.
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // Events left from creating the world are dropped, so a test starts with an empty event
        // queue.
        m_server.eventQueue().clear();
        return *m_server.simulation().world();
    }
    Database::World& world() { return *m_server.simulation().world(); }
    Town& town(std::size_t i) { return *world().towns().at(i); }
    // Takes the first office of the town: the player's in town 0, the merchant's in town 1.
    // player() and merchant() build on this, so a test that adds a second office to a town needs
    // the first to stay at position 0.
    Database::Office& office(std::size_t town) { return *this->town(town).offices.at(0); }
    Database::Trader& player() { return *office(0).owner; }
    Database::Trader& merchant() { return *office(1).owner; }

    // Without an owner the building belongs to no office, as the tests want for churches, schools
    // and shipyards. The level is stored as the building's state, and the pose is the default one,
    // so buildings added to a town this way share one place.
    Building& addBuilding(std::uint8_t type, Database::Office* owner = nullptr, std::size_t townIndex = 0,
                          std::uint8_t level = 0)
    {
        Building& building = TestSupport::TestWorld::addBuilding(town(townIndex), owner, type, {});
        building.setState(level);
        return building;
    }
    // A site with work left on the building.
    static BuildingConstruction& underConstruction(Building& building, std::uint16_t days = 3)
    {
        // The site is tied to its building and town but is not entered in the town's list of
        // constructions. That is enough for rules that look at building.construction; a test that
        // needs the list must create the building through an action, as the church in the building
        // actions test is.
        building.construction = BuildingConstruction::create();
        building.construction->building = &building;
        building.construction->town = building.town;
        building.construction->setCounter(days);
        return *building.construction;
    }
    // Applies what waits, as the step's end does.
    void applyQueued()
    {
        // Flushed twice so that an action queued while the first flush runs is handled too before
        // the test looks at the world.
        flush();
        flush();
    }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_plan;
};

// ---- Building effects ----

TEST_F(BuildingEffectsTest, AChurchRaisesTheTownsChurchLevelToItsOwnLevelPlusOneButNeverLowersIt)
{
    // One row: the church's own level, the town's church level before the call, and the level
    // expected after it.
    struct Case {
        std::uint8_t level;
        std::uint8_t townLevel;
        std::uint8_t expected;
    };
    // The target is the church's level plus one, and the town keeps the higher of the two. {1, 0,
    // 2} shows that a town may jump two levels at once; {0, 1, 1} has a target equal to the
    // present level.
    const std::vector<Case> cases = {
        {0, 0, 1}, {1, 1, 2}, {1, 0, 2}, {0, 1, 1},
        {0, 2, 2}, // a second church below the town's level changes nothing
    };
    start();
    for (const Case& c : cases) {
        Building& church = addBuilding(kChurch, nullptr, 0, c.level);
        // The rows share town 0, so its level is set anew for each one, and the change word is
        // cleared so that the bit read below can come only from this call.
        town(0).status.buildingStage = c.townLevel;
        town(0).status.changeWord = 0;
        Server::DbAccess::applyBuildingEffect(m_server, church);
        EXPECT_EQ(town(0).status.buildingStage, c.expected) << int(c.level) << " in " << int(c.townLevel);
        // The change bit must be set exactly when the level moved: {0, 0, 1} sets it, while {0, 1,
        // 1} and {0, 2, 2} must leave it clear.
        EXPECT_EQ((town(0).status.changeWord & Database::TownStatus::kBuildingStageChanged) != 0,
                  c.expected != c.townLevel);
    }
}

// The effects are applied to one town in turn, so each step starts from what the previous one
// left. The school state goes from 1 to 2 and must then stay at 2.
TEST_F(BuildingEffectsTest, SchoolCoinageAndFountainsChangeTheirTown)
{
    start();
    Town& t = town(0);
    Building& school = addBuilding(kSchool);
    Server::DbAccess::applyBuildingEffect(m_server, school);
    EXPECT_EQ(t.status.universityState, 1);
    // The state is already 1 although nothing is queued, so the rule writes it directly; the queue
    // is used only when the school is a university.
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 0u) << "a plain school counts no university";

    school.setState(1);
    Server::DbAccess::applyBuildingEffect(m_server, school);
    EXPECT_EQ(t.status.universityState, 2);
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 1u) << "the world counts its universities again";
    // Empties the queue of the recount before the next steps.
    applyQueued();

    school.setState(0);
    Server::DbAccess::applyBuildingEffect(m_server, school);
    EXPECT_EQ(t.status.universityState, 2) << "a second plain school leaves the university";

    // Both levels of marking are cleared, because the coinage must set both: the flags bit in the
    // status's own change word, and the status bit in the town's change bits.
    t.status.changeWord = 0;
    t.clearChangeBits();
    Server::DbAccess::applyBuildingEffect(m_server, addBuilding(kCoinage));
    EXPECT_NE(t.status.flagWord & 0x10u, 0u);
    EXPECT_NE(t.status.changeWord & Database::TownStatus::kFlagsChanged, 0u);
    EXPECT_NE(t.changeBits() & Town::kStatusChanged, 0u);

    Server::DbAccess::applyBuildingEffect(m_server, addBuilding(kFountainBig));
    EXPECT_EQ(t.byteA(), 1) << "the big fountains are counted again";
}

TEST_F(BuildingEffectsTest, AShipyardGivesItsTownAYardAndItsUpgradeSetsTheResearchFlag)
{
    start();
    Town& t = town(0);
    // The yard object does not come with the call itself; it is there after the queued action has
    // been applied. The ASSERT guards the lines below, which dereference it.
    Building& yard = addBuilding(kShipYard);
    Server::DbAccess::applyBuildingEffect(m_server, yard);
    applyQueued();
    ASSERT_TRUE(t.shipYard);
    EXPECT_EQ(t.shipYard->byteB(), 0) << "a plain yard is no research yard";

    t.shipYard->clearChangeBits();
    yard.setState(1);
    Server::DbAccess::applyBuildingEffect(m_server, yard);
    EXPECT_EQ(t.shipYard->byteB(), 1);
    EXPECT_NE(t.shipYard->changeBits() & 0x10u, 0u);
    // The building is still at level 1 and the flag is already set, so the second call has nothing
    // to change. With the bits cleared first, a rule that marked the flag on every call would show
    // here.
    t.shipYard->clearChangeBits();
    Server::DbAccess::applyBuildingEffect(m_server, yard);
    EXPECT_EQ(t.shipYard->changeBits() & 0x10u, 0u) << "only a newly set flag is marked";
}

TEST_F(BuildingEffectsTest, APlayersOfficeBuildingIsChronicledWithRankAndFinishedOffices)
{
    start();
    // Later checks count from this size, so entries that the world may already hold do not matter.
    const std::size_t before = world().chronicle().entries.size();
    Server::DbAccess::applyBuildingEffect(m_server, addBuilding(kTraderOffice, &office(1), 1));
    EXPECT_EQ(world().chronicle().entries.size(), before) << "a town merchant's office is nobody's news";

    // The player's second office, in town 1, still under construction.
    Database::Office& second = TestSupport::TestWorld::addOffice(player(), town(1));
    // This office building is unfinished and must not be counted. Without the site the player
    // would have two finished offices, and the entry's word would be 2 + 256 * 2 = 514 instead of
    // 258.
    underConstruction(addBuilding(kTraderOffice, &second, 1));
    Building& first = addBuilding(kTraderOffice, &office(0), 0);

    Server::DbAccess::applyBuildingEffect(m_server, first);
    ASSERT_EQ(world().chronicle().entries.size(), before + 1);
    const Database::ChronicleEntry& entry = world().chronicle().entries.back();
    EXPECT_EQ(entry.kind, 5);
    EXPECT_EQ(entry.value, player().id());
    // The word packs two figures: the rank in the low byte and the number of finished offices from
    // bit 8 up, here 2 + 256 = 258.
    EXPECT_EQ(entry.word, 2 + 256 * 1) << "rank 2, one office standing finished";
    EXPECT_EQ(entry.extra, town(0).index);
    // The step is kept without its low 8 bits: 100000 becomes 99840, which is 390 * 256.
    EXPECT_EQ(entry.step, kNow & ~0xFFu);
}

// ---- Upgrades ----

TEST_F(BuildingEffectsTest, UpgradesNeedAFinishedBuildingTheRightLevelAndTownAndNoSiege)
{
    // One row holds every condition the upgrade rule looks at, and most refused rows differ from
    // an accepted one in a single condition. A church at level 0 passes in a rank-1 town, while
    // its next level and the shipyard pass at rank 3 and are refused at rank 2.
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t level;
        std::uint32_t rank;
        bool researched;
        std::uint8_t school;
        bool building;
        bool siege;
        bool upgraded;
    };
    const std::vector<Case> cases = {
        // name, type, level, town rank, research flag, school level, under construction, siege, upgraded
        {"plain church", kChurch, 0, 1, false, 0, false, false, true},
        {"church at level 1 in a rank-2 town", kChurch, 1, 2, false, 0, false, false, false},
        {"church at level 1 in a rank-3 town", kChurch, 1, 3, false, 0, false, false, true},
        {"church at level 2", kChurch, 2, 3, false, 0, false, false, false},
        {"church under construction", kChurch, 0, 3, false, 0, true, false, false},
        {"church under siege", kChurch, 0, 3, false, 0, false, true, false},
        {"shipyard", kShipYard, 0, 3, false, 0, false, false, true},
        {"shipyard of a rank-2 town", kShipYard, 0, 2, false, 0, false, false, false},
        {"shipyard with its research flag", kShipYard, 0, 3, true, 0, false, false, false},
        {"school with a school level of 1", kSchool, 0, 3, false, 1, false, false, true},
        {"school with a university", kSchool, 0, 3, false, 2, false, false, false},
        {"tavern", 26, 0, 3, false, 0, false, false, false},
    };
    start();
    // The yard is made by hand, without the building effect, because each row writes its research
    // flag and would otherwise dereference null.
    town(0).shipYard = Core::makeRef<Database::ShipYard>();
    town(0).shipYard->initialize(&town(0));
    for (const Case& c : cases) {
        Town& t = town(0);
        t.setRankValue(c.rank);
        t.shipYard->setByteB(c.researched ? 1 : 0);
        t.status.universityState = c.school;
        // The whole flag word is overwritten, so the siege of one row does not carry over to the
        // next. The same holds for rank, research flag and school state, which each row sets
        // again.
        t.status.flagWord = c.siege ? kSiege : 0;
        Building& building = addBuilding(c.type, nullptr, 0, c.level);
        if (c.building) {
            underConstruction(building);
        }
        // The level rises during the call, and the rebuild is one queued action. A refusal must
        // leave no trace in either place.
        EXPECT_EQ(Server::DbAccess::upgradeTownBuilding(m_server, building), c.upgraded) << c.name;
        EXPECT_EQ(building.state(), c.upgraded ? c.level + 1 : c.level) << c.name;
        EXPECT_EQ(m_server.sendQueue().pendingCount(), c.upgraded ? 1u : 0u) << c.name;
        // Drains the queue, so that the count of 0 or 1 in the next row starts from nothing. It
        // also creates the construction that the check below expects.
        applyQueued();
        if (c.upgraded) {
            EXPECT_TRUE(building.construction) << c.name << ": the rebuild has started";
        }
    }
}

// ---- Site goods ----

TEST_F(BuildingEffectsTest, ASiteTakesWhatTheMarketHasAndFinishesItsDeliveryOnlyWithAll)
{
    start();
    Database::TradeContainer& market = *town(0).market();
    // The three goods cover the three outcomes: 30 wood for a need of 20, no bricks for 7, and 5
    // metal goods for 8.
    market.setGoods(kWood, 30, 12.0f);
    market.setGoods(kBricks, 0, 9.0f);
    market.setGoods(kMetalWorks, 5, 40.0f);
    BuildingConstruction& site = underConstruction(addBuilding(kHousing, &office(0)), 4);
    // Each demand takes the next slot, so the slots read below are wood at 0, bricks at 1 and
    // metal goods at 2.
    site.addDemand(20, kWood);
    site.addDemand(7, kBricks);
    site.addDemand(8, kMetalWorks);

    // The result is false because 7 bricks and 3 metal goods are still owed. What could be taken
    // is taken all the same, and neither the waiting state nor the day counter moves.
    EXPECT_FALSE(Server::DbAccess::takeSiteGoods(m_server.context(), site));
    EXPECT_EQ(market.amount(kWood), 10u);
    EXPECT_EQ(site.slotAmount()[0], 0);
    EXPECT_EQ(site.slotAmount()[1], 7) << "an empty stock leaves the need";
    EXPECT_EQ(market.price(kBricks), 9.0f);
    EXPECT_EQ(site.slotAmount()[2], 3) << "a short stock goes whole";
    EXPECT_EQ(market.amount(kMetalWorks), 0u);
    EXPECT_EQ(market.price(kMetalWorks), 40.0f) << "prices are kept";
    EXPECT_EQ(site.active(), 1);
    EXPECT_EQ(site.counter(), 4);

    market.setGoods(kBricks, 50, 9.0f);
    market.setGoods(kMetalWorks, 50, 40.0f);
    // The second call takes just the remainders, 50 - 7 = 43 and 50 - 3 = 47. With all slots at 0
    // the site stops waiting, and its counter drops from 4 to 3.
    EXPECT_TRUE(Server::DbAccess::takeSiteGoods(m_server.context(), site));
    EXPECT_EQ(market.amount(kBricks), 43u);
    EXPECT_EQ(market.amount(kMetalWorks), 47u);
    EXPECT_EQ(site.active(), 0) << "the site waits no longer";
    EXPECT_EQ(site.counter(), 3) << "and is a day further";
}

// ---- Input needs ----

TEST_F(BuildingEffectsTest, InputNeedsFollowTheSlotsCapacityOutputAndStockDaysIn64Bits)
{
    // One row of the figures behind an input need: output per worker, days of stock, the slot's
    // worker capacity and the barrel size give a base in barrels, and amount scales that base.
    struct Case {
        const char* name;
        std::uint16_t output;
        std::uint8_t days;
        std::uint16_t capacity;
        std::uint16_t barrel;
        std::uint8_t amount; // 64ths of the first input
        std::uint32_t expected;
    };
    // The division by the barrel size comes before the scaling, and both drop fractions. In the
    // third row 7 / 1000 is already 0, so even the full amount of 64 gives 0.
    const std::vector<Case> cases = {
        // 40 × 15 × 30 / 1000 = 18; 18 × 32 >> 6 = 9
        {"plain", 40, 15, 30, 1000, 32, 9},
        // 5000 × 15 × 60000 passes 32 bits: 4'500'000'000 / 1000 = 4'500'000; × 32 >> 6
        {"past 32 bits", 5000, 15, 60000, 1000, 32, 2250000},
        // 7 × 1 × 1 / 1000 = 0
        {"less than a barrel", 7, 1, 1, 1000, 64, 0},
        {"no barrel size", 40, 15, 30, 0, 32, 0},
    };
    start();
    Shared::TradeSystemData& trade = m_rules->tradeSystem;
    Database::Office& o = office(0);
    for (const Case& c : cases) {
        // Made anew inside the loop, so that the reports checked at the end belong to this row.
        const RecordedReports reports;
        trade.productionPerWorker[kClothes] = c.output;
        trade.stockDays = c.days;
        trade.barrelSize = c.barrel;
        // The third input is kNoGood and a grain input follows it with a full amount of 64. The
        // rule must stop at the gap and never reach the grain.
        trade.rawGoods[kClothes] = {kWood, kBricks, Database::kNoGood, kGrainFarm};
        trade.rawAmounts[kClothes] = {c.amount, 64, 0, 64};
        o.settings.slotGood = {kClothes, 20, 20, 20, 20};
        o.settings.workerMax = {c.capacity, 0, 0, 0, 0};
        // Starts at 99, so the 0 expected below proves that the limit is written again and not
        // just left alone.
        o.storage->setLimit(kGrainFarm, 99);
        Server::DbAccess::updateOfficeInputNeeds(m_server.context(), o);
        EXPECT_EQ(o.storage->limit(kWood), c.expected) << c.name;
        EXPECT_EQ(o.storage->limit(kGrainFarm), 0u) << c.name << ": the inputs end at the first empty one";
        EXPECT_EQ(RecordedReports::lines().empty(), c.barrel != 0) << c.name << ": a barrel size of 0 is reported";
    }
}

TEST_F(BuildingEffectsTest, SlotsSharingAnInputAddTheirNeeds)
{
    start();
    Shared::TradeSystemData& trade = m_rules->tradeSystem;
    trade.stockDays = 10;
    trade.barrelSize = 100;
    trade.productionPerWorker[kClothes] = 10; // base 10 × 10 × 20 / 100 = 20
    trade.productionPerWorker[kMetalWorks] = 5; // base 5 × 10 × 40 / 100 = 20
    trade.rawGoods[kClothes] = {kWood, 20, 20, 20};
    trade.rawAmounts[kClothes] = {64, 0, 0, 0};
    trade.rawGoods[kMetalWorks] = {kBricks, kWood, 20, 20};
    trade.rawAmounts[kMetalWorks] = {16, 128, 0, 0};
    Database::Office& o = office(0);
    // Slots 1 and 3 have room for 50 workers each but add nothing to the expected needs. Just the
    // clothes and metal works slots count, and both of them use wood.
    o.settings.slotGood = {kClothes, 20, kMetalWorks, kHousing, 20};
    o.settings.workerMax = {20, 50, 40, 50, 0};
    // Cleared so that the bits checked at the end come from this one update.
    o.storage->clearLimitChangeBits();
    Server::DbAccess::updateOfficeInputNeeds(m_server.context(), o);
    // Clothes give 20 * 64 >> 6 = 20 and metal works 20 * 128 >> 6 = 40, so an amount above 64
    // means more than one barrel of input for each barrel of output.
    EXPECT_EQ(o.storage->limit(kWood), 20u + 40u);
    EXPECT_EQ(o.storage->limit(kBricks), 5u);
    // One bit stands for each good, and only the two goods whose limit changed may be marked.
    EXPECT_EQ(o.storage->limitChangeBits(), (1u << kWood) | (1u << kBricks));
}

// ---- Building value ----

TEST_F(BuildingEffectsTest, TheBuildingValueCountsBusinessesDepotsAndHousesAtTheWorldsDifficulty)
{
    start();
    Shared::TradeSystemData& trade = m_rules->tradeSystem;
    // constructionCost() returns a const record, so the cast is needed to write test prices into
    // the rules' own table.
    const auto setMoney = [&](std::uint8_t type, std::array<std::int32_t, 4> money) {
        const_cast<Shared::CostRecord*>(trade.constructionCost(type))->money = money;
    };
    // The first three figures are chosen by difficulty and the fourth is added to each. At
    // difficulty 1 this type costs 200 + 7 = 207, the depot 2000 + 70 and the house 20 + 1.
    setMoney(kWood, {100, 200, 300, 7});
    setMoney(kTraderDepot, {1000, 2000, 3000, 70});
    setMoney(kHousing, {10, 20, 30, 1});
    setMoney(kTraderOffice, {5000, 5000, 5000, 5000});
    setMoney(kChurch, {5000, 5000, 5000, 5000});
    // Difficulty sits in bits 1 and 2 of the settings flags: the mask 0x6 clears both, and 1 << 1
    // then stores the value 1.
    world().setSettingsFlags((world().settingsFlags() & ~0x6u) | (1u << 1)); // difficulty 1
    Database::Office& o = office(0);
    // The trader office and the church are there to be left out. At 5000 or more each they would
    // be plain to see in the expected sum of 414 + 2070 + 21 = 2505.
    for (const std::uint8_t type : {kWood, kWood, kTraderDepot, kHousing, kTraderOffice, kChurch}) {
        addBuilding(type, &o);
    }
    o.balance->clearChangeBits();
    EXPECT_EQ(Server::DbAccess::updateOfficeBuildingValue(m_server.context(), o), 2 * 207 + 2070 + 21);
    EXPECT_EQ(o.balance->valueA(), 2u * 207 + 2070 + 21);
    EXPECT_NE(o.balance->changeBits() & Database::OfficeBalance::kValueAChanged, 0u);
    o.balance->clearChangeBits();
    Server::DbAccess::updateOfficeBuildingValue(m_server.context(), o);
    EXPECT_EQ(o.balance->changeBits(), 0u) << "an unchanged value is not marked";

    // The depot alone comes to exactly 2147483647, since the 100 taken off is added back by the
    // fourth figure. The other buildings add 435 more, which a 32-bit sum could not hold.
    setMoney(kTraderDepot, {0, std::numeric_limits<std::int32_t>::max() - 100, 0, 100});
    EXPECT_EQ(Server::DbAccess::updateOfficeBuildingValue(m_server.context(), o),
              std::numeric_limits<std::int32_t>::max())
        << "a sum past 2147483647 stops there";
    // The sum is now -5000 + 414 + 21 = -4565, and the rule answers a negative sum with the same
    // upper limit.
    setMoney(kTraderDepot, {0, -5000, 0, 0});
    EXPECT_EQ(Server::DbAccess::updateOfficeBuildingValue(m_server.context(), o),
              std::numeric_limits<std::int32_t>::max())
        << "a negative sum counts as the most";
}

// ---- Surplus review ----

class SurplusReviewTest : public BuildingEffectsTest {
protected:
    // Builds the world for each test of this class, so these tests do not call start() again. The
    // worker figures decide how much spare room equals one business: 10 for the workshop, 8 for
    // the farm. The flag on the grain farm makes its good a farm good, which has its own choice of
    // what closes.
    void SetUp() override
    {
        start();
        m_rules->tradeSystem.workersPerBuilding[kMetalWorks] = 10;
        m_rules->tradeSystem.workersPerBuilding[kGrainFarm] = 8;
        m_rules->tradeSystem.goodsFlags[kGrainFarm] = Shared::TradeSystemData::kGoodFarm;
    }
    // The office's slot 1 for the good with its efficiency, workers and capacity.
    void slot(std::uint8_t good, std::uint8_t efficiency, std::uint16_t workers, std::uint16_t capacity)
    {
        // Writes to the settings directly. A closing sets the efficiency to 100, so a test that
        // wants another closing must call this again first.
        Database::OfficeSettings& settings = office(0).settings;
        settings.slotGood[1] = good;
        settings.efficiency[1] = efficiency;
        settings.worker[1] = workers;
        settings.workerMax[1] = capacity;
    }
    // Compares addresses and never reads the building passed in, so it can be asked about one that
    // has already been destroyed.
    bool standing(const Building& building)
    {
        for (const auto& b : office(0).buildings) {
            if (b.get() == &building) {
                return true;
            }
        }
        return false;
    }
    // The review queues the closing, so the building leaves the office's list only once the queue
    // has been applied.
    void review()
    {
        Server::DbAccess::reviewSurplusBusinesses(m_server, office(0));
        applyQueued();
    }
};

TEST_F(SurplusReviewTest, NothingClosesAtFullEfficiencyWithoutABusinessSpareOrUnderConstruction)
{
    struct Case {
        const char* name;
        std::uint8_t efficiency;
        std::uint16_t workers;
        std::uint16_t capacity;
        bool siteOnly;
    };
    // The first row has room for three whole businesses and is held back by its efficiency alone.
    // The second has 30 - 21 = 9 places free, one short of the 10 a workshop needs. In the third,
    // 30 - 40 is negative and must not be taken for a large surplus.
    const std::vector<Case> cases = {
        {"full efficiency", 100, 0, 30, false},
        {"less than one business spare", 60, 21, 30, false},
        {"more workers than room", 60, 40, 30, false},
        {"only a site of the good", 60, 0, 30, true},
    };
    for (const Case& c : cases) {
        Building& works = addBuilding(kMetalWorks, &office(0));
        if (c.siteOnly) {
            underConstruction(works);
        }
        slot(kMetalWorks, c.efficiency, c.workers, c.capacity);
        review();
        EXPECT_TRUE(standing(works)) << c.name;
        // A closing would have raised this to 100, so the unchanged value shows that the review
        // did nothing at all.
        EXPECT_EQ(office(0).settings.efficiency[1], c.efficiency) << c.name;
        // Each row needs the office without the previous row's workshop; left standing, a finished
        // one would spoil the last row, which wants only a site.
        Server::queueAction(m_server, new Server::ServerActionSendBuildingDestroy(m_server, &works));
        applyQueued();
    }
}

TEST_F(SurplusReviewTest, AWorkshopClosesFromTheEndOfTheListAndGivesItsPlotBack)
{
    Building& first = addBuilding(kMetalWorks, &office(0));
    Building& last = addBuilding(kMetalWorks, &office(0));
    Building& site = addBuilding(kMetalWorks, &office(0));
    underConstruction(site);
    addBuilding(kTraderOffice, &office(0));
    // 20 - 10 leaves exactly the 10 places of one workshop, the smallest surplus that closes one.
    slot(kMetalWorks, 60, 10, 20);
    const std::size_t lots = town(0).map.lotListA().size();
    review();
    EXPECT_TRUE(standing(first));
    EXPECT_FALSE(standing(last)) << "the last finished workshop closes";
    EXPECT_TRUE(standing(site)) << "a site is never closed";
    EXPECT_EQ(office(0).settings.efficiency[1], 100);
    EXPECT_EQ(town(0).map.lotListA().size(), lots + 1) << "its plot is a lot again";
    // The slot still has its old efficiency of 100 from the closing, and that is what stops a
    // second one here.
    review();
    EXPECT_TRUE(standing(first)) << "at full efficiency the next day nothing closes";
}

TEST_F(SurplusReviewTest, AFarmClosesAtTheEndOfItsBlockElseOneStandingAlone)
{
    // A farm at level 1 is not plain. This one has no neighbours and comes first in the list, so
    // it would be the last choice of a search that starts at the end.
    Building& lone = addBuilding(kGrainFarm, &office(0), 0, 1);
    Building& inner = addBuilding(kGrainFarm, &office(0));
    Building& left = addBuilding(kGrainFarm, &office(0));
    Building& right = addBuilding(kGrainFarm, &office(0));
    Building& upgraded = addBuilding(kGrainFarm, &office(0), 0, 1);
    // inner is joined on both sides; left and right each to inner; upgraded to right.
    inner.setLink(&left, 0);
    // The links are set from both sides by hand and form the row left, inner, right, upgraded.
    // Slot 0 and slot 1 are the two sides of a farm.
    inner.setLink(&right, 1);
    left.setLink(&inner, 1);
    right.setLink(&inner, 0);
    right.setLink(&upgraded, 1);
    upgraded.setLink(&right, 0);
    slot(kGrainFarm, 50, 0, 8);
    // From the end of the list, upgraded is passed over for its level and right for its two
    // neighbours. left has inner alone beside it, so it is the one to go.
    review();
    EXPECT_FALSE(standing(left)) << "the last plain farm with fewer than two neighbours";
    EXPECT_TRUE(standing(right)) << "joined on both sides";
    EXPECT_TRUE(standing(upgraded)) << "not plain";

    // Without plain farms at an end, the last one standing alone goes at any level.
    inner.setState(1);
    // With inner and right raised as well, no plain farm is left and the review has to fall back
    // on farms that stand alone.
    right.setState(1);
    // The first closing set the efficiency to 100, so it is lowered again; otherwise the second
    // review would close nothing.
    slot(kGrainFarm, 50, 0, 8);
    // Both ends of the link are cut, which leaves upgraded standing alone like lone. Of these two,
    // upgraded is later in the list and closes.
    right.links[1] = nullptr;
    upgraded.links[0] = nullptr;
    review();
    EXPECT_FALSE(standing(upgraded));
    EXPECT_TRUE(standing(lone));
}

// ---- Rank ----

TEST_F(BuildingEffectsTest, ATownMerchantRisesOneRankWhenHisBuildingsReachTheNextRow)
{
    start();
    auto& rows = m_rules->rankRequirements.rows;
    // The row index is the rank to be reached, so rows[2].aiBuildings = 3 means that rank 2 takes
    // three buildings.
    rows.assign(4, {});
    rows[1].aiBuildings = 2;
    rows[2].aiBuildings = 3;
    rows[3].aiBuildings = 10;
    Database::Trader& trader = merchant();
    trader.setRank(0);
    addBuilding(kMetalWorks, &office(1), 1);
    Server::DbAccess::raiseDynamicTraderRank(m_server, trader);
    EXPECT_EQ(trader.rank(), 0) << "one building reaches no row";

    // A second office's buildings count too; the rank rises one row a time.
    Database::Office& second = TestSupport::TestWorld::addOffice(trader, town(0));
    addBuilding(kMetalWorks, &second);
    addBuilding(kGrainFarm, &second);
    trader.clearChangeBits();
    // The merchant now has 1 + 2 = 3 buildings, enough for row 2 at once, yet one call lifts him
    // just from 0 to 1. The next call brings rank 2, and the third stops because row 3 asks for
    // 10.
    Server::DbAccess::raiseDynamicTraderRank(m_server, trader);
    EXPECT_EQ(trader.rank(), 1);
    EXPECT_NE(trader.changeBits() & Database::Trader::kRankChanged, 0u);
    Server::DbAccess::raiseDynamicTraderRank(m_server, trader);
    EXPECT_EQ(trader.rank(), 2);
    Server::DbAccess::raiseDynamicTraderRank(m_server, trader);
    EXPECT_EQ(trader.rank(), 2) << "three buildings reach row 2 only";

    Database::Trader& human = player();
    human.setRank(0);
    // These buildings are more than rows 1 and 2 ask for, so only the kind of trader can keep the
    // rank at 0.
    for (int i = 0; i < 5; ++i) {
        addBuilding(kMetalWorks, &office(0));
    }
    Server::DbAccess::raiseDynamicTraderRank(m_server, human);
    EXPECT_EQ(human.rank(), 0) << "only town merchants rise by their buildings";
}

// ---- The building actions call the rules ----

TEST_F(BuildingEffectsTest, TheBuildingActionsKeepTheOfficesNeedsValueAndTheMerchantsRank)
{
    start();
    Shared::TradeSystemData& trade = m_rules->tradeSystem;
    trade.stockDays = 10;
    trade.barrelSize = 100;
    trade.productionPerWorker[kMetalWorks] = 10;
    trade.workersPerBuilding[kMetalWorks] = 20; // the office counts its slot's workers from its businesses
    trade.rawGoods[kMetalWorks] = {kWood, 20, 20, 20};
    trade.rawAmounts[kMetalWorks] = {64, 0, 0, 0};
    const_cast<Shared::CostRecord*>(trade.constructionCost(kMetalWorks))->money = {500, 600, 700, 50};
    m_rules->rankRequirements.rows.assign(2, {});
    m_rules->rankRequirements.rows[1].aiBuildings = 1;
    Database::Office& o = office(1);
    o.settings.slotGood[0] = kMetalWorks;
    o.settings.workerMax[0] = 20;
    merchant().setRank(0);

    // The last argument decides whether the building goes through a site: false puts it up
    // finished, while the church below passes true and appears among the town's constructions.
    Server::queueAction(m_server, Server::DbAccess::fillCreateBuilding(m_server, town(1), &o, {}, kMetalWorks, false));
    applyQueued();
    EXPECT_EQ(o.storage->limit(kWood), 20u) << "10 × 10 × 20 / 100 of the input";
    // Here the first cost figure applies: 500 + 50 = 550.
    EXPECT_EQ(o.balance->valueA(), 550u);
    EXPECT_EQ(merchant().rank(), 1);

    // Taken from the end of the office's list, where the building just created stands. The
    // reference must not be used after the destroy action has been applied.
    Building& works = *o.buildings.back();
    Server::queueAction(m_server, new Server::ServerActionSendBuildingDestroy(m_server, &works));
    applyQueued();
    EXPECT_EQ(o.balance->valueA(), 0u) << "the value follows the building out";

    // A church finished through its site raises the town's church level.
    Server::queueAction(m_server, Server::DbAccess::fillCreateBuilding(m_server, town(1), nullptr, {}, kChurch, true));
    applyQueued();
    // Guards the back() call below, which would be undefined on an empty list.
    ASSERT_FALSE(town(1).constructions.empty());
    Server::queueAction(m_server, new Server::ServerActionSendBuildingFinished(m_server, town(1).constructions.back().get()));
    applyQueued();
    EXPECT_EQ(town(1).status.buildingStage, 1);
}

// ---- The client follows ----

TEST(BuildingEffectsWorldTest, TheClientFollowsEveryBuildingEffectAndOfficeFigure)
{
    // Instead of checking figures, this test runs the rules on a server and asks after each group
    // whether the client's world agrees. It catches a change that is made on the server but never
    // sent.
    TestSupport::RuleWorld world([](TestSupport::TestWorld& plan) {
        plan.building({.town = 1, .type = kChurch})
            .building({.town = 0, .type = kSchool})
            .building({.town = 0, .type = kCoinage})
            .building({.town = 0, .office = 2, .type = kMetalWorks});
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& town = TestSupport::RuleWorld::town(w, 1);
        for (const auto& building : town.buildings) {
            Server::DbAccess::applyBuildingEffect(server, *building);
        }
        for (const auto& building : TestSupport::RuleWorld::town(w, 0).buildings) {
            Server::DbAccess::applyBuildingEffect(server, *building);
        }
    });
    EXPECT_TRUE(world.clientAgrees()) << "effects";
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& town = TestSupport::RuleWorld::town(w, 0);
        town.setRankValue(3);
        for (const auto& building : town.buildings) {
            if (building->type == kChurch) {
                EXPECT_TRUE(Server::DbAccess::upgradeTownBuilding(server, *building));
            }
        }
    });
    world.clientAgrees();
    EXPECT_TRUE(world.clientAgrees()) << "upgrade";
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& merchant = TestSupport::RuleWorld::trader(w, TestSupport::RuleWorld::Role::Merchant);
        for (const auto& office : merchant.offices) {
            office->settings.slotGood[0] = kMetalWorks;
            office->settings.efficiency[0] = 40;
            office->settings.workerMax[0] = 200;
            // The settings above are written straight into the fields, so their change bits have
            // to be set by hand for the client to learn of them.
            office->settings.changeMask |= Database::OfficeSettings::kSlotChanged | Database::OfficeSettings::kWorkerMaxChanged;
            Server::DbAccess::updateOfficeInputNeeds(server.context(), *office);
            Server::DbAccess::updateOfficeBuildingValue(server.context(), *office);
            Server::DbAccess::reviewSurplusBusinesses(server, *office);
        }
        Server::DbAccess::raiseDynamicTraderRank(server, merchant);
    });
    // The answer of this first call is dropped; only the second one is checked.
    world.clientAgrees();
    EXPECT_TRUE(world.clientAgrees()) << "office figures and review";
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& town = TestSupport::RuleWorld::town(w, 2);
        Server::queueAction(server, Server::DbAccess::fillCreateBuilding(server, town, nullptr, {60.0f, 60.0f, 0.0f},
                                                                         kFountainBig, true));
    });
    world.clientAgrees();
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& town = TestSupport::RuleWorld::town(w, 2);
        // A failing ASSERT leaves just this lambda, not the whole test, so the comparison after it
        // still runs.
        ASSERT_FALSE(town.constructions.empty());
        Server::DbAccess::takeSiteGoods(server.context(), *town.constructions.back());
    });
    EXPECT_TRUE(world.clientAgrees()) << "site goods";
}

} // namespace
