// Cart and building costs and the building permissions over a world of real records (timber 10,
// pitch 20 a unit at the empty markets).
#include "ShipWorld.h"

#include "database/TownMap/Building.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/ReputationEntry.h"
#include "database/World/World.h"
#include "shared/DbAccess/BuildingCosts.h"

namespace {

namespace DbAccess = Shared::DbAccess;

// The helpers link each record from both sides, as the rules reach it through the trader, the town
// or the office. The prices come from the tables set here and the markets of the base fixture, so
// the expected sums can be worked out by hand.
class BuildingCostsTest : public SharedTest::ShipWorld {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as it provides the tables that are filled below.
        ShipWorld::SetUp();
        auto& trade = tables->tradeSystem;
        trade.cart.capacity = 100;
        trade.cart.constructionCostsWorker = 500;
        trade.cart.constructionGoods[0] = kTimber;
        trade.cart.constructionAmounts[0] = 8;
        // The cost records begin at building type 19, so type 30 has index 11. The money values
        // are picked by the difficulty level.
        trade.buildingCosts[30 - 19].money = {1000, 2000, 3000, 0};
        // Timber stands twice, so its amounts 5 and 2 add up to 7. Pitch has amount 0 and 20 names
        // no good, so neither adds to the cost.
        trade.buildingCosts[30 - 19].goods = {kTimber, kPitch, 20, kTimber};
        trade.buildingCosts[30 - 19].amounts = {5, 0, 9, 2};
        trade.upgradeCosts[1].money = {700, 0, 0, 0};
        trade.upgradeCosts[1].goods[0] = kPitch;
        trade.upgradeCosts[1].amounts[0] = 1;
        trade.workersPerBuilding[kTimber] = 4;
        // Zero workers per building tests that the building count does not divide by it.
        trade.workersPerBuilding[kPitch] = 0;
    }

    Core::RefPtr<Database::Office> office(Database::Trader& owner, Database::Town& town)
    {
        auto made = Core::makeRef<Database::Office>();
        made->initialize(&owner, &town, nullptr, nullptr);
        // The trader's list holds a reference, so the office lives on when a test drops the
        // returned pointer.
        owner.offices.push_back(made);
        town.addOffice(made.get());
        return made;
    }

    Core::RefPtr<Database::Building> building(Database::Town& town, Database::Office* owner, std::uint8_t type)
    {
        auto made = Core::makeRef<Database::Building>();
        made->initialize(&town, nullptr, nullptr, {0, 0, 0}, type, 0);
        town.addBuilding(made.get());
        // A null owner leaves the building without an office, as the town's public buildings are.
        made->moveToOffice(owner);
        return made;
    }

    Database::Guild& guild(Database::Town& town)
    {
        auto made = Core::makeRef<Database::Guild>();
        made->setTown(&town);
        town.attachGuild(made.get());
        // The local pointer ends here, so the reference returned is to the guild that the town
        // holds.
        return *town.guild;
    }
};

TEST_F(BuildingCostsTest, CartCostsTimeAndRefund)
{
    // The cart takes 8 timber at 10 each, 80 in goods, and with the 500 for the worker it costs
    // 580.
    EXPECT_EQ(DbAccess::cartGoodsCost(*tables, *lubeck), 80);
    EXPECT_EQ(DbAccess::cartBuildCost(*tables, *lubeck), 580);
    EXPECT_EQ(DbAccess::cartBuildDuration(*tables), 12) << "0.5 x 2.5 x 10 = 12.5";
    lubeck->cartOrders.countdown = 3;
    // The refund is the worker's share for the time left: 500 x 3 / 12 = 125. The 80 for goods is
    // not given back.
    EXPECT_EQ(DbAccess::cartRefund(*tables, *lubeck), 500 * 3 / 12);
    auto marketless = Core::makeRef<Database::Town>();
    // Without a market the goods of a cart count as 0, while the cost of a building in such a town
    // is -1.
    EXPECT_EQ(DbAccess::cartGoodsCost(*tables, *marketless), 0);
}

