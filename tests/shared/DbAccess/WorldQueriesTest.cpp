// Lookups through the world's lists: a town's sovereign and his merchant, the players' home
// town, a trader's open missions, the cost of a town's next level and the elder candidacy.
#include "TownRulesFixture.h"

#include "database/Towns/Sovereign.h"
#include "database/Traders/Mission.h"
#include "shared/DbAccess/WorldQueries.h"

namespace {

namespace DbAccess = Shared::DbAccess;
using Database::Trader;

// Each test appends records to the world's trader, sovereign and mission lists through the
// helpers, then puts questions to the free functions of DbAccess. The order of the appends is part
// of the test, because some lookups settle ties by list position. The payment steps set before
// each test turn a player's wealth into the multiplier that the upgrade costs are computed with.
// Several records are near misses which a lookup has to pass over.
class WorldQueriesTest : public SharedTest::TownRulesFixture {
protected:
    void SetUp() override
    {
        TownRulesFixture::SetUp();
        // Each pair is a wealth and the payment that starts there, so a wealth of 9000 gives 8.
        // The upgrade costs below multiply by that 8.
        tables().gameRules.standardPayments = {{0, 1}, {1000, 4}, {9000, 8}};
    }

    // The world's list and the caller share one record, so a home town set after the call is seen
    // by the lookups.
    Core::RefPtr<Trader> listed(std::uint32_t kind, std::uint64_t wealth = 0)
    {
        Core::RefPtr<Trader> trader = makeTrader(kind, wealth);
        world->traders().push_back(trader);
        return trader;
    }
    // The reference stays valid after the local pointer ends, because the world's list holds the
    // sovereign.
    Database::Sovereign& sovereign(std::uint8_t region)
    {
        auto made = Core::makeRef<Database::Sovereign>();
        made->initialize(0, world.get(), region);
        world->sovereigns().push_back(made);
        return *made;
    }
    // The key is stored as given: a name hash for the category tests, a plain 2 for the candidacy.
    // The tests below treat state 0 as open for a category but not as a running election, which
    // needs state 1.
    Database::Mission& mission(Trader& trader, std::uint32_t key, std::uint32_t state,
                               Database::TownCondition condition = {})
    {
        auto made = Core::makeRef<Database::Mission>();
        Database::MissionObjects objects;
        objects.townCondition = condition;
        made->assign(key, &trader, nullptr, state, objects);
        world->missionBlock().missions.push_back(made);
        return *made;
    }
};

TEST_F(WorldQueriesTest, SovereignsAndTheirMerchants)
{
    Database::Sovereign& first = sovereign(1);
    // A second sovereign of the same region shows that the first in the list wins.
    sovereign(1);
    EXPECT_EQ(DbAccess::findSovereign(*world, 1), &first);
    EXPECT_EQ(DbAccess::findSovereign(*world, 2), nullptr);
    EXPECT_EQ(DbAccess::townSovereign(*town), &first);

    const auto player = listed(Trader::kHumanPlayer);
    player->homeTown = town;
    const auto elsewhere = listed(Trader::kComputerMerchant);
    elsewhere->homeTown = makeTown(5, 2);
    const auto merchant = listed(Trader::kComputerMerchant);
    merchant->homeTown = town;
    // The player listed first has his home town in region 1 but is no merchant, and the first
    // merchant lives in region 2, so both must be passed over.
    EXPECT_EQ(DbAccess::findMerchantOfSovereign(*world, 1), merchant.get());
    EXPECT_EQ(DbAccess::findMerchantOfSovereign(*world, 2), elsewhere.get());
    EXPECT_EQ(DbAccess::findMerchantOfSovereign(*world, 3), nullptr);
}

TEST_F(WorldQueriesTest, TheLastPlayerWithAHomeTownGivesIt)
{
    EXPECT_EQ(DbAccess::humanPlayerHomeTown(*world), nullptr);
    const auto first = listed(Trader::kHumanPlayer);
    first->homeTown = town;
    const auto second = listed(Trader::kHumanPlayer);
    second->homeTown = makeTown(6, 0);
    // A later player without a home town must not wipe out the answer, and a computer merchant's
    // home town does not count, so the second player's town stands.
    listed(Trader::kHumanPlayer);
    listed(Trader::kComputerMerchant)->homeTown = town;
    EXPECT_EQ(DbAccess::humanPlayerHomeTown(*world), second->homeTown.get());
}

TEST_F(WorldQueriesTest, OpenMissionsOfACategoryForTheTown)
{
    Shared::MissionData::readAll(tables().missions, ini("[Mission0]\nName = GM04\nCategory = MCAT_GUILD\n"
                                                        "[Mission1]\nName = TM01\nCategory = MCAT_TAVERN\n"));
    // The index is rebuilt after the missions are read and before a query needs the category of a
    // mission key.
    tables().rebuildMissionIndex();
    const auto player = listed(Trader::kHumanPlayer);
    const auto other = listed(Trader::kHumanPlayer);
    const std::uint32_t guildKey = Shared::DataMgr::missionNameHash("GM04");
    const auto here = Database::TownCondition::make(Database::TownCondition::kTownIndex, town->index);
    // Neither guild mission may count: the player's own is in state 3, and the one in state 0
    // belongs to another player. The tavern mission matches on all points but is of the other
    // category.
    mission(*player, guildKey, 3, here);
    mission(*other, guildKey, 0, here);
    mission(*player, Shared::DataMgr::missionNameHash("TM01"), 0, here);
    EXPECT_FALSE(DbAccess::hasOpenMissionOfKind(tables(), *town, *player, Shared::MissionData::kGuild));
    EXPECT_TRUE(DbAccess::hasOpenMissionOfKind(tables(), *town, *player, Shared::MissionData::kTavern));
    // Right player, category and state, but the condition names town index 9 and not this town.
    mission(*player, guildKey, 0, Database::TownCondition::make(Database::TownCondition::kTownIndex, 9));
    EXPECT_FALSE(DbAccess::hasOpenMissionOfKind(tables(), *town, *player, Shared::MissionData::kGuild));
    mission(*player, guildKey, 0, here);
    EXPECT_TRUE(DbAccess::hasOpenMissionOfKind(tables(), *town, *player, Shared::MissionData::kGuild));
}

TEST_F(WorldQueriesTest, TheUpgradeCostFollowsTheWealthiestPlayer)
{
    const DbAccess::TownUpgradeSteps steps{{1000, 2000, 3000}, {15, 20, 25}};
    town->setRankValue(0);
    // The balance equals the cost exactly, which still counts as affordable.
    town->mayorBalance->setTotal(15000);
    // Without players: 15 x 10000 / 10.
    EXPECT_EQ(DbAccess::canUpgradeTown(tables(), *town, steps).cost, 15000);
    EXPECT_TRUE(DbAccess::canUpgradeTown(tables(), *town, steps).affordable);

    listed(Trader::kHumanPlayer, 1000);
    listed(Trader::kHumanPlayer, 9000);
    listed(Trader::kHumanPlayer, 9000)->playerData->setValueA(9000);
    listed(Trader::kComputerMerchant);
    town->setRankValue(2);
    // Rank 2 picks the third factor, 25, and the wealth of 9000 pays 8, so the cost is 25 x 8 / 10
    // = 20. The balance of 19 set next is one short.
    EXPECT_EQ(DbAccess::canUpgradeTown(tables(), *town, steps).cost, 25 * 8 / 10);
    town->mayorBalance->setTotal(19);
    EXPECT_FALSE(DbAccess::canUpgradeTown(tables(), *town, steps).affordable);
    // Rank 3 lies past the three steps, so there is no next level: the cost is 0, yet the answer
    // is not affordable although 19 would cover it.
    town->setRankValue(3);
    EXPECT_EQ(DbAccess::canUpgradeTown(tables(), *town, steps).cost, 0);
    EXPECT_FALSE(DbAccess::canUpgradeTown(tables(), *town, steps).affordable);

    // The rule tables' steps.
    tables().upgradeTables.townUpgradeCitizens = {100, 200, 300};
    tables().upgradeTables.townUpgradeFactor10 = {10, 40, 50};
    town->setRankValue(1);
    town->mayorBalance->setTotal(32);
    // Rank 1 takes the second factor of the tables, 40, so 40 x 8 / 10 = 32, just what the balance
    // holds.
    EXPECT_EQ(DbAccess::canUpgradeTown(tables(), *town).cost, 32);
    EXPECT_TRUE(DbAccess::canUpgradeTown(tables(), *town).affordable);
    setCitizens(*town, 150);
    // The second step asks for 200 citizens and the town has 150, which leaves 50.
    EXPECT_EQ(DbAccess::citizensForNextLevel(tables(), *town), 50u);
}

TEST_F(WorldQueriesTest, ElderCandidacy)
{
    const auto player = listed(Trader::kHumanPlayer, 9000);
    const auto poorer = listed(Trader::kHumanPlayer, 1000);
    EXPECT_EQ(DbAccess::eldermanCandidacyState(tables(), *player, false), DbAccess::kElderNotPossible);
    EXPECT_EQ(DbAccess::eldermanCandidacyState(tables(), *listed(Trader::kComputerMerchant), true),
              DbAccess::kElderNotPossible);
    EXPECT_EQ(DbAccess::eldermanCandidacyState(tables(), *player, true), DbAccess::kElderMayStand);
    EXPECT_EQ(DbAccess::eldermanCandidacyState(tables(), *poorer, true), DbAccess::kElderRankTooLow);
    // In state 0 the mission does not yet count as a running election, so the answer stays the
    // same.
    mission(*poorer, 2, 0);
    EXPECT_EQ(DbAccess::eldermanCandidacyState(tables(), *player, true), DbAccess::kElderMayStand);
    mission(*poorer, 2, 1);
    // The running election is added to the candidate's own state, whether he may stand or ranks
    // too low, and it shows for a player who does not hold the mission.
    EXPECT_EQ(DbAccess::eldermanCandidacyState(tables(), *player, true),
              DbAccess::kElderMayStand + DbAccess::kElderElectionRunning);
    EXPECT_EQ(DbAccess::eldermanCandidacyState(tables(), *poorer, true),
              DbAccess::kElderRankTooLow + DbAccess::kElderElectionRunning);
    // A trader without a world gets the same answer as a merchant, even with the last argument
    // true.
    player->world.reset();
    EXPECT_EQ(DbAccess::eldermanCandidacyState(tables(), *player, true), DbAccess::kElderNotPossible);
}

} // namespace
