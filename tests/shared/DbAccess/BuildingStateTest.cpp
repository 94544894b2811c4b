// Building queries: a town's building of a type, whether a trader may take one over and at what
// price, the stage of the defence towers and the readiness of church, school and shipyard.
#include "TownRulesFixture.h"

#include "core/Report.h"
#include "database/Fleet/ShipYard.h"
#include "database/Traders/GuildMember.h"
#include "shared/DbAccess/BuildingState.h"

#include <string>

namespace {

namespace DbAccess = Shared::DbAccess;
using Database::Trader;
using DbAccess::BuildingTakeover;

constexpr std::uint8_t kFarm = 3;     // goods flag 0x1: linked buildings count
constexpr std::uint8_t kRegional = 7; // goods flag 0x2: the regional privilege
// No goods flag is set for this good, so its links do not count and the base privilege is enough
// to take it over.
constexpr std::uint8_t kWorkshop = 5;

// The report sink is a plain function without a context pointer, so what it collects has to be
// kept outside the fixture.
std::vector<std::string> g_reports;

void recordReport(std::uint32_t, int level, const char* text, int length)
{
    // Reports of other levels are dropped, so the tests count just this level. The text is copied
    // by its given length and does not depend on an ending zero.
    if (level == Core::ReportLevelReport) {
        g_reports.emplace_back(text, static_cast<std::size_t>(length));
    }
}

// The owner is a computer merchant with an office in the town, and the player starts without one,
// so tests can add his office at the point where it matters. The sink is changed for the length of
// one test, so SetUp and TearDown must stay a pair.
class BuildingStateTest : public SharedTest::TownRulesFixture {
protected:
    void SetUp() override
    {
        TownRulesFixture::SetUp();
        // The list outlives a single test, so old reports are cleared before the new sink goes in.
        g_reports.clear();
        m_previousSink = Core::replaceReportSink(recordReport);
        tables().tradeSystem.goodsFlags[kFarm] = Shared::TradeSystemData::kGoodFarm;
        tables().tradeSystem.goodsFlags[kRegional] = Shared::TradeSystemData::kGoodRegional;
        tables().buildings.fillRate = 100;
        // A payment of 1 applies from 0 and one of 5 from 1000. The player below is made with 1000
        // and so reaches the second row, which the prices further down rely on.
        tables().gameRules.standardPayments = {{0, 1}, {1000, 5}};
        owner = makeTrader(Trader::kComputerMerchant);
        ownerOffice = &makeOffice(*owner, *town);
        player = makeTrader(Trader::kHumanPlayer, 1000);
    }
    void TearDown() override
    {
        // The earlier sink is put back before the base fixture is taken down, so reports from then
        // on no longer reach the list.
        Core::replaceReportSink(m_previousSink);
        TownRulesFixture::TearDown();
    }

    Core::RefPtr<Trader> owner;
    Database::Office* ownerOffice = nullptr;
    Core::RefPtr<Trader> player;

private:
    Core::ReportSink m_previousSink = nullptr;
};

TEST_F(BuildingStateTest, FindsTheFirstBuildingOfATypeAndOnlyThreeSpecialOnes)
{
    EXPECT_EQ(DbAccess::findTownBuildingOfType(town.get(), 24), nullptr);
    EXPECT_EQ(DbAccess::findTownBuildingOfType(nullptr, 24), nullptr);
    Database::Building& first = makeBuilding(*ownerOffice, 24);
    makeBuilding(*ownerOffice, 24);
    makeBuilding(*ownerOffice, 30);
    // With two buildings of type 24, the one added first is returned.
    EXPECT_EQ(DbAccess::findTownBuildingOfType(town.get(), 24), &first);
    EXPECT_TRUE(DbAccess::townHasSpecialBuilding(town.get(), 24));
    EXPECT_FALSE(DbAccess::townHasSpecialBuilding(town.get(), 25));
    // Type 30 stands in the town and is still refused, so the answer depends on the type as well
    // as on what is built.
    EXPECT_FALSE(DbAccess::townHasSpecialBuilding(town.get(), 30));
}

TEST_F(BuildingStateTest, TakeoverCheck)
{
    Database::Building& workshop = makeBuilding(*ownerOffice, kWorkshop);
    Database::Building& regional = makeBuilding(*ownerOffice, kRegional);
    Database::Building& house = makeBuilding(*ownerOffice, 49);
    Database::Building& hall = makeBuilding(*ownerOffice, 30);
    const auto rival = makeTrader(Trader::kComputerMerchant);

    // A trader cannot take over his own building, and type 30 is not open to takeover by anyone.
    // Both are settled before the taker's office is looked at.
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &workshop, owner.get()), BuildingTakeover::NotCandidate);
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &hall, player.get()), BuildingTakeover::NotCandidate);
    // No office in the town comes before any guild test.
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &workshop, player.get()), BuildingTakeover::NotAllowed);
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &house, rival.get()), BuildingTakeover::NotAllowed);

    makeOffice(*player, *town);
    makeOffice(*rival, *town);
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &house, player.get()), BuildingTakeover::Allowed);
    // A computer merchant gets a house only if the town has citizens for it. The player is not
    // held to this, and 10 citizens are enough to change the answer for the rival.
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &house, rival.get()), BuildingTakeover::NoBuyer);
    setCitizens(*town, 10);
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &house, rival.get()), BuildingTakeover::Allowed);

    // The guild rules bind the player alone: the rival needs no more than his office. The player
    // is refused without a guild, and again as a member without the privilege.
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &workshop, rival.get()), BuildingTakeover::Allowed);
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &workshop, player.get()), BuildingTakeover::NotAllowed);
    Database::Guild& guild = makeGuild(*town);
    guild.getOrAddMember(player.get());
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &workshop, player.get()), BuildingTakeover::NotAllowed);
    guild.setMemberPrivilege(player.get(), Database::Guild::kPrivilegeBaseProduction);
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &workshop, player.get()), BuildingTakeover::Allowed);
    // The base privilege does not cover a regional good, which needs its own.
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &regional, player.get()), BuildingTakeover::NotAllowed);
    guild.setMemberPrivilege(player.get(), Database::Guild::kPrivilegeRegionalProduction);
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &regional, player.get()), BuildingTakeover::Allowed);

    // The office stays but loses its owner, so there is nobody to take the building from.
    workshop.office->owner.reset();
    EXPECT_EQ(DbAccess::buildingTakeoverCheck(tables(), &workshop, rival.get()), BuildingTakeover::NotCandidate);
}

