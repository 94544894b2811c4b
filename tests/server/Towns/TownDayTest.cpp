// The town's daily demand, the stock thresholds of its market and its base quality of life.
#include "server/TownEconomyFixture.h"

#include "core/MT19937.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/MayorBalance.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/OfficeSettings.h"
#include "server/Engine/ServerMessages.h"
#include "server/Towns/TownDay.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/RecordedReports.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Database::TradeContainer;
using Shared::TradeSystemData;
using TestSupport::RecordedReports;

// Goods are addressed by index from 0 to 19. In the raw material and cost lists below, 20 marks an
// unused place.
constexpr std::uint32_t kBricks = 1;
constexpr std::uint32_t kHemp = 3;
constexpr std::uint32_t kOre = 5;
constexpr std::uint32_t kMetal = 8;
constexpr std::uint8_t kWall = 46;
// Twenty set bits, one for each good.
constexpr std::uint32_t kAllGoodBits = 0xFFFFF;

// Runs single steps of a town's day directly on the server's town, without the event queue. A test
// writes the rules through trade() and gameRules(), puts stock, citizens and status into the town,
// calls one DbAccess function and reads the result. Actions and messages stay queued until a test
// applies or dispatches them.
class TownDayTest : public ServerTest::TownEconomyFixture {
protected:
    void SetUp() override
    {
        start();
        // Consumption is reckoned in parts and 1000 parts make one unit here. Left at 0, the daily
        // amounts would count as 0 and a report would be made.
        m_rules->tradeSystem.barrelSize = 1000;
    }

public:
    // Public because the set-up functions in the case tables reach the fixture through a
    // TownDayTest reference, and a derived test class may not use protected members that way.
    TradeSystemData& trade() { return m_rules->tradeSystem; }
    Shared::GameRulesData& gameRules() { return m_rules->gameRules; }

    std::vector<std::uint8_t> chronicleKinds()
    {
        std::vector<std::uint8_t> kinds;
        for (const auto& entry : world().chronicle().entries) {
            kinds.push_back(entry.kind);
        }
        return kinds;
    }
    // The towns the server's messages of the code were about, once the queue is dispatched.
    std::vector<Database::Town*> heard(Server::MessageCode code, const std::function<void()>& run)
    {
        struct Listener {
            void on(const Core::Message& message)
            {
                towns.push_back(static_cast<const Server::ObjectMessage<Database::Town>&>(message).record());
            }
            std::vector<Database::Town*> towns;
        } listener;
        // The connection is kept in a named local so that it lasts through dispatchAll(), and it
        // is declared after the listener so that it goes first.
        const auto connection = m_server.messages().connect(Server::serverMessageId(code), &listener, &Listener::on);
        run();
        m_server.messages().dispatchAll();
        return listener.towns;
    }
    // A player mayor's balance at the tax rate.
    void mayorTax(std::uint8_t rate)
    {
        auto balance = Core::makeRef<Database::MayorBalance>();
        balance->initialize(&town(), rate);
        town().setMayorBalance(balance.get());
    }
    // Overwrites the stock of all goods, so a test that wants one good in store must set it after
    // this call.
    void setAllGoods(std::uint32_t amount)
    {
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            market().setGoods(good, amount, 1.0f);
        }
    }
};

// ---- Stock thresholds ----