TEST_F(BuildingCostsTest, BuildingCostAtTheDifficultyWithTheMaterialsThatCount)
{
    // A material with amount 0 and one that is no good are ignored.
    EXPECT_EQ(DbAccess::buildingCost(*tables, 30, *lubeck), 1000 + 7 * 10);
    // The level is bits 1 and 2 of the world's settings; bit 0 is another setting.
    world->setSettingsFlags(0x5);
    // 0x5 is binary 101, so bits 1 and 2 give level 2 and the third money value, 3000. If bit 0
    // were taken in, the level would be wrong.
    EXPECT_EQ(DbAccess::buildingCost(*tables, 30, *lubeck), 3000 + 7 * 10);
    // Type 50 has no cost record. The answer is -1 and not 0, so that it cannot be taken for a
    // free building.
    EXPECT_EQ(DbAccess::buildingCost(*tables, 50, *lubeck), -1);
    auto marketless = Core::makeRef<Database::Town>();
    EXPECT_EQ(DbAccess::buildingCost(*tables, 30, *marketless), -1);

    world->setSettingsFlags(0);
    // The upgrade is 700 in money at level 0 and one pitch at 20.
    EXPECT_EQ(DbAccess::upgradeBuildingCost(*tables, 24, *lubeck), 700 + 20) << "a church without the minster bit";
    world->setSettingsFlags(0x2);
    EXPECT_EQ(DbAccess::upgradeBuildingCost(*tables, 24, *lubeck), 20) << "level 1 costs no money";
    lubeck->setBuildingStage(1);
    EXPECT_EQ(DbAccess::upgradeBuildingCost(*tables, 24, *lubeck), 0) << "the minster's record is empty";
    // A type that has no upgrade costs 0, unlike the -1 for a type that cannot be built.
    EXPECT_EQ(DbAccess::upgradeBuildingCost(*tables, 30, *lubeck), 0);
}

TEST_F(BuildingCostsTest, PrivilegeStatesFollowMembershipOfficeAndBits)
{
    // The tests run in a fixed order: membership, then the office, then the privilege bits. Each
    // step below removes the first obstacle and uncovers the next.
    EXPECT_EQ(DbAccess::productionPrivilegeState(*player, *lubeck), DbAccess::kStateNoMember);
    Database::Guild& lubeckGuild = guild(*lubeck);
    lubeckGuild.getOrAddMember(player.get());
    EXPECT_EQ(DbAccess::productionPrivilegeState(*player, *lubeck), DbAccess::kStateNoOffice);
    EXPECT_EQ(DbAccess::guildOfficeState(*player, *lubeck), DbAccess::kStateNoOffice);
    office(*player, *lubeck);
    // The guild office asks for membership and an office but no privilege, so it is allowed while
    // production still is not.
    EXPECT_EQ(DbAccess::guildOfficeState(*player, *lubeck), DbAccess::kStateAllowed);
    // The state is a sum of bits for what is missing: 8 for base production and 16 for regional
    // production, so 24 means both. Granting the first leaves 16, and granting the second gives 1.
    EXPECT_EQ(DbAccess::productionPrivilegeState(*player, *lubeck), 24u);
    EXPECT_FALSE(DbAccess::canTraderBuild(3, *lubeck, *player));
    lubeckGuild.setMemberPrivilege(player.get(), Database::Guild::kPrivilegeBaseProduction);
    EXPECT_EQ(DbAccess::productionPrivilegeState(*player, *lubeck), 16u);
    // Type 3 needs the base privilege and type 11 the regional one, so with the first alone 3 can
    // be built and 11 cannot.
    EXPECT_TRUE(DbAccess::canTraderBuild(3, *lubeck, *player));
    EXPECT_FALSE(DbAccess::canTraderBuild(11, *lubeck, *player));
    lubeckGuild.setMemberPrivilege(player.get(), Database::Guild::kPrivilegeRegionalProduction);
    EXPECT_EQ(DbAccess::productionPrivilegeState(*player, *lubeck), 1u);
    EXPECT_TRUE(DbAccess::canTraderBuild(11, *lubeck, *player));
    EXPECT_TRUE(DbAccess::canTraderBuild(49, *lubeck, *player));
    EXPECT_FALSE(DbAccess::canTraderBuild(47, *lubeck, *player)) << "an office stands already";
}