TEST_F(BuildingStateTest, ComputerTakersPayHalfAPlayersBuildingPerLinkedBuilding)
{
    Database::Office& playerOffice = makeOffice(*player, *town);
    Database::Building& farm = makeBuilding(playerOffice, kFarm);
    Database::Building& workshop = makeBuilding(*ownerOffice, kWorkshop);
    // An odd price shows the order of the steps: 1001 is halved to 500 first and then taken three
    // times, giving 1500. Multiplying first would give 1501.
    costs.newBuilding = 1001;
    costs.links = 3;
    EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), owner.get(), &farm, costs), 500 * 3);
    // The links are set to 3, but this good lacks the farm flag, so the factor is 1.
    EXPECT_EQ(DbAccess::buildingLinkFactor(tables(), &workshop, costs), 1);
    const auto rival = makeTrader(Trader::kComputerMerchant);
    // Between two computer merchants the price is a token 1, whatever a new building costs.
    EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), rival.get(), &workshop, costs), 1);
    // A price of -1 means that no takeover is possible: first the taker's own building, then a
    // type not open to takeover, then a taker without a world.
    EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), owner.get(), &workshop, costs), -1);
    EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), player.get(), &makeBuilding(*ownerOffice, 30), costs), -1);
    rival->world.reset();
    EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), rival.get(), &workshop, costs), -1);
}

TEST_F(BuildingStateTest, APlayerPaysForABusinessByHisSharesRankPriceAndStanding)
{
    tables().goodsPrices.standardPrices[kWorkshop] = 20;
    town->market()->setGoods(kWorkshop, 0, -1.0f);
    const auto other = makeTown(9, 0);
    Database::Office& playerHere = makeOffice(*player, *town);
    Database::Office& playerThere = makeOffice(*player, *other);
    Database::Building& workshop = makeBuilding(*ownerOffice, kWorkshop);
    // No buildings are counted yet, so there are no shares to work with. The answer is -1 without
    // a report, as the check of the empty list further down confirms.
    EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), player.get(), &workshop, costs), -1);

    // The player has 1 + 4 of the 8 buildings, which gives d = 5/8. In this town alone he has 1 of
    // 1 + 3, which gives e = 1/4.
    costs.buildingsOf[ownerOffice] = 3;
    costs.buildingsOf[&playerHere] = 1;
    costs.buildingsOf[&playerThere] = 4;
    // d = 5/8, e = 1/4, rank 5, unit price 20 at the world's flat curve, k = 1, standing 0, w = 8.
    world->setDefaultPriceCurve({1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    tables().tradeSystem.goodsFlags[kWorkshop] = 0;
    // The product is 405067.5 and the cast cuts it to 405067. The test rounds in the same way as
    // the price, so both must stay in float until the end.
    const float expected = 8.0f * (0.625f + 0.5f) * (0.25f + 0.5f) * 30005.0f * 1.0f * 1.0f * 2.0f;
    EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), player.get(), &workshop, costs),
              static_cast<std::int32_t>(expected));

    town->setResidentTrader(player.get(), 0);
    // The resident trader pays half. The half is taken before the cast: 202533.75 becomes 202533.
    EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), player.get(), &workshop, costs),
              static_cast<std::int32_t>(expected / 2));

    EXPECT_TRUE(g_reports.empty());
    // A standard price of 0 is an error in the tables, so besides the -1 it leaves one report.
    tables().goodsPrices.standardPrices[kWorkshop] = 0;
    EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), player.get(), &workshop, costs), -1);
    EXPECT_EQ(g_reports.size(), 1u);
}