TEST_F(TownDayTest, TheThresholdsFollowNeedDemandProductionAndWhatIsAwaited)
{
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
             t.trade().consumption[kHemp] = 50; // 2000 citizens use 10 units a day
             t.trade().basicNeedNormal[kHemp] = 20;
         },
         kHemp, {50, 60, 60, 70}, 1},
        {"the town's own producers cover half their output against the demand, all producers widen the band",
         [](TownDayTest& t) {
             // The producers cover 5 of the daily 10, so the first threshold is 20 + 3 x 5 = 35.
             // The next lies 10 higher, the band then widens by 120 to 165, and the last adds 10
             // again. The market's daily demand stays at 1.
             t.trade().consumption[kHemp] = 50;
             t.trade().basicNeedNormal[kHemp] = 20;
             t.trade().productionPerWorker[kHemp] = 200;
             t.market().setCountB(kHemp, 10);
             t.market().setCountA(kHemp, 30);
         },
         kHemp, {35, 45, 165, 175}, 1},
        {"nothing needed still asks for one",
         [](TownDayTest&) {}, kHemp, {1, 1, 1, 1}, 0},
        {"the town producers' raw material counts as demand",
         [](TownDayTest& t) {
             // Ten workers making metal need 20 ore a day in the thresholds' scale, and 3, 4, 4
             // and 5 times that are 60, 80, 80 and 100. The hemp listed behind the end mark must
             // not count.
             t.trade().productionPerWorker[kMetal] = 100;
             t.trade().rawGoods[kMetal] = {kOre, 20, kHemp, 20};
             t.trade().rawAmounts[kMetal] = {128, 0, 64, 0}; // the list ends at the first good 20
             t.market().setCountB(kMetal, 10);
         },
         kOre, {60, 80, 80, 100}, 2},
        {"a shipyard town needs its yard's column and what the yard and the sites await beyond the stock",
         [](TownDayTest& t) {
             // The yard's need of 7 replaces the normal 20. The yard awaits 40 hemp and the site
             // 15 + 5; less the 10 in stock, 50 are missing, and 7 + 50 = 57. Without daily demand
             // all four thresholds are equal.
             t.trade().basicNeedNormal[kHemp] = 20;
             t.trade().basicNeedShipyard[kHemp] = 7;
             t.town().shipYard = Core::makeRef<Database::ShipYard>();
             t.town().shipYard->initialize(&t.town());
             t.town().shipYard->setNeededGoods(kHemp, 40);
             Database::BuildingConstruction& site =
                 ServerTest::TownEconomyFixture::underConstruction(t.addBuilding(30), 5);
             site.applySlot(0, kHemp, 15);
             // Goods 25 and 255 lie outside the range of goods, so these slots must be passed over
             // instead of being used as an index.
             site.applySlot(1, 25, 100);
             site.applySlot(2, kHemp, 5);
             site.applySlot(3, 255, 100);
             t.town().constructions.push_back(&site);
             t.market().setGoods(kHemp, 10, 1.0f);
         },
         kHemp, {57, 57, 57, 57}, 0},
        {"the wall's missing material is a tenth of it a day",
         [](TownDayTest& t) {
             // The cost record is handed out as const but lies within the rules the test owns, so
             // it is changed in place. The expected values are 3, 4, 4 and 5 times 6, a tenth of
             // the 60 bricks still missing.
             const_cast<Shared::CostRecord*>(t.trade().constructionCost(kWall))->goods = {kBricks, 20, 20, 20};
             const_cast<Shared::CostRecord*>(t.trade().constructionCost(kWall))->amounts = {150, 0, 0, 0};
             t.town().setWallWork(500);
             t.town().setWallMaterial(100);
         },
         kBricks, {18, 24, 24, 30}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one town and one set of rules. Whatever a case may touch is put back
        // before its set-up runs, and the barrel size is set again because the assignment wipes
        // it. A new case that changes another field needs a reset here too.
        trade() = TradeSystemData{};
        trade().barrelSize = 1000;
        market().setCountValue(2000);
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            market().setCountA(good, 0);
            market().setCountB(good, 0);
            market().setGoods(good, 0, 0.0f);
        }
        town().shipYard = nullptr;
        town().constructions.clear();
        town().setWallWork(0);
        town().setWallMaterial(0);
        c.setUp(*this);

        Server::DbAccess::refreshStockThresholds(m_server.context(), town());

        EXPECT_EQ(market().stockThresholds(c.good), c.expected);
        EXPECT_EQ(market().valueC(c.good), c.dailyDemand);
    }
}

TEST_F(TownDayTest, EveryGoodIsMarkedForTheClientsAndAMissingBarrelSizeIsReported)
{
    trade().basicNeedNormal[kHemp] = 20;
    trade().consumption[kHemp] = 50;
    market().setCountValue(2000);
    Server::DbAccess::refreshStockThresholds(m_server.context(), town());
    // The first call has stored the thresholds, so the second finds the same values; clearing the
    // bits in between shows that it marks all goods regardless.
    market().clearSecondChangeBits();
    Server::DbAccess::refreshStockThresholds(m_server.context(), town());
    EXPECT_EQ(market().secondChangeBits(), kAllGoodBits) << "unchanged thresholds are sent again";

    // Created before the barrel size is taken away, so that the report is caught. One line is
    // expected for the whole call, not one for each good.
    const RecordedReports reports;
    trade().barrelSize = 0;
    Server::DbAccess::refreshStockThresholds(m_server.context(), town());
    EXPECT_EQ(market().stockThresholds(kHemp), (TradeContainer::Thresholds{20, 20, 20, 20}))
        << "without a barrel size the daily amounts count as 0";
    EXPECT_EQ(RecordedReports::lines().size(), 1u);
}

// Neither a change mark nor a new quality may appear: the function has to leave before it writes
// anything.
TEST_F(TownDayTest, ATownWithoutAMarketIsLeftAlone)
{
    town(1).clearChangeBits();
    Server::DbAccess::refreshStockThresholds(m_server.context(), town(1));
    EXPECT_EQ(town(1).changeBits(), 0u);
    EXPECT_FLOAT_EQ(town(1).actElq(), Database::Town::kDefaultActElq);
}

// ---- Base quality of life ----