TEST_F(BuildingCostsTest, PublicBuildingsBelongToTheResidentTrader)
{
    EXPECT_EQ(DbAccess::publicBuildingState(*player, *lubeck), DbAccess::kStateNotResident);
    // Being the resident trader is not enough: the merchant still needs standing in the town,
    // which the next two lines give him.
    EXPECT_EQ(DbAccess::publicBuildingState(*merchant, *lubeck), DbAccess::kStateNotEsteemed);
    merchant->setReputationFactor(lubeck.get(), 0.995f);
    lubeck->setWealth(6);
    EXPECT_EQ(DbAccess::publicBuildingState(*merchant, *lubeck), DbAccess::kStateAllowed);
    EXPECT_TRUE(DbAccess::canTraderBuild(30, *lubeck, *merchant));
    EXPECT_TRUE(DbAccess::canTraderBuild(24, *lubeck, *merchant));
    EXPECT_FALSE(DbAccess::canTraderBuild(25, *lubeck, *merchant)) << "a shipyard exists";
    EXPECT_TRUE(DbAccess::canTraderBuild(26, *lubeck, *merchant));
    // Type 33 is open to a trader who is not resident, until one stands in the town.
    EXPECT_TRUE(DbAccess::canTraderBuild(33, *lubeck, *player));
    building(*lubeck, nullptr, 30);
    building(*lubeck, nullptr, 33);
    EXPECT_EQ(DbAccess::publicBuildingState(*merchant, *lubeck), DbAccess::kStateMonumentStands);
    EXPECT_FALSE(DbAccess::canTraderBuild(30, *lubeck, *merchant));
    EXPECT_FALSE(DbAccess::canTraderBuild(33, *lubeck, *player));
    // The standing monument does not block all public types: the resident may still build type 38.
    EXPECT_TRUE(DbAccess::canTraderBuild(38, *lubeck, *merchant));
    EXPECT_FALSE(DbAccess::canTraderBuild(38, *lubeck, *player));
    EXPECT_FALSE(DbAccess::canTraderBuild(50, *lubeck, *merchant));

    auto chapel = building(*lubeck, nullptr, 34);
    // A public building without an office belongs to the resident trader.
    EXPECT_TRUE(DbAccess::buildingBelongsTo(*chapel, *merchant));
    EXPECT_FALSE(DbAccess::buildingBelongsTo(*chapel, *player));
    auto ownOffice = office(*player, *lubeck);
    auto fountain = building(*lubeck, ownOffice.get(), 35);
    EXPECT_TRUE(DbAccess::buildingBelongsTo(*fountain, *player));
    // Type 35 belongs to its office's owner and to the resident trader as well. The farm below
    // belongs to its owner alone.
    EXPECT_TRUE(DbAccess::buildingBelongsTo(*fountain, *merchant));
    auto farm = building(*lubeck, ownOffice.get(), 2);
    EXPECT_TRUE(DbAccess::buildingBelongsTo(*farm, *player));
    EXPECT_FALSE(DbAccess::buildingBelongsTo(*farm, *merchant));
}

TEST_F(BuildingCostsTest, OfficeCountsAndLinks)
{
    auto own = office(*player, *lubeck);
    // The last two slots hold no good, but the last one still has a worker. That worker counts in
    // the total, 3 + 4 + 5 + 0 + 1 = 13, while the slot adds no buildings.
    own->settings.slotGood = {kTimber, kTimber, kPitch, 20, 20};
    own->settings.worker = {3, 4, 5, 0, 1};
    own->settings.workerMax = {8, 7, 10, 0, 0};
    EXPECT_EQ(DbAccess::officeWorkerTotal(*own), 13u);
    // The count comes from the worker limits, not from the workers present: 8 / 4 = 2 and 7 / 4 =
    // 1, rounded down.
    EXPECT_EQ(DbAccess::officeBuildingCount(*tables, *own, kTimber), 2u + 1u);
    EXPECT_EQ(DbAccess::officeBuildingCount(*tables, *own, kPitch), 0u) << "no workers per building";
    EXPECT_EQ(DbAccess::officeBuildingCount(*tables, *own, DbAccess::kAllGoods), 3u);

    auto a = building(*lubeck, own.get(), 2);
    auto b = building(*lubeck, own.get(), 49);
    auto c = building(*lubeck, own.get(), 49);
    building(*lubeck, own.get(), 47);
    // The split gives one production building and two houses. The office building of type 47 is in
    // neither number, so the total is 3 and not 4.
    EXPECT_EQ(DbAccess::splitOfficeBuildings(*own), (DbAccess::OfficeBuildingSplit{1, 2}));
    EXPECT_EQ(DbAccess::countOfficeBuildings(*own), 3u);

    // A building without links counts itself.
    EXPECT_EQ(DbAccess::countDistinctLinks(*a), 1u);
    a->setLink(b.get(), 0);
    b->setLink(a.get(), 1);
    b->setLink(c.get(), 2);
    // The walk goes from a to b to c, and the link from b back to a is not counted again.
    EXPECT_EQ(DbAccess::countDistinctLinks(*a), 3u);
    std::vector<Core::RefPtr<Database::Building>> row{c};
    for (int i = 0; i < 10; ++i) {
        row.push_back(building(*lubeck, nullptr, 49));
        row[row.size() - 2]->setLink(row.back().get(), 0);
    }
    // Ten more buildings hang on c, so 13 can be reached, but the count stops at 8.
    EXPECT_EQ(DbAccess::countDistinctLinks(*a), 8u) << "at most eight";

    EXPECT_TRUE(DbAccess::isPredefinedSiteType(19));
    EXPECT_TRUE(DbAccess::isPredefinedSiteType(47));
    EXPECT_FALSE(DbAccess::isPredefinedSiteType(34));
}

