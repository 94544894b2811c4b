// The town's daily demand, the stock thresholds of its market and its base quality of life.
#include "TownEconomyFixture.h"

#include "database/Fleet/ShipYard.h"
#include "server/TownDay.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/RecordedReports.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Database::TradeContainer;
using Shared::TradeSystemData;
using TestSupport::RecordedReports;

// Indices into the per-good tables of the trade rules and the market. Good numbers run from 0 to
// 19, and the raw material and cost lists below use 20 for an empty slot.
constexpr std::uint32_t kBricks = 1;
constexpr std::uint32_t kHemp = 3;
constexpr std::uint32_t kOre = 5;
constexpr std::uint32_t kMetal = 8;
constexpr std::uint8_t kWall = 46;
// Twenty set bits, 0 to 19, one for each good.
constexpr std::uint32_t kAllGoodBits = 0xFFFFF;

// The world of TownEconomyFixture: town 0 has the market that market() returns, town 1 has none.
// trade() is public because the case tables' lambdas work on the fixture from outside the class.
class TownDayTest : public ServerTest::TownEconomyFixture {
protected:
    void SetUp() override
    {
        start();
        m_rules->tradeSystem.barrelSize = 1000;
    }

public:
    TradeSystemData& trade() { return m_rules->tradeSystem; }
};

// ---- Stock thresholds ----

