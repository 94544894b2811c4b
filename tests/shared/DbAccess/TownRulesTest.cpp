// What a town needs for its next level, its goods overview, poor relief, the houses and depots
// of an office, fire coverage, the citizens' answer to a tax rate and the housing shortage.
#include "TownRulesFixture.h"

#include "core/Report.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "shared/DbAccess/TownRules.h"

#include <string>

namespace {

namespace DbAccess = Shared::DbAccess;
using Database::Trader;

// The sink is a free function that knows no fixture, so the texts are gathered here. They outlive
// a test, which is why SetUp clears them.
std::vector<std::string> g_reports;

void recordReport(std::uint32_t, int level, const char* text, int length)
{
    // Messages of other levels are dropped, so a count of the texts is a count of reports. The
    // length is passed on rather than looking for a terminator.
    if (level == Core::ReportLevelReport) {
        g_reports.emplace_back(text, static_cast<std::size_t>(length));
    }
}

class TownRulesTest : public SharedTest::TownRulesFixture {
protected:
    void SetUp() override
    {
        TownRulesFixture::SetUp();
        g_reports.clear();
        m_previousSink = Core::replaceReportSink(recordReport);
        auto& trade = tables().tradeSystem;
        // Ten units make a barrel; the goods figures below are divided by it at the end.
        trade.barrelSize = 10;
        trade.consumption[2] = 3;
        trade.consumption[12] = 2;
        trade.consumption[9] = 1;
        trade.consumption[14] = 5;
        trade.consumption[10] = 4;
        trade.productionPerWorker[6] = 64;
        // Making 64 of good 6 takes 32 of good 2 and 16 of good 9. The last two slots carry an
        // amount of 0 and add no demand.
        trade.rawGoods[6] = {2, 9, 20, 20};
        trade.rawAmounts[6] = {32, 16, 0, 0};
        trade.productionPerWorker[3] = 100;
        auto& buildings = tables().buildings;
        // With no town type a building is never asked for. A value of 1 is asked for from rank 0
        // on and a value of 2 from rank 1 on.
        buildings.townType.fill(Shared::BuildingData::kNoTownType);
        buildings.townType[23] = 1;
        buildings.townType[26] = 2;
        buildings.townType[30] = 1;
        // Rent is looked up by rent class, upkeep by the building's level: level 7 costs 8.
        buildings.rent = {4, 6, 9};
        buildings.upkeep = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        buildings.fillRate = 50;
    }
    void TearDown() override
    {
        // The earlier sink comes back before the base is taken down, so recordReport is not left
        // installed for later tests.
        Core::replaceReportSink(m_previousSink);
        TownRulesFixture::TearDown();
    }

private:
    Core::ReportSink m_previousSink = nullptr;
};

// The lowest missing type is named first, so 23 hides 30 until it stands.
TEST_F(TownRulesTest, TheNextLevelAsksForBuildingsAndCitizens)
{
    const auto merchant = makeTrader(Trader::kComputerMerchant);
    Database::Office& office = makeOffice(*merchant, *town);
    town->setRankValue(0);
    EXPECT_EQ(DbAccess::missingLevelBuilding(tables(), *town), 23);
    makeBuilding(office, 23);
    EXPECT_EQ(DbAccess::missingLevelBuilding(tables(), *town), 30);
    // A building with work left is still missing; only when its counter reaches 0 is the demand
    // met.
    underConstruction(makeBuilding(office, 30), 4);
    EXPECT_EQ(DbAccess::missingLevelBuilding(tables(), *town), 30);
    town->buildings.back()->construction->setCounter(0);
    EXPECT_EQ(DbAccess::missingLevelBuilding(tables(), *town), DbAccess::kNoBuilding);
    town->setRankValue(1);
    // Rank 1 adds type 26 to the two that already stand.
    EXPECT_EQ(DbAccess::missingLevelBuilding(tables(), *town), 26);

    // The first list holds the citizens by rank. With 2000 citizens rank 1 lacks 2500 - 2000 = 500
    // and rank 2 lacks 4000.
    const DbAccess::TownUpgradeSteps steps{{1000, 2500, 6000}, {10, 20, 30}};
    setCitizens(*town, 2000);
    EXPECT_EQ(DbAccess::citizensForNextLevel(*town, steps), 500u);
    town->setRankValue(2);
    // Type 26 still does not stand, yet rank 2 names no building.
    EXPECT_EQ(DbAccess::missingLevelBuilding(tables(), *town), DbAccess::kNoBuilding);
    EXPECT_EQ(DbAccess::citizensForNextLevel(*town, steps), 4000u);
    // Rank 3 lies past the last step, so nothing more is wanted.
    town->setRankValue(3);
    EXPECT_EQ(DbAccess::citizensForNextLevel(*town, steps), 0u);
    // Step 0 wants 1000 and there are 2000: the unsigned result stays at 0 and does not wrap
    // round.
    town->setRankValue(0);
    EXPECT_EQ(DbAccess::citizensForNextLevel(*town, steps), 0u);
}

// The buildings make up at most 50 of the progress: one of two gives 25, both give 50.
TEST_F(TownRulesTest, ExpansionProgressIsTheShareOfTheNextLevelsBuildingsStanding)
{
    const auto merchant = makeTrader(Trader::kComputerMerchant);
    Database::Office& office = makeOffice(*merchant, *town);
    // Level 0 asks for types 23 and 30; level 1 for 23, 26 and 30.
    town->setRankValue(0);
    EXPECT_EQ(DbAccess::townExpansionProgress(tables(), *town), 0u);
    makeBuilding(office, 23);
    EXPECT_EQ(DbAccess::townExpansionProgress(tables(), *town), 25u);
    underConstruction(makeBuilding(office, 30), 4);
    EXPECT_EQ(DbAccess::townExpansionProgress(tables(), *town), 25u) << "a site is no building yet";
    town->buildings.back()->construction->setCounter(0);
    EXPECT_EQ(DbAccess::townExpansionProgress(tables(), *town), 50u);
    // Two of three stand: 50 x 2 / 3 is 33, rounded down.
    town->setRankValue(1);
    EXPECT_EQ(DbAccess::townExpansionProgress(tables(), *town), 33u);
    for (const std::int32_t level : {2, 3}) {
        town->setRankValue(static_cast<std::uint32_t>(level));
        EXPECT_EQ(DbAccess::townExpansionProgress(tables(), *town), 50u) << level;
    }
    // With an empty demand the share would be divided by zero; the answer is the full 50 instead.
    tables().buildings.townType.fill(Shared::BuildingData::kNoTownType);
    town->setRankValue(0);
    EXPECT_EQ(DbAccess::townExpansionProgress(tables(), *town), 50u) << "nothing asked for";
}

// Type 24 is the church. The price comes from the double, 500, and is reported even when the
// balance does not reach it.
TEST_F(TownRulesTest, TheChurchUpgradesAtItsLevelWhenReadyAndPaid)
{
    const auto merchant = makeTrader(Trader::kComputerMerchant);
    Database::Building& church = makeBuilding(makeOffice(*merchant, *town), 24);
    town->setRankValue(1);
    town->status.buildingStage = 1;
    town->mayorBalance->setTotal(499);
    EXPECT_EQ(DbAccess::canUpgradeChurch(*town, costs).affordable, false);
    EXPECT_EQ(DbAccess::canUpgradeChurch(*town, costs).cost, 500);
    // A balance equal to the price is enough.
    town->mayorBalance->setTotal(500);
    EXPECT_TRUE(DbAccess::canUpgradeChurch(*town, costs).affordable);

    // The balance stays at 500 from here on, so the refusals at ranks 2 and 3 do not come from
    // money.
    town->setRankValue(2);
    EXPECT_FALSE(DbAccess::canUpgradeChurch(*town, costs).affordable);
    town->setRankValue(3);
    EXPECT_FALSE(DbAccess::canUpgradeChurch(*town, costs).affordable);
    // Stage, church state and state value are raised together for rank 3. Afterwards only the
    // state value goes down to 2, which alone is enough to refuse.
    town->status.buildingStage = 2;
    church.setState(1);
    town->setStateValue(3);
    EXPECT_TRUE(DbAccess::canUpgradeChurch(*town, costs).affordable);
    town->setStateValue(2);
    EXPECT_FALSE(DbAccess::canUpgradeChurch(*town, costs).affordable);
}

// A figure holds the good, the barrels now, the barrels with full staffing and a flag. Now follows
// the workers present, full the most the slot can take.
TEST_F(TownRulesTest, DemandGrowsWithDisastersAndTheWorkshopsRawMaterials)
{
    setCitizens(*town, 100);
    town->status.flagWord = 0x4 | 0x2;
    tables().gameRules.ratConsumption = 50;
    const auto merchant = makeTrader(Trader::kComputerMerchant);
    Database::Office& office = makeOffice(*merchant, *town);
    // Half staffed, 8 of 16, so the raw materials wanted now are half of the full figure.
    office.settings.slotGood[0] = 6;
    office.settings.worker[0] = 8;
    office.settings.workerMax[0] = 16;
    // A player's workshop does not count.
    const auto player = makeTrader(Trader::kHumanPlayer);
    Database::Office& own = makeOffice(*player, *town);
    own.settings.slotGood[0] = 6;
    own.settings.worker[0] = 100;

    const DbAccess::TownGoodsList demand = DbAccess::townGoodsDemand(tables(), *town, costs);
    // Good 2: 300 raised by 150 % to 750, /10 = 75; the workshop: (8 x 1024 x 64 / 1024) x 32 / 64 x 10
    // = 2560 (full 5120); then barrels.
    EXPECT_EQ(demand[2], (DbAccess::TownGoodsFigure{2, (75 + 2560) / 10, (75 + 5120) / 10, 1}));
    // Good 9 is not raised: 100 citizens x 1 / 10 = 10. The workshop makes 8 x 64 = 512 and uses
    // 512 x 16 / 64 = 128, times 10.
    EXPECT_EQ(demand[9], (DbAccess::TownGoodsFigure{9, (10 + 1280) / 10, (10 + 2560) / 10, 0}));
    // Plague: 400 + 400 x 200 / 100.
    EXPECT_EQ(demand[10], (DbAccess::TownGoodsFigure{10, 12, 12, 1}));
    // Good 13 has no consumption and is flagged all the same, so the flag does not depend on the
    // amount.
    EXPECT_EQ(demand[13], (DbAccess::TownGoodsFigure{13, 0, 0, 1}));
    // 200 raised by 150 % is 500, then divided by 10 twice.
    EXPECT_EQ(demand[12], (DbAccess::TownGoodsFigure{12, 5, 5, 1}));
    EXPECT_EQ(demand[0].flag, 0);

    // While the town is besieged only the workplaces of working buildings count.
    town->status.flagWord = Database::Town::kStatusBattle;
    // Four workplaces cap the eight workers: 4 x 64 x 32 / 64 x 10 = 1280. The full figure keeps
    // its 16 workers and stays at 5120.
    costs.workplaces = 4;
    const DbAccess::TownGoodsList besieged = DbAccess::townGoodsDemand(tables(), *town, costs);
    EXPECT_EQ(besieged[2].now, (30 + 1280) / 10u);
    EXPECT_EQ(besieged[2].full, (30 + 5120) / 10u);
}

TEST_F(TownRulesTest, SupplyFollowsTheWorkersTheStatusAndTheSiege)
{
    const auto merchant = makeTrader(Trader::kComputerMerchant);
    Database::Office& office = makeOffice(*merchant, *town);
    office.settings.slotGood[1] = 3;
    office.settings.worker[1] = 10;
    office.settings.workerMax[1] = 20;
    office.settings.slotGood[2] = 6;
    office.settings.worker[2] = 2;
    office.settings.workerMax[2] = 2;
    // Under this status the factor, 512 of 1024, halves good 3 but leaves good 6 alone.
    town->status.statusType = 7;
    town->status.factor = 512;

    const DbAccess::TownGoodsList supply = DbAccess::townGoodsSupply(tables(), *town, costs);
    // (10 x 512 x 100 / 1024) x 10 = 5000.
    EXPECT_EQ(supply[3], (DbAccess::TownGoodsFigure{3, 500, 1000, DbAccess::kLowered}));
    EXPECT_EQ(supply[6], (DbAccess::TownGoodsFigure{6, 128, 128, 0}));

    town->status.statusType = 0;
    town->status.flagWord = Database::Town::kStatusBattle;
    // The double returns the smaller number, so the ten workers of good 3 shrink to five, while
    // the two of good 6 all keep their place.
    costs.workplaces = 5;
    const DbAccess::TownGoodsList besieged = DbAccess::townGoodsSupply(tables(), *town, costs);
    // Good 3 works at its whole rate again, 5 x 100 = 500. The full figure of 20 x 100 = 2000
    // ignores the cap.
    EXPECT_EQ(besieged[3], (DbAccess::TownGoodsFigure{3, 500, 2000, DbAccess::kLowered}));
    // Type 6 works at the status value while the status type is 0.
    EXPECT_EQ(besieged[6], (DbAccess::TownGoodsFigure{6, 64, 64, DbAccess::kLowered}));
}

TEST_F(TownRulesTest, PoorReliefGoodsPerStepAndKind)
{
    setCitizens(*town, 1000);
    // Good 20 with amount 0 marks the end: after three steps for kind 0, after four for kind 1, at
    // once for kind 2. The amounts of kind 0 equal the consumption figures set above and those of
    // kind 1 are twice as large, so good 2 gives 3 and 6.
    const struct {
        std::uint32_t step;
        std::uint32_t kind;
        DbAccess::ReliefGoods relief;
    } cases[] = {
        {0, 0, {2, 3}},  {1, 0, {12, 2}}, {2, 0, {9, 1}},  {3, 0, {20, 0}}, {0, 1, {2, 6}},
        {1, 1, {14, 10}}, {2, 1, {17, 0}}, {3, 1, {11, 0}}, {4, 1, {20, 0}}, {0, 2, {20, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DbAccess::poorReliefGoods(tables(), c.step, *town->market(), c.kind), c.relief)
            << c.step << " " << c.kind;
    }
    // Asking past the last step is a normal answer and is not reported.
    EXPECT_TRUE(g_reports.empty());

    // A barrel size of 0 cannot be divided by: the good is still named, its amount is 0 and one
    // report is written.
    tables().tradeSystem.barrelSize = 0;
    EXPECT_EQ(DbAccess::poorReliefGoods(tables(), 0, *town->market(), 0), (DbAccess::ReliefGoods{2, 0}));
    // This has to stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("1Fass"), std::string::npos);
    EXPECT_EQ(DbAccess::townGoodsSupply(tables(), *town, costs)[2].now, 0u);
}

// Without a relief event the state is 0. With several, the latest due time decides: at time 400
// the early event is long past, but the one due at 500 still counts.
TEST_F(TownRulesTest, PoorReliefStateFromTheLastReliefEvent)
{
    EXPECT_EQ(DbAccess::poorReliefState(*town), 0u);
    EXPECT_FALSE(DbAccess::hasEntryOfKind5(*town));
    auto& events = town->dataPart->events;
    events.emplace_back(Core::makeRef<Database::EventTownPetition>().get());
    EXPECT_TRUE(DbAccess::hasEntryOfKind5(*town));
    auto early = Core::makeRef<Database::EventTownPoorRelief>();
    early->setDueTime(10);
    auto late = Core::makeRef<Database::EventTownPoorRelief>();
    late->setDueTime(500);
    events.emplace_back(early.get());
    events.emplace_back(late.get());
    world->setWorldTime(400);
    EXPECT_EQ(DbAccess::poorReliefState(*town), 3u);
    // Both countdowns are set at once, so the other one is read back to leave it as it was.
    town->setCountdowns({town->countdowns()[0], 1});
    EXPECT_EQ(DbAccess::poorReliefState(*town), 1u);
    // Both countdowns are now 1, and the first takes precedence over the second.
    town->setCountdowns({1, town->countdowns()[1]});
    EXPECT_EQ(DbAccess::poorReliefState(*town), 2u);
    // One step past the due time of 500 the countdowns, though still set, no longer matter.
    world->setWorldTime(501);
    EXPECT_EQ(DbAccess::poorReliefState(*town), 3u);
}

TEST_F(TownRulesTest, HousesDepotsAndGuards)
{
    tables().tradeSystem.baseCosts = 25;
    const auto player = makeTrader(Trader::kHumanPlayer);
    Database::Office& office = makeOffice(*player, *town);
    makeBuilding(office, 49, 1).setRenter(3); // rent class 2
    makeBuilding(office, 49, 7).setRenter(2); // rent class 0
    makeBuilding(office, 49, 0).setRenter(5); // rent class 3: beyond the table, no rent
    // Type 12 is no house, so its nine renters bring no rent and its level no upkeep.
    makeBuilding(office, 12, 1).setRenter(9);
    // Rent is 27 + 8 = 35 and upkeep 11. The house without rent still costs its upkeep of 1.
    EXPECT_EQ(DbAccess::houseRentAndUpkeep(tables(), office), (DbAccess::RentAndUpkeep{9 * 3 + 4 * 2, 2 + 8 + 1}));

    // No depots want no guards, which counts as enough.
    EXPECT_EQ(DbAccess::depotGuardLevel(office), (DbAccess::DepotGuards{0, 1}));
    for (int i = 0; i < 8; ++i) {
        makeBuilding(office, 48);
    }
    // The ninth depot has a construction record with no work left. It enters the base cost, 9 x 25
    // = 225, but not the guard count, which stays at 8.
    underConstruction(makeBuilding(office, 48), 0);
    EXPECT_EQ(DbAccess::depotBaseCost(tables(), office), 9 * 25);
    // 8 finished depots want 4 guards: 1 is too few, 2 to 4 enough, 5 more than enough.
    const struct {
        std::uint8_t guards;
        std::uint32_t level;
    } cases[] = {{1, 0}, {2, 1}, {4, 1}, {5, 2}};
    for (const auto& c : cases) {
        office.settings.byteA = c.guards;
        EXPECT_EQ(DbAccess::depotGuardLevel(office), (DbAccess::DepotGuards{8, c.level})) << int(c.guards);
    }
}

// The three rules take different null answers: no town has a coverage of 0, while its tax feedback
// is 1 at rate 0 and 0 at rate 1.
TEST_F(TownRulesTest, FireCoverageTaxFeedbackAndHousing)
{
    EXPECT_EQ(DbAccess::fireCoverage(nullptr), 0u);
    EXPECT_EQ(DbAccess::fireCoverage(town.get()), 100u);
    // The third value is handed back as it stands, so only the first two change.
    town->setFireProtection(1, 2, town->status.byteC);
    setCitizens(*town, 3000);
    // The same protection covers 1500 citizens in full and therefore 3000 by half.
    EXPECT_EQ(DbAccess::fireCoverage(town.get()), 50u);
    setCitizens(*town, 1500);
    EXPECT_EQ(DbAccess::fireCoverage(town.get()), 100u);

    // The feedback levels below belong to this value; the rates sit at the edges where the answer
    // changes, 5 to 6 and 8 to 9.
    town->setActElq(60.0f);
    const struct {
        std::uint32_t rate;
        std::uint32_t level;
    } cases[] = {{0, 0}, {5, 0}, {6, 1}, {8, 2}, {9, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(DbAccess::taxRateFeedback(town.get(), c.rate), c.level) << c.rate;
    }
    EXPECT_EQ(DbAccess::taxRateFeedback(nullptr, 0), 1u);
    EXPECT_EQ(DbAccess::taxRateFeedback(nullptr, 1), 0u);

    // The limit lies at one half, the same share as the fillRate of 50: 1000 against 1999 is
    // short, against 2000 exactly it is not.
    town->market()->setThreeValue(0, 1000);
    town->market()->setThreeValue(1, 1999);
    EXPECT_TRUE(DbAccess::townHousingShort(tables(), *town));
    town->market()->setThreeValue(1, 2000);
    EXPECT_FALSE(DbAccess::townHousingShort(tables(), *town));
}

} // namespace

namespace {

// The rules of the tables: workplaces of the finished buildings of a type, at most the cap.
TEST_F(TownRulesTest, TheTablesCountTheWorkplacesOfFinishedBuildings)
{
    // Two finished buildings of type 6 with 5 workers each give 10. The third still has work left
    // and type 7 is another kind, so neither adds to it.
    tables().tradeSystem.workersPerBuilding[6] = 5;
    const auto merchant = makeTrader(Trader::kComputerMerchant);
    Database::Office& office = makeOffice(*merchant, *town);
    makeBuilding(office, 6);
    makeBuilding(office, 6);
    underConstruction(makeBuilding(office, 6), 3);
    makeBuilding(office, 7);
    // The rules built from the tables are tested here, not the fixture's double.
    const auto rules = DbAccess::buildingCostRules(tables());
    EXPECT_EQ(rules->buildingWorkplaces(office, 6, 100), 10u);
    // The cap cuts the 10 workplaces down to 7.
    EXPECT_EQ(rules->buildingWorkplaces(office, 6, 7), 7u);
    EXPECT_EQ(rules->buildingWorkplaces(office, 30, 100), 0u);
    // The answer for type 50 is -1, which sets it apart from a building that costs 0.
    EXPECT_EQ(rules->buildingCost(50, *town), -1);
}

} // namespace