TEST_F(TownDayTest, TheQualityOfLifeAddsTheCappedSuppliesOfEachClass)
{
    // Goods 0-3 regional, 4-6 refined, 7-12 imported, 13-19 basic; each needs 10.
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        // Basic goods are the ones without a class flag. With a need of 10, a stock of 10 is full
        // supply and 5 is half.
        trade().basicNeedNormal[good] = 10;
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
    // Half supply gives 21, 12 and 9. Doubled, these are 42, 24 and 18, but full supply adds just
    // 38, 24 and 14, so the first and last are capped. On the harder level 42 x 0.9 = 37.8 stays
    // under the cap of 38, and the imports give 27 instead of 30. The result may exceed 100 at
    // this stage.
    const std::vector<Case> cases = {
        {"full supply: 38 + 24 + 14, above 70 the imports join", 10, 0, 2000, 106.0f},
        {"a harder world weighs basic goods and imports less", 10, 1, 2000, 37.8f + 24.0f + 14.0f + 27.0f},
        {"half supply stays below 70 without imports", 5, 0, 2000, 21.0f + 12.0f + 9.0f},
        {"a small town is content with more", 5, 0, 700, 42.0f + 5.0f},
        {"an empty market", 0, 0, 2000, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().setSettingsFlags(c.difficulty << Database::World::kDifficultyShift);
        market().setCountValue(c.citizens);
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            market().setGoods(good, c.stock, 1.0f);
        }
        // The mark is expected after each case, which works because neighbouring cases give
        // different qualities. Two cases in a row with the same quality would fail.
        town().clearChangeBits();
        Server::DbAccess::refreshStockThresholds(m_server.context(), town());
        EXPECT_NEAR(town().actElq(), c.expected, 1e-4f);
        EXPECT_EQ(town().changeBits(), Database::Town::kPercentChanged);
    }
    town().clearChangeBits();
    Server::DbAccess::refreshStockThresholds(m_server.context(), town());
    EXPECT_EQ(town().changeBits(), 0u) << "an unchanged quality is not marked";
}

// ---- Weather extremes ----