TEST_F(TownDayTest, TheThresholdsFollowNeedDemandProductionAndWhatIsAwaited)
{
    // setUp changes only what its case is about, on top of the reset in the loop; expected and
    // dailyDemand are then checked for the one good named.
    struct Case {
        std::string name;
        std::function<void(TownDayTest&)> setUp;
        std::uint32_t good;
        TradeContainer::Thresholds expected;
        std::uint16_t dailyDemand;
    };
    const std::vector<Case> cases = {
        {"the basic need and three days of demand",
         [](TownDayTest& t) {
             // 20 basic need plus three days at 10 gives 50; the next steps lie one day's demand
             // apart, 60 and 70.
             t.trade().consumption[kHemp] = 50; // 2000 citizens use 10 units a day
             t.trade().basicNeedNormal[kHemp] = 20;
         },
         kHemp, {50, 60, 60, 70}, 1},
        {"the town's own producers cover half their output against the demand, all producers widen the band",
         [](TownDayTest& t) {
             t.trade().consumption[kHemp] = 50;
             t.trade().basicNeedNormal[kHemp] = 20;
             t.trade().productionPerWorker[kHemp] = 200;
             // The town's 10 producers make 10 a day and half of that counts, so 5 of the 10
             // demanded remain: 20 + 3 x 5 = 35, and 45 a day's demand higher. All 40 producers
             // widen the band by three days of 40: 45 + 120 = 165, then 175.
             t.market().setCountB(kHemp, 10);
             t.market().setCountA(kHemp, 30);
         },
         kHemp, {35, 45, 165, 175}, 1},
        {"nothing needed still asks for one",
         [](TownDayTest&) {}, kHemp, {1, 1, 1, 1}, 0},
        {"the town producers' raw material counts as demand",
         [](TownDayTest& t) {
             t.trade().productionPerWorker[kMetal] = 100;
             // Ore is wanted at 20 a day: three days make 60, then 80 and 100. The hemp entry
             // behind the first 20 must not be read.
             t.trade().rawGoods[kMetal] = {kOre, 20, kHemp, 20};
             t.trade().rawAmounts[kMetal] = {128, 0, 64, 0}; // the list ends at the first good 20
             t.market().setCountB(kMetal, 10);
         },
         kOre, {60, 80, 80, 100}, 2},
        {"a shipyard town needs its yard's column and what the yard and the sites await beyond the stock",
         [](TownDayTest& t) {
             // The normal column is filled to show it is not used: a town with a shipyard takes
             // the 7 below instead of this 20.
             t.trade().basicNeedNormal[kHemp] = 20;
             t.trade().basicNeedShipyard[kHemp] = 7;
             t.town().shipYard = Core::makeRef<Database::ShipYard>();
             t.town().shipYard->initialize(&t.town());
             t.town().shipYard->setNeededGoods(kHemp, 40);
             Database::BuildingConstruction& site =
                 ServerTest::TownEconomyFixture::underConstruction(t.addBuilding(30), 5);
             // Only the hemp slots count, 15 + 5; the two amounts of 100 belong to other slot
             // values. With the yard's 40 and the stock of 10 this gives 7 + 40 + 20 - 10 = 57,
             // and without daily demand all four thresholds are the same.
             site.slotGood = {kHemp, 25, kHemp, 255};
             site.slotAmount = {15, 100, 5, 100};
             t.town().constructions.push_back(&site);
             t.market().setGoods(kHemp, 10, 1.0f);
         },
         kHemp, {57, 57, 57, 57}, 0},
        {"the wall's missing material is a tenth of it a day",
         [](TownDayTest& t) {
             // constructionCost returns a const record, so the cast is what lets the case write
             // the wall's costs. Just the first slot names a material; the others hold 20.
             const_cast<Shared::CostRecord*>(t.trade().constructionCost(kWall))->goods = {kBricks, 20, 20, 20};
             const_cast<Shared::CostRecord*>(t.trade().constructionCost(kWall))->amounts = {150, 0, 0, 0};
             // The thresholds expect 6 a day for the wall: 3 x 6 = 18, then 24 and 30.
             t.town().shortA = 500;
             t.town().shortB = 100;
         },
         kBricks, {18, 24, 24, 30}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh tables keep one case's rules out of the next. They also replace the barrel size
        // from SetUp, so it is set again.
        trade() = TradeSystemData{};
        trade().barrelSize = 1000;
        market().setCountValue(2000);
        for (std::uint32_t good = 0; good < TradeContainer::kGoodCount; ++good) {
            market().setCountA(good, 0);
            market().setCountB(good, 0);
            market().setGoods(good, 0, 0.0f);
        }
        // A yard left from an earlier case would switch the next one to the shipyard column.
        town().shipYard = nullptr;
        town().constructions.clear();
        town().shortA = 0;
        town().shortB = 0;
        // Runs after the whole reset, or its values would be wiped.
        c.setUp(*this);

        Server::DbAccess::refreshStockThresholds(m_server, town());

        EXPECT_EQ(market().stockThresholds(c.good), c.expected);
        EXPECT_EQ(market().valueC(c.good), c.dailyDemand);
    }
}

TEST_F(TownDayTest, EveryGoodIsMarkedForTheClientsAndAMissingBarrelSizeIsReported)
{
    trade().basicNeedNormal[kHemp] = 20;
    trade().consumption[kHemp] = 50;
    market().setCountValue(2000);
    Server::DbAccess::refreshStockThresholds(m_server, town());
    // Drops the bits of the first refresh, so those found below come from a second one that
    // changes no threshold.
    market().clearSecondChangeBits();
    Server::DbAccess::refreshStockThresholds(m_server, town());
    EXPECT_EQ(market().secondChangeBits(), kAllGoodBits) << "unchanged thresholds are sent again";

    // Has to exist before the refresh so that it records the report.
    const RecordedReports reports;
    trade().barrelSize = 0;
    Server::DbAccess::refreshStockThresholds(m_server, town());
    EXPECT_EQ(market().stockThresholds(kHemp), (TradeContainer::Thresholds{20, 20, 20, 20}))
        << "without a barrel size the daily amounts count as 0";
    // One report for the whole refresh, not one for each good.
    EXPECT_EQ(RecordedReports::lines().size(), 1u);
}

TEST_F(TownDayTest, ATownWithoutAMarketIsLeftAlone)
{
    // With the bits cleared first, a mask of 0 afterwards proves the refresh marked nothing.
    town(1).clearChangeBits();
    Server::DbAccess::refreshStockThresholds(m_server, town(1));
    EXPECT_EQ(town(1).changeBits(), 0u);
    EXPECT_FLOAT_EQ(town(1).actElq, Database::Town::kDefaultActElq);
}

// ---- Base quality of life ----

TEST_F(TownDayTest, TheQualityOfLifeAddsTheCappedSuppliesOfEachClass)
{
    // Goods 0-3 regional, 4-6 refined, 7-12 imported, 13-19 basic; each needs 10.
    for (std::uint32_t good = 0; good < TradeContainer::kGoodCount; ++good) {
        trade().basicNeedNormal[good] = 10;
        // Basic goods are recognised by having none of the three class flags.
        trade().goodsFlags[good] = good < 4    ? TradeSystemData::kGoodRegional
                                   : good < 7  ? TradeSystemData::kGoodRefined
                                   : good < 13 ? TradeSystemData::kGoodImport
                                               : 0;
    }
    struct Case {
        std::string name;
        std::uint32_t stock;
        std::uint32_t difficulty;
        std::uint32_t citizens;
        float expected;
    };
    // Half the stock earns 21 of 38 and 9 of 14, more than half, so full supply is no plain
    // doubling. At full supply 38 + 24 + 14 = 76 passes 70 and the imports add 30; the harder
    // world still passes with 75.8 and gets 27. Half supply reaches 42 and gets nothing for
    // imports.
    const std::vector<Case> cases = {
        {"full supply: 38 + 24 + 14, above 70 the imports join", 10, 0, 2000, 106.0f},
        {"a harder world weighs basic goods and imports less", 10, 1, 2000, 37.8f + 24.0f + 14.0f + 27.0f},
        {"half supply stays below 70 without imports", 5, 0, 2000, 21.0f + 12.0f + 9.0f},
        {"a small town is content with more", 5, 0, 700, 42.0f + 5.0f},
        {"an empty market", 0, 0, 2000, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().setSettingsFlags(c.difficulty << Database::World::kSettingAShift);
        market().setCountValue(c.citizens);
        for (std::uint32_t good = 0; good < TradeContainer::kGoodCount; ++good) {
            market().setGoods(good, c.stock, 1.0f);
        }
        town().clearChangeBits();
        Server::DbAccess::refreshStockThresholds(m_server, town());
        EXPECT_NEAR(town().actElq, c.expected, 1e-4f);
        // The mark appears only when the quality changes, so neighbouring cases need different
        // results, as here: 106, 102.8, 42, 47, 0. Keep that in mind when adding or reordering
        // cases.
        EXPECT_EQ(town().changeBits(), Database::Town::kPercentChanged);
    }
    // Repeats the last case's empty market, so the quality stays at 0.
    town().clearChangeBits();
    Server::DbAccess::refreshStockThresholds(m_server, town());
    EXPECT_EQ(town().changeBits(), 0u) << "an unchanged quality is not marked";
}

// Uses the data set's own rules instead of hand-written tables, so it checks a lower bound and no
// exact numbers.
TEST(TownDayWorldTest, TheDataSetsThresholdsAskForEveryGoodAndTheClientFollows)
{
    TestSupport::RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        for (const auto& town : w.towns()) {
            Server::DbAccess::refreshStockThresholds(server, *town);
            for (std::uint32_t good = 0; good < TradeContainer::kGoodCount; ++good) {
                // Index 0 is the lowest threshold in the cases above, and even a good nobody needs
                // gets 1 there.
                EXPECT_GE(town->market()->stockThresholds(good)[0], 1u) << "good " << good;
            }
        }
    });
    // Asked after run has returned, to see that the client holds the refreshed thresholds too.
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