TEST_F(BuildingCostsTest, TypesATownAllows)
{
    Database::RowTable production;
    // Each row lists the goods one town may produce. Type 3 is in the second row, so it is allowed
    // in visby and not in lubeck.
    production.rows = {{{2, 5, 7, 11, 13}}, {{1, 3, 4, 6, 8}}};
    world->initializeSettings(production, {}, 0, 0, 0, false);
    struct Case {
        std::uint32_t type;
        const Database::Town* town;
        bool allowed;
    };
    const Case cases[] = {
        {kTimber, lubeck.get(), true},  {3, lubeck.get(), false}, {kTimber, visby.get(), false},
        {3, visby.get(), true},         {26, lubeck.get(), true}, {33, lubeck.get(), true},
        {41, lubeck.get(), true},       {46, lubeck.get(), false}, {47, lubeck.get(), true},
        {49, lubeck.get(), true},       {50, lubeck.get(), false}, {20, lubeck.get(), false},
        {25, lubeck.get(), false},      {25, visby.get(), true},  {24, lubeck.get(), true},
        {39, lubeck.get(), true},       {40, lubeck.get(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DbAccess::buildingTypeAllowed(c.type, *c.town), c.allowed)
            << "type " << c.type << (c.town == lubeck.get() ? " in lubeck" : " in visby");
    }

    // Each of these three settings blocks one type that was allowed in the table above. The flag
    // is added with |= so that the town's other status bits stay.
    lubeck->setBuildingStage(1);
    lubeck->setUniversityState(1);
    lubeck->status.flagWord |= 0x10;
    EXPECT_FALSE(DbAccess::buildingTypeAllowed(24, *lubeck)) << "a church stands";
    EXPECT_FALSE(DbAccess::buildingTypeAllowed(39, *lubeck)) << "a school stands";
    EXPECT_FALSE(DbAccess::buildingTypeAllowed(40, *lubeck)) << "no coinage may be built";
    auto worldless = Core::makeRef<Database::Town>();
    // The goods of a town are looked up through its world, so a town without one allows no
    // production.
    EXPECT_FALSE(DbAccess::buildingTypeAllowed(kTimber, *worldless));
}

// Left link slot 0, right link slot 1.
TEST_F(BuildingCostsTest, RowLengthFollowsTheLinksThatPointBack)
{
    std::vector<Core::RefPtr<Database::Building>> row;
    for (int i = 0; i < 4; ++i) {
        row.push_back(building(*lubeck, nullptr, 49));
    }
    EXPECT_EQ(DbAccess::buildingRowLength(*row[0]), 1u);
    for (std::size_t i = 0; i + 1 < 3; ++i) {
        // A pair of neighbours needs both links, right from the first and left from the second.
        // The loop joins buildings 0, 1 and 2 this way.
        row[i]->setLink(row[i + 1].get(), 1);
        row[i + 1]->setLink(row[i].get(), 0);
    }
    row[2]->setLink(row[3].get(), 1); // the last one does not link back
    // From building 1 the walk finds 0 on the left and 2 and 3 on the right, so with itself it is
    // 4.
    EXPECT_EQ(DbAccess::buildingRowLength(*row[1]), 4u);
    EXPECT_EQ(DbAccess::buildingRowLength(*row[0]), 4u) << "the walk counts the one that does not link back";
    // Building 3 has no links of its own, so the link that building 2 has to it is not seen from
    // here.
    EXPECT_EQ(DbAccess::buildingRowLength(*row[3]), 1u);

    row[3]->setLink(row[0].get(), 1);
    row[0]->setLink(row[3].get(), 0);
    row[3]->setLink(row[2].get(), 0);
    // The right walk finds 1, 2 and 3 and the left walk finds 3, 2 and 1, and both stop on
    // reaching building 0 again. With itself that is 3 + 3 + 1 = 7 for four buildings.
    EXPECT_EQ(DbAccess::buildingRowLength(*row[0]), 7u) << "a closed ring ends at the building, seen both ways";
}

} // namespace