TEST_F(TownDayTest, ARareSpellNeedsItsSeasonItsWeatherAndLuck)
{
    // Forty days leave room for the longest spell of 20 days.
    constexpr std::uint32_t kSeasonEnd = kNow + 40 * 256;
    struct Case {
        std::string name;
        std::uint8_t season;
        std::uint8_t current;
        std::uint8_t previous;
        std::uint32_t difficulty;
        std::uint32_t seasonEnd;
        std::uint16_t chance; // per mille, of every kind
        std::uint8_t expected; // the weather afterwards
        int draws;
    };
    // A chance of 1001 per mille succeeds with any draw and 0 with none, so the outcome doesn't
    // depend on the generator's seed.
    const std::vector<Case> cases = {
        {"a summer drought after two fair days", 1, 2, 1, 0, kSeasonEnd, 1001, 0, 2},
        {"no drought after rain", 1, 2, 5, 0, kSeasonEnd, 1001, 2, 0},
        {"no drought with only ten days of summer left", 1, 2, 1, 0, kNow + 10 * 256, 1001, 2, 0},
        {"no drought without luck: the chance is drawn all the same", 1, 1, 1, 0, kSeasonEnd, 0, 1, 1},
        {"an autumn storm after two days of rain", 2, 5, 5, 0, kSeasonEnd, 1001, 6, 2},
        {"no storm after one day of rain", 2, 5, 3, 0, kSeasonEnd, 1001, 5, 0},
        {"a winter snowstorm on a harder level", 3, 8, 7, 1, kSeasonEnd, 1001, 10, 2},
        {"no snowstorm on the easiest level", 3, 8, 7, 0, kSeasonEnd, 1001, 8, 0},
        {"no snowstorm out of a thaw", 3, 9, 5, 2, kSeasonEnd, 1001, 9, 0},
        {"nothing in spring", 0, 5, 5, 1, kSeasonEnd, 1001, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().setSettingsFlags(c.difficulty << Database::World::kDifficultyShift);
        const std::size_t lines = chronicleKinds().size();
        auto& status = town().status;
        // byteA holds the season, 0 for spring to 3 for winter, and valueB the step at which it
        // ends. The three slots hold the last spell of each kind and are cleared, because a recent
        // one would block a new one.
        status.byteA = c.season;
        status.valueB = c.seasonEnd;
        status.statusType = c.current;
        status.previousType = c.previous;
        status.slotType0 = status.slotType6 = status.slotType10 = 0;
        gameRules().zoneDrought.fill(c.chance);
        gameRules().zoneStorm.fill(c.chance);
        gameRules().zoneIce.fill(c.chance);
        // A copy of the generator in its state before the call; drawing from it replays the
        // numbers the server is about to use.
        Core::MT19937 expected = m_server.random();
        Server::DbAccess::checkWeatherExtremes(m_server.context(), town());
        std::uint32_t until = 0;
        for (int d = 0; d < c.draws; ++d) {
            const std::uint32_t value = expected.nextUInt32();
            // The second draw gives the length: a value of 25 leaves 25 % 11 = 3, so the spell
            // lasts 13 days.
            if (d == 1) {
                until = std::min(c.seasonEnd, kNow + (10 + value % 11) * 256);
            }
        }
        // Both generators give the same next number only if the server took exactly as many draws
        // as the replay, which also catches draws whose result goes unused.
        EXPECT_EQ(m_server.random().nextUInt32(), expected.nextUInt32()) << "the draws taken";
        EXPECT_EQ(town().status.statusType, c.expected);
        if (c.draws == 2) {
            EXPECT_EQ(town().status.value, until) << "the spell lasts 10 to 20 days, never past the season";
        }
        EXPECT_EQ(chronicleKinds().size() - lines, c.draws == 2 ? 1u : 0u) << "a line for every spell";
    }
    EXPECT_EQ(chronicleKinds(), (std::vector<std::uint8_t>{24, 25, 19})) << "drought, storm and snowstorm";
}

TEST_F(TownDayTest, ASpellOfAKindWaitsSixtyDaysAfterTheLast)
{
    auto& status = town().status;
    gameRules().zoneDrought.fill(1001);
    // The last drought must lie more than 60 days back: at exactly 60 * 256 steps none starts, one
    // step later it does.
    for (const auto& [endedAgo, starts] : {std::pair{60u * 256, false}, {60u * 256 + 1, true}}) {
        status.byteA = 1;
        status.valueB = kNow + 40 * 256;
        status.statusType = status.previousType = 2;
        status.slotType0 = kNow - endedAgo;
        Server::DbAccess::checkWeatherExtremes(m_server.context(), town());
        EXPECT_EQ(status.statusType == 0, starts) << endedAgo;
    }
}

// ---- Consumption and famine ----

TEST_F(TownDayTest, TheEmergenciesEatFirstAndShareTheRemainders)
{
    constexpr std::uint32_t kCloth = 10;
    trade().consumption[kCloth] = 150; // 1.5 parts of a unit per citizen and day
    gameRules().plagueConsumption = 50;
    market().setCountValue(1000);
    market().setGoods(kCloth, 10, 2.0f);
    // The 750 parts of the plague share alone stay below a unit. With these 600 left over they
    // reach 1350, which takes a unit from the stock before the ordinary consumption has its turn.
    market().setConsumptionRemainder(kCloth, 600);
    town().status.flagWord |= 0x2; // plague

    Server::DbAccess::consumeTownGoods(m_server, town());

    // Plague: 150 x 1000 x 50 / 10000 = 750 parts, with the 600 left: 1 unit, 350 parts over.
    // Then the day's 150 x 1000 / 100 = 1500 parts, with the 350: 1 unit, 850 over.
    EXPECT_EQ(market().amount(kCloth), 8u);
    EXPECT_EQ(market().consumptionRemainder(kCloth), 850u);
}

TEST_F(TownDayTest, TheSupplyCountersClimbWhileThereIsStockAndFallWhenItRunsOut)
{
    constexpr std::uint32_t kWood = 0;
    // For 2000 citizens this is 2000 parts, or 2 units a day, so a stock of 1 already counts as
    // running out.
    trade().consumption[kWood] = 100;
    market().setCountValue(2000);
    struct Case {
        std::uint8_t counter;
        std::uint32_t stock;
        std::uint8_t expected;
    };
    // The upper three bits are someone else's and stay.
    const std::vector<Case> cases = {
        {0xE0 | 3, 100, 0xE0 | 4}, {25, 100, 25}, {0xA0 | 10, 1, 0xA0 | 8}, {2, 0, 0}, {0x40 | 1, 0, 0x40},
    };
    // The lower five bits hold the counter. It rises by 1 up to 25 while the stock suffices and
    // falls by 2 down to 0 when it doesn't: 10 becomes 8, and 1 becomes 0 without borrowing from
    // the upper bits.
    for (const Case& c : cases) {
        town().status.twentyBytes[kWood] = c.counter;
        market().setGoods(kWood, c.stock, 1.0f);
        Server::DbAccess::consumeTownGoods(m_server, town());
        EXPECT_EQ(town().status.twentyBytes[kWood], c.expected) << int{c.counter} << " with " << c.stock;
    }
}

TEST_F(TownDayTest, AFamineComesOnTheTwentiethDayOfThreeFoodsOutAndGoesWhenTheCounterFalls)
{
    // The goods that count as food for a famine. The counter changes each day by the number of
    // them that have run out, less 2.
    constexpr std::array<std::uint32_t, 4> kFood = {2, 12, 14, 17};
    for (const std::uint32_t good : kFood) {
        trade().consumption[good] = 100;
    }
    market().setCountValue(2000);
    world().markerIndex().grow({}, 8);
    int day = 0;
    int famineDay = 0;
    const auto towns = heard(Server::MessageCode::TownFamine, [&] {
        // The famine is due on day 20; the five days beyond it show that the counter stops at 25
        // and that neither message nor chronicle line is repeated.
        for (day = 1; day <= 25; ++day) {
            setAllGoods(0);
            market().setGoods(kFood[3], 1000, 1.0f); // one food still there: 3 - 2 = +1 a day
            Server::DbAccess::consumeTownGoods(m_server, town());
            if (famineDay == 0 && (town().status.flagWord & 0x1) != 0) {
                famineDay = day;
            }
        }
    });
    EXPECT_EQ(famineDay, 20);
    EXPECT_EQ(town().status.counterA, 25) << "the counter stops at 25";
    EXPECT_EQ(towns, (std::vector<Database::Town*>{&town()})) << "one message, once";
    EXPECT_EQ(chronicleKinds(), (std::vector<std::uint8_t>{20}));
    EXPECT_NE(world().markerIndex().marker(town().index) & 0x10, 0u);

    // A hamlet: -10 a day, whatever its supply; the famine ends when the counter is back at 0.
    market().setCountValue(299);
    // The clock is moved on so that the noted end can be told from the famine's beginning.
    world().setWorldTime(kNow + 5 * 256);
    Server::DbAccess::consumeTownGoods(m_server, town());
    // 25 - 10 = 15 is below the 20 that began the famine, yet the famine goes on: it ends at 0,
    // after the steps from 15 to 5 and from 5 to the floor.
    EXPECT_EQ(town().status.counterA, 15);
    EXPECT_NE(town().status.flagWord & 0x1, 0u);
    Server::DbAccess::consumeTownGoods(m_server, town());
    Server::DbAccess::consumeTownGoods(m_server, town());
    EXPECT_EQ(town().status.counterA, 0);
    EXPECT_EQ(town().status.flagWord & 0x1, 0u);
    EXPECT_EQ(town().status.clearTime, kNow + 5 * 256) << "the famine's end is noted";
    EXPECT_EQ(world().markerIndex().marker(town().index) & 0x10, 0u);
    EXPECT_EQ(chronicleKinds(), (std::vector<std::uint8_t>{20})) << "no line for the end";
}

TEST_F(TownDayTest, TheLongShortageFlagComesPastFortyAndGoesAtZero)
{
    market().setCountValue(2000);
    for (const std::uint32_t good : {2u, 12u, 14u, 17u}) {
        trade().consumption[good] = 100;
    }
    town().status.counterB = 39;
    setAllGoods(0); // four foods out: +2
    Server::DbAccess::consumeTownGoods(m_server, town());
    EXPECT_EQ(town().status.counterB, 40);
    EXPECT_NE(town().status.flagWord & 0x8000, 0u) << "41 is capped at 40 and flagged";
    // With so few citizens the counter drops by 10 a day although all foods are still out, so four
    // days bring it from 40 to 0.
    market().setCountValue(10);
    for (int d = 0; d < 4; ++d) {
        Server::DbAccess::consumeTownGoods(m_server, town());
    }
    EXPECT_EQ(town().status.counterB, 0);
    EXPECT_EQ(town().status.flagWord & 0x8000, 0u);
}

// ---- Mood ----

TEST_F(TownDayTest, TheBusinessesBonusNeedsMoreThanHalfOfThemActive)
{
    struct Case {
        std::string name;
        int active;
        int idle;
        float bonus;
    };
    const std::vector<Case> cases = {
        {"no production buildings", 0, 0, 0.0f},
        {"all active", 3, 0, 3.0f},
        {"exactly half", 2, 2, 0.0f},
        {"more than half", 3, 2, 3.0f},
    };
    market().setCountValue(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        town().buildings.clear();
        for (int i = 0; i < c.active + c.idle; ++i) {
            // Types 0 to 18 count as production buildings, and the street flag is what makes one
            // active here.
            addBuilding(static_cast<std::uint8_t>(i % 19)).setOnStreet(i < c.active);
        }
        // The mood update overwrites both values, so each case has to set them again.
        town().setActElq(50.0f);
        town().setPercentValue(50);
        Server::DbAccess::updateTownMood(m_server, town());
        // 50 (+3) lies above 1.1 x the expectation of 10: +2.
        EXPECT_FLOAT_EQ(town().actElq(), 52.0f + c.bonus);
    }
}

TEST_F(TownDayTest, TheTownsBuildingsAndTheTaxesItPaysMoveItsQualityOfLife)
{
    struct Case {
        std::string name;
        std::function<void(TownDayTest&)> setUp;
        std::uint32_t citizens;
        float quality;
        float expected;
    };
    const std::vector<Case> cases = {
        {"a church of level 2, a hospital and a school",
         [](TownDayTest& t) {
             // The level 2 church gives 6, the hospital and the school 5 each, and 2 come from the
             // low expectation: 20 becomes 38.
             t.addBuilding(24, nullptr, 2);
             t.addBuilding(24, nullptr, 1); // only the first church counts
             t.addBuilding(38);
             t.addBuilding(39);
         },
         5000, 20.0f, 20.0f + 6 + 5 + 5 + 2},
        {"two chapels for 20000 citizens", [](TownDayTest& t) {
             t.addBuilding(34);
             t.addBuilding(34);
         }, 20000, 20.0f,
         20.0f + 2 + 2},
        {"chapels for a town without citizens give their most", [](TownDayTest& t) { t.addBuilding(34); }, 0, 20.0f,
         20.0f + 5 + 2},
        {"a 20 % tax expects 200: far below it", [](TownDayTest& t) { t.mayorTax(20); }, 5000, 100.0f, 90.0f},
        {"a 10 % tax expects 100: between 0.7 and 0.9 of it", [](TownDayTest& t) { t.mayorTax(10); }, 5000, 80.0f,
         75.0f},
        {"a 10 % tax: between 0.9 and 1.1 of it", [](TownDayTest& t) { t.mayorTax(10); }, 5000, 95.0f, 95.0f},
        {"the quality stops at 100", [](TownDayTest&) {}, 5000, 99.5f, 100.0f},
        {"and at 0", [](TownDayTest&) {}, 5000, 5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        town().buildings.clear();
        // A mayor left over from an earlier case would change the expectation of the ones after
        // it.
        town().setMayorBalance(nullptr);
        c.setUp(*this);
        market().setCountValue(c.citizens);
        town().setActElq(c.quality);
        Server::DbAccess::updateTownMood(m_server, town());
        EXPECT_FLOAT_EQ(town().actElq(), c.expected);
    }
}

// With 1999 citizens the mood is held to 80, though the quality would allow more. That takes the
// contentment from 5 to 4, and this change of level is what sends the message.
TEST_F(TownDayTest, AMoodCappedByTheTownsSizeSetsItsContentmentAndTheClientsHearOfIt)
{
    market().setCountValue(1999);
    town().setActElq(90.0f);
    town().setPercentValue(85);
    town().setWealth(5);
    town().clearChangeBits();
    const auto towns = heard(Server::MessageCode::TownContentment,
                             [&] { Server::DbAccess::updateTownMood(m_server, town()); });
    EXPECT_EQ(town().actAlq(), 80);
    EXPECT_EQ(town().wealth(), 4u);
    EXPECT_EQ(towns, (std::vector<Database::Town*>{&town()}));
    EXPECT_NE(town().changeBits() & Database::Town::kPercentChanged, 0u);
    EXPECT_NE(town().changeBits() & Database::Town::kWealthChanged, 0u);

    // The mood is at its cap by now and the level stays at 4, so the second update must send
    // nothing.
    const auto again = heard(Server::MessageCode::TownContentment,
                             [&] { Server::DbAccess::updateTownMood(m_server, town()); });
    EXPECT_TRUE(again.empty()) << "an unchanged level is no news";
}

TEST_F(TownDayTest, TheMoodFollowsTheQualityStepByStep)
{
    struct Case {
        float quality;
        std::uint8_t mood;
        std::uint8_t expected;
    };
    // The quality is taken after the +2 of a quality above 1.1 x 10.
    const std::vector<Case> cases = {{68.0f, 69, 70}, {67.5f, 69, 69}, {66.5f, 69, 69}, {65.0f, 69, 68},
                                     {48.0f, 69, 68}, {47.0f, 69, 67}, {0.0f, 30, 28},  {98.0f, 100, 100}};
    // At mood 69, 68 + 2 = 70 lifts it by one, while 69.5 and 68.5 leave it alone. A quality of 50
    // lies 19 below and lowers it by one; 49 lies 20 below and lowers it by two. A start at 0
    // loses 10, stays at 0 and pulls mood 30 down to 28.
    market().setCountValue(5000);
    for (const Case& c : cases) {
        town().setActElq(c.quality);
        town().setPercentValue(c.mood);
        Server::DbAccess::updateTownMood(m_server, town());
        EXPECT_EQ(town().actAlq(), c.expected) << c.quality << " at mood " << int{c.mood};
    }
}

TEST_F(TownDayTest, ASiegeOrFamineOrPlagueHoldsTheTownInCrisisUntilItsQualityReachesSixty)
{
    // During an emergency the quality is set to this value. It lies exactly 20 below the cut mood
    // of 59, which makes the fall two steps and gives 57.
    gameRules().eventElq = 39.0f;
    market().setCountValue(5000);
    for (const std::uint32_t flag : {0x4000u, 0x1u, 0x2u}) {
        SCOPED_TRACE(flag);
        // Assigning the whole word also clears the crisis flag 0x2000 left by the round before, so
        // each emergency has to raise it anew.
        town().status.flagWord = flag;
        town().setActElq(90.0f);
        town().setPercentValue(75);
        Server::DbAccess::updateTownMood(m_server, town());
        EXPECT_FLOAT_EQ(town().actElq(), 39.0f);
        EXPECT_EQ(town().actAlq(), 57) << "cut to 59, then down two steps towards the quality";
        EXPECT_NE(town().status.flagWord & 0x2000, 0u);
        EXPECT_EQ(town().wealth(), 3u) << "a crisis at mood 41 to 60";
    }
    // The emergency is over and only the crisis flag remains. It outlasts its cause until the
    // quality, counted after the daily change, reaches 60.
    town().status.flagWord = 0x2000;
    town().setActElq(57.0f); // + 2 makes 59
    Server::DbAccess::updateTownMood(m_server, town());
    EXPECT_NE(town().status.flagWord & 0x2000, 0u);
    town().setActElq(58.0f);
    Server::DbAccess::updateTownMood(m_server, town());
    EXPECT_EQ(town().status.flagWord & 0x2000, 0u) << "60 ends the crisis";
}

TEST_F(TownDayTest, AMoodMarkerGoesAfterFiftyDaysOrWhenTheMoodFellTenBelowIt)
{
    market().setCountValue(5000);
    struct Case {
        std::string name;
        std::uint32_t setAgo;
        std::uint8_t recordedMood;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"fresh and the mood holds", 10, 60, true},
        {"fifty days old", 50 * 256, 60, true},
        {"older than fifty days", 50 * 256 + 1, 60, false},
        {"the mood fell ten below it", 10, 70, false},
        {"the mood is nine below it", 10, 69, true},
    };
    // A tripleValue other than 0 means that a marker is set; tripleTime is when and tripleByte the
    // mood at that time. The marker is still kept at exactly 50 days and goes one step later.
    // Against the present mood of 60, a recorded 69 keeps it and 70 removes it.
    for (const Case& c : cases) {
        town().setActElq(58.0f); // 60 after the +2: the mood stays
        town().setPercentValue(60);
        town().status.tripleValue = 7;
        town().status.tripleTime = kNow - c.setAgo;
        town().status.tripleByte = c.recordedMood;
        Server::DbAccess::updateTownMood(m_server, town());
        EXPECT_EQ(town().status.tripleValue != 0, c.kept) << c.name;
    }
}

// ---- Treasury ----

TEST_F(TownDayTest, ATownWithoutAMayorTaxesItsCitizens)
{
    // Without a mayor the day brings 3/40 of the citizens: 4000 give 300.
    market().setCountValue(4000);
    town().upgrades.value = 100;
    town().clearChangeBits();
    Server::DbAccess::bookTownTreasuryDaily(m_server.context(), town());
    EXPECT_EQ(town().upgrades.value, 100u + 4000 * 3 / 40);
    EXPECT_NE(town().changeBits() & Database::Town::kUpgradesChanged, 0u);

    // The treasury carries over from the first booking, so the 500 of the eighth come on top of
    // 400.
    town().setResidentTrader(merchantOffice().owner.get(), 0);
    Server::DbAccess::bookTownTreasuryDaily(m_server.context(), town());
    EXPECT_EQ(town().upgrades.value, 100u + 300 + 4000 / 8) << "a town merchant's town takes an eighth";

    market().setCountValue(0);
    town().upgrades.changeWord = 0;
    town().clearChangeBits();
    Server::DbAccess::bookTownTreasuryDaily(m_server.context(), town());
    EXPECT_EQ(town().upgrades.changeWord, 0u) << "nothing to add";
    EXPECT_NE(town().changeBits() & Database::Town::kUpgradesChanged, 0u) << "the town is marked all the same";
}

TEST_F(TownDayTest, AMayorsAccountsBookTheDayAndRollOnTenDays)
{
    trade().wage = 5;
    mayorTax(20);
    Database::MayorBalance& balance = *town().mayorBalance;
    market().setCountA(3, 40);
    market().setCountA(7, 60); // 100 workers: 100 x 20 x 5 / 100 = 100
    addBuilding(3);
    // The site must add nothing to category 1; its 10 come from the one finished business.
    underConstruction(addBuilding(4), 3); // not yet a business
    addBuilding(42);
    addBuilding(45);
    // The last of the ten places in the ring, so that booking this day also turns the period back
    // to 0.
    balance.setPeriod(9);
    // This is a copy, so the changed entries take effect only through setCategory().
    Database::MayorBalance::Category wall = balance.category(3);
    wall[9] = 50; // the wall's old entry is more than its sum
    wall[Database::MayorBalance::kSum] = 20;
    balance.setCategory(3, wall);
    balance.setTotal(1000);
    town().upgrades.value = 500;

    Server::DbAccess::bookTownTreasuryDaily(m_server.context(), town());

    EXPECT_EQ(balance.category(0)[9], 100);
    EXPECT_EQ(balance.category(1)[9], 10);
    EXPECT_EQ(balance.category(2)[9], 0) << "no defence convoy";
    EXPECT_EQ(balance.category(3)[9], 0) << "no wall";
    EXPECT_EQ(balance.category(3)[Database::MayorBalance::kSum], 0) << "the old entry goes with a floor of 0";
    EXPECT_EQ(balance.category(4)[9], 200);
    // The total covers the days still in the ring. The wall expense of 50 drops out and raises it
    // again, giving 960, while the treasury below sees only the day's own bookings and ends at
    // 410.
    EXPECT_EQ(balance.total(), 1000 + 100 + 10 - 200 + 50);
    EXPECT_EQ(balance.period(), 0) << "the ring turns";
    EXPECT_EQ(static_cast<std::int32_t>(town().upgrades.value), 500 + 100 + 10 - 200);
}

// ---- Captains ----

TEST_F(TownDayTest, CaptainsWhoWaitedMoreThanAWeekLeave)
{
    // These references keep the dismissed captains alive, so their town can be read after the
    // town's list has dropped them.
    std::vector<Core::RefPtr<Database::Captain>> captains;
    for (const std::uint32_t waited : {7u * 256 + 1, 7u * 256, 100u, 9u * 256}) {
        auto captain = Core::makeRef<Database::Captain>();
        // The clock is set back before setTown(), because the wait is counted from the world time
        // at which a captain comes to the town. It returns to the present before the check.
        world().setWorldTime(kNow - waited);
        captain->setTown(&town());
        town().dataPart->captains.emplace_back(captain.get());
        captains.push_back(captain);
    }
    world().setWorldTime(kNow);
    Server::DbAccess::dismissIdleCaptains(m_server, town());
    EXPECT_EQ(town().dataPart->captains.size(), 2u);
    EXPECT_EQ(captains[0]->town(), nullptr);
    EXPECT_EQ(captains[3]->town(), nullptr);
    EXPECT_EQ(captains[1]->town(), &town());
    // The queued deletions meet a list that no longer holds the two captains and must not remove
    // others in their place.
    m_server.sendQueue().applyAndDiscard();
    EXPECT_EQ(town().dataPart->captains.size(), 2u) << "the deletions leave the waiting captains";
    // A removed captain's place is taken by the last one: from 0, 1, 2, 3 the list becomes 3, 1, 2
    // and then 2, 1.
    EXPECT_EQ(town().dataPart->captains[0].get(), captains[2].get()) << "the list as the clients leave it";
    EXPECT_EQ(town().dataPart->captains[1].get(), captains[1].get());
}

// Uses the loaded rules instead of hand-set ones; the lowest threshold must be at least 1 for each
// good in each town, even where nothing is needed.
TEST(TownDayWorldTest, TheDataSetsThresholdsAskForEveryGoodAndTheClientFollows)
{
    TestSupport::RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        for (const auto& town : w.towns()) {
            Server::DbAccess::refreshStockThresholds(server.context(), *town);
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                EXPECT_GE(town->market()->stockThresholds(good)[0], 1u) << "good " << good;
            }
        }
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TownDayWorldTest, SixtyDaysOfTownLifeWithThePlayersOfficesLeaveTheClientWithTheServersWorld)
{
    TestSupport::RuleWorld world;
    world.run([&](Server::ServerData&, Database::World& w) {
        Database::Office& office = *TestSupport::RuleWorld::town(w, 0).offices.at(0);
        // The player's metal works with its workers in place.
        office.settings.slotGood[0] = 8;
        office.settings.workerMax[0] = 20;
        office.settings.worker[0] = 20;
        // The office is changed directly, so the changed parts have to be marked for the client to
        // receive them.
        office.settings.changeMask |= Database::OfficeSettings::kSlotChanged | Database::OfficeSettings::kWorkerMaxChanged;
    });
    // Checked before time runs, so that a later difference must come from the days and not from
    // this preparation.
    ASSERT_TRUE(world.clientAgrees());
    // Clears the reasons for a pause, so that the passes below move the world's time.
    world.harness().onServer([](Server::ServerData& server) { server.setPauseReasons(0); });
    std::uint32_t firstDay = 0;
    world.run([&](Server::ServerData&, Database::World& w) { firstDay = w.worldTime() / 256; });
    for (int day = 1; day <= 60; ++day) {
        // One pass is one step, so 256 passes make a day.
        world.harness().runPasses(256);
        // A comparison every fifth day places the start of a difference within the five days
        // before the one named.
        if (day % 5 == 0) {
            ASSERT_TRUE(world.clientAgrees()) << "day " << day;
        }
    }
    world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_GE(w.worldTime() / 256, firstDay + 60);
        for (const auto& town : w.towns()) {
            EXPECT_LE(town->actAlq(), 100);
            EXPECT_LE(town->wealth(), 6u);
            EXPECT_GE(town->market()->countValue(), 1u) << "the town lives on";
        }
    });
}

} // namespace