TEST_F(BuildingStateTest, APlayerPaysForAHouseByItsLevelAndHisShareOfTheTownsHousing)
{
    Database::Office& playerOffice = makeOffice(*player, *town);
    Database::Building& house = makeBuilding(*ownerOffice, 49, 8);
    // No houses are counted yet, so the share has no base and the price is -1.
    EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), player.get(), &house, costs), -1);
    // The town's housing is 2 + 1 at the owner's office and 1 at the player's, so the player's
    // share is 1/4, the 0.25 in the formula below.
    ownerOffice->settings.houses = 2;
    ownerOffice->settings.shortB = 1;
    playerOffice.settings.houses = 1;
    player->setReputationFactor(town.get(), 0.5f);
    const struct {
        std::uint8_t level;
        float factor;
    } cases[] = {{0, 0.5f}, {3, 0.5f}, {4, 1.0f}, {6, 1.0f}, {7, 1.5f}, {8, 1.5f}, {9, 1.5f}};
    for (const auto& c : cases) {
        house.setState(c.level);
        const float expected = 8.0f * (c.factor + 0.25f) * 10005.0f * 1.5f;
        EXPECT_EQ(DbAccess::buildingTakeoverPrice(tables(), player.get(), &house, costs),
                  static_cast<std::int32_t>(expected))
            << int(c.level);
    }
}

TEST_F(BuildingStateTest, TowerStages)
{
    const struct {
        std::uint8_t type;
        std::uint8_t level;
        std::uint32_t stage;
    } cases[] = {{42, 0, 0}, {43, 2, 2}, {42, 3, 6}, {44, 0, 3}, {44, 2, 5}, {45, 1, 4}, {44, 3, 6}, {41, 0, 6}, {24, 1, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(DbAccess::buildingStage(&makeBuilding(*ownerOffice, c.type, c.level)), c.stage)
            << int(c.type) << " " << int(c.level);
    }
    EXPECT_EQ(DbAccess::buildingStage(nullptr), 6u);
}

TEST_F(BuildingStateTest, ChurchSchoolAndShipyardReadiness)
{
    Database::Building& church = makeBuilding(*ownerOffice, 24);
    EXPECT_TRUE(DbAccess::buildingStateType24(&church));
    church.setState(1);
    EXPECT_FALSE(DbAccess::buildingStateType24(&church));
    // At state 1 the church is ready only once the town's value is 3. At state 2 that value no
    // longer helps.
    town->setStateValue(3);
    EXPECT_TRUE(DbAccess::buildingStateType24(&church));
    church.setState(2);
    EXPECT_FALSE(DbAccess::buildingStateType24(&church));
    church.setState(0);
    underConstruction(church, 1);
    EXPECT_FALSE(DbAccess::buildingStateType24(&church));
    // The construction record is still there, but a counter of 0 means that the work is over, so
    // the church is ready again.
    church.construction->setCounter(0);
    EXPECT_TRUE(DbAccess::buildingStateType24(&church));
    town->status.flagWord = Database::Town::kStatusBattle;
    EXPECT_FALSE(DbAccess::buildingStateType24(&church));
    // The battle flag is cleared so that it cannot decide the school and shipyard checks that
    // follow.
    town->status.flagWord = 0;

    Database::Building& school = makeBuilding(*ownerOffice, 39);
    EXPECT_FALSE(DbAccess::buildingStateType39(&school));
    town->status.buildingStage = 1;
    EXPECT_TRUE(DbAccess::buildingStateType39(&school));
    // The town now meets the school's condition, so the church is refused for its type alone.
    EXPECT_FALSE(DbAccess::buildingStateType39(&church));

    Database::Building& yard = makeBuilding(*ownerOffice, 25);
    // The building is not enough: the town needs a ShipYard record attached as well.
    EXPECT_FALSE(DbAccess::buildingStateType25(&yard));
    auto shipYard = Core::makeRef<Database::ShipYard>();
    shipYard->initialize(town.get());
    town->attachShipYard(shipYard.get());
    EXPECT_TRUE(DbAccess::buildingStateType25(&yard));
    shipYard->setByteB(1);
    EXPECT_FALSE(DbAccess::buildingStateType25(&yard));
    // The byte is set back to 0 first, so the refusal that follows comes from the town's value 2
    // alone.
    shipYard->setByteB(0);
    town->setStateValue(2);
    EXPECT_FALSE(DbAccess::buildingStateType25(&yard));
    EXPECT_FALSE(DbAccess::buildingStateType25(nullptr));
}

} // namespace
