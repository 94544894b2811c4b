// The offices' production, the town producers' stores against the market and the offices' daily
// costs.
#include "server/TownEconomyFixture.h"

#include "database/Fleet/ShipYard.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/OfficeBalance.h"
#include "server/Towns/OfficeProduction.h"
#include "server/Towns/OfficeRules.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/RecordedReports.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Database::LimitedContainer;
using Database::Office;
using Database::OfficeBalance;
using Database::OfficeSettings;
using Database::TradeContainer;
using Shared::TradeSystemData;
using TestSupport::RecordedReports;

// These constants are indexes into the rule tables by good, the storages and the slots, so the
// same number picks a good's workers per building, its stock and its bit in a shortage mask.
constexpr std::uint8_t kGrain = 2;
constexpr std::uint8_t kOre = 5;
constexpr std::uint8_t kHoney = 6;
constexpr std::uint8_t kMetal = 8;
constexpr std::uint8_t kCoal = 15;
constexpr std::uint8_t kDepot = 48;
constexpr std::uint8_t kHouse = 49;

constexpr std::uint32_t kSiege = Database::Town::kStatusBattle;
constexpr std::uint8_t kDrought = 0;

// The balance's series as the office screen lists them.
constexpr std::uint32_t kRent = 0;
constexpr std::uint32_t kWages = 1;
constexpr std::uint32_t kBusiness = 2;
constexpr std::uint32_t kStorageRent = 4;
constexpr std::uint32_t kGuards = 5;

// Costs are booked as negative amounts, so the tests compare with a minus sign; income such as
// house rent is positive.
std::int32_t total(const OfficeBalance& balance, std::uint32_t series)
{
    return balance.category(series)[OfficeBalance::kTotalSum];
}

// One bit per good, as in the town's shortage mask: metal, good 8, gives 0x100.
std::uint32_t goodBit(std::uint32_t good) { return 1u << good; }

// Sets up a town with one merchant's office and one player's office under round-number rules, so
// each expected amount can be worked out by hand. A test fills slot 0 of an office, calls
// produce() and reads the storage, the slot's remainder, the balance and the money. The merchant's
// office stands for the town's own producers, which pay nothing, while the player's office pays
// wages and business costs. The derived fixtures reuse these rules for the stock balancing and the
// daily costs.
class OfficeProductionTest : public ServerTest::TownEconomyFixture {
protected:
    void SetUp() override
    {
        // This must come first, because the rules, the offices and the world changed below are
        // reached through what it builds.
        start();
        // A unit is 1000 parts. Ten workers at 100 parts each thus make exactly one unit a day,
        // and what is left below 1000 stays in the slot as its remainder.
        trade().barrelSize = 1000;
        trade().wage = 5;
        trade().productionPerWorker[kMetal] = 100;
        trade().workersPerBuilding[kMetal] = 10;
        trade().productionPerWorker[kGrain] = 100;
        trade().workersPerBuilding[kGrain] = 10;
        // The farm flag decides which business cost applies: grain pays the 20 set below, metal
        // the 30.
        trade().goodsFlags[kGrain] = TradeSystemData::kGoodFarm;
        for (Office* office : {&merchantOffice(), &playerOffice()}) {
            // Both offices get a balance, as the tests read the merchant's too. Starting it at
            // period 0 means that the first day of production books into entry 1 of a series.
            office->balance = OfficeBalance::create();
            office->balance->initialize(office, 0);
        }
        world().research().byteA = 20; // farms
        world().research().byteB = 30; // other businesses
    }

public:
    TradeSystemData& trade() { return m_rules->tradeSystem; }
    LimitedContainer& storage(Office& office) { return *office.storage; }
    Database::Trader& player() { return *playerOffice().owner; }

    // Fills one production slot directly. The remainder is in parts of a unit, not in units.
    void setSlot(Office& office, std::uint32_t slot, std::uint8_t good, std::uint16_t workers, std::uint16_t capacity,
                 std::uint16_t remainder = 0)
    {
        OfficeSettings& settings = office.settings;
        settings.slotGood[slot] = good;
        settings.worker[slot] = workers;
        settings.workerMax[slot] = capacity;
        settings.slotValueA[slot] = remainder;
        // Clearing the mask last means that a mark found after the call under test was made by
        // that call and not by this preparation.
        settings.changeMask = 0;
    }
    // Metal is made of ore, in 64ths of a unit per unit.
    void metalNeedsOre(std::uint8_t amount)
    {
        // Only the first input is in use; the entries of 20 go with amounts of 0 and take nothing.
        // An amount of 64 is one unit of ore for a unit of metal, and 128 is two.
        trade().rawGoods[kMetal] = {kOre, 20, 20, 20};
        trade().rawAmounts[kMetal] = {amount, 0, 0, 0};
    }
    void produce() { Server::DbAccess::produceOfficeGoods(m_server.context(), town()); }
};

// ---- The town producers ----

TEST_F(OfficeProductionTest, ATownProducerMakesWholeUnitsOfItsInputsAndNotesItsShortages)
{
    // The expected fields describe the merchant's office after one day; shortage is the town's
    // whole mask, not just the metal bit.
    struct Case {
        std::string name;
        std::function<void(OfficeProductionTest&)> setUp;
        std::uint32_t metal;
        std::uint32_t ore;
        std::uint16_t remainder;
        std::uint32_t shortage;
    };
    // Parts made today are added to the remainder and then split into units. Eight workers and a
    // remainder of 1500 give 800 + 1500 = 2300, so 2 units and 300 parts. With no workers the 700
    // parts stay untouched, and the good still counts as short.
    const std::vector<Case> cases = {
        {"ten workers of 100 parts and the remainder of 700 make a unit", [](OfficeProductionTest&) {}, 1, 0, 700, 0},
        {"no output adds nothing", [](OfficeProductionTest& t) { t.trade().productionPerWorker[kMetal] = 0; }, 0, 0,
         700, 0},
        {"too few workers for the capacity is a shortage",
         [](OfficeProductionTest& t) { t.setSlot(t.merchantOffice(), 0, kMetal, 8, 10, 1500); }, 2, 0, 300,
         goodBit(kMetal)},
        {"no workers make nothing",
         [](OfficeProductionTest& t) { t.setSlot(t.merchantOffice(), 0, kMetal, 0, 10, 700); }, 0, 0, 700,
         goodBit(kMetal)},
        {"the ore at hand limits the units and is used up",
         [](OfficeProductionTest& t) {
             // Ten workers and 1500 parts give 2500, enough for 2 units, which would take 4 ore.
             // Only 3 are there, so 1 unit is made from 2 ore and 1 ore is left. The remainder is
             // still 500: the unit that could not be made is not carried over.
             t.metalNeedsOre(128);
             t.storage(t.merchantOffice()).setGoods(kOre, 3, 4.0f);
             t.setSlot(t.merchantOffice(), 0, kMetal, 10, 10, 1500);
         },
         1, 1, 500, goodBit(kMetal)},
        {"enough ore is taken, the last of it clears its price",
         [](OfficeProductionTest& t) {
             // The same 2500 parts with 4 ore: both units are made, the ore falls to 0 and its
             // price goes with it.
             t.metalNeedsOre(128);
             t.storage(t.merchantOffice()).setGoods(kOre, 4, 4.0f);
             t.setSlot(t.merchantOffice(), 0, kMetal, 10, 10, 1500);
         },
         2, 0, 500, 0},
        {"a siege leaves the workers of the finished businesses",
         [](OfficeProductionTest& t) {
             // The result of 2 units and 700 parts is that of 20 workers, 2000 + 700, and not of
             // the 25 in the slot. That fits two of the three businesses at ten workers each. The
             // places left without work make metal short.
             t.town().status.flagWord |= kSiege;
             t.addBuilding(kMetal, &t.merchantOffice());
             ServerTest::TownEconomyFixture::underConstruction(t.addBuilding(kMetal, &t.merchantOffice()), 0);
             ServerTest::TownEconomyFixture::underConstruction(t.addBuilding(kMetal, &t.merchantOffice()), 5);
             t.setSlot(t.merchantOffice(), 0, kMetal, 25, 25, 700);
         },
         2, 0, 700, goodBit(kMetal)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change the rules as well as the office, so what an earlier case altered is put
        // back here before the next one runs.
        trade().productionPerWorker[kMetal] = 100;
        trade().rawGoods[kMetal] = {20, 20, 20, 20};
        town().status.flagWord = 0;
        merchantOffice().buildings.clear();
        storage(merchantOffice()).clear();
        // The empty store starts with a price of 9 so that the check for a price of 0 can only
        // pass if production sets it.
        storage(merchantOffice()).setGoods(kMetal, 0, 9.0f);
        setSlot(merchantOffice(), 0, kMetal, 10, 10, 700);
        // All twenty bits start set. A case that expects 0 therefore shows that the mask is built
        // anew each day and that old shortages do not linger in it.
        town().setFlagsB(0xFFFFF);
        // This has to follow the resets, since a case may replace the default slot or remove the
        // workers they put in.
        c.setUp(*this);

        produce();

        EXPECT_EQ(storage(merchantOffice()).amount(kMetal), c.metal);
        EXPECT_EQ(storage(merchantOffice()).amount(kOre), c.ore);
        if (c.metal != 0) {
            EXPECT_EQ(storage(merchantOffice()).price(kMetal), 0.0f) << "a producer's goods cost it nothing";
        }
        // The price is cleared only when the last ore is gone; the case that keeps 1 ore also
        // keeps a price.
        if (c.ore == 0) {
            EXPECT_EQ(storage(merchantOffice()).price(kOre), 0.0f);
        }
        EXPECT_EQ(merchantOffice().settings.slotValueA[0], c.remainder);
        // The comparison with 700 works for the cases that start at 1500 as well, because those
        // end at 300 or 500. A remainder that comes out the same leaves no mark.
        EXPECT_EQ(merchantOffice().settings.changeMask != 0, c.remainder != 700) << "a changed remainder is marked";
        EXPECT_EQ(town().flagsB(), c.shortage);
    }
}

TEST_F(OfficeProductionTest, TheWeatherCutsAProducersOutputAndTheShortageMaskIsMarkedWhenItChanges)
{
    trade().productionPerWorker[kHoney] = 100;
    setSlot(merchantOffice(), 0, kHoney, 20, 20);
    town().status.setStatus(0, kDrought, true); // honey suffers in a drought
    ASSERT_NE(town().status.getAdvisorValue(kHoney), Database::TownStatus::kNeutralFactor);
    // Setting the weather may itself mark the town, so the bits are cleared to leave only those
    // that production sets.
    town().clearChangeBits();

    produce();

    // The factor is in 1024ths. A factor of 512, for example, would halve the 2000 parts to 1000,
    // one unit and no remainder. The product is taken in 64 bits and shifted before it is split
    // into units.
    const std::uint64_t parts = (2000ull * town().status.getAdvisorValue(kHoney)) >> 10;
    EXPECT_EQ(storage(merchantOffice()).amount(kHoney), parts / 1000);
    EXPECT_EQ(merchantOffice().settings.slotValueA[0], parts % 1000);
    // All 20 places are filled, yet honey counts as short: the mask looks at the reduced output
    // and not only at missing workers.
    EXPECT_EQ(town().flagsB(), goodBit(kHoney));
    EXPECT_EQ(town().changeBits(), Database::Town::kFlagsBChanged);

    town().clearChangeBits();
    produce();
    EXPECT_EQ(town().changeBits(), 0u) << "the same shortages are not sent again";
}

// ---- The players' offices ----

TEST_F(OfficeProductionTest, APlayersWagesFallInAContentTown)
{
    // The wages are what is paid after the reduction. The steps lie just above 80 and just above
    // 90, so both sides of each are tried.
    struct Case {
        std::uint8_t mood;
        std::int32_t wages;
    };
    // Seven workers at 5 earn 35.
    const std::vector<Case> cases = {{95, 32}, {91, 32}, {90, 34}, {81, 34}, {80, 35}, {20, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mood " << int{c.mood});
        town().setPercentValue(c.mood);
        // Seven workers per building make the capacity of 7 exactly one business, so its cost is
        // the plain 30.
        trade().workersPerBuilding[kOre] = 7;
        setSlot(playerOffice(), 0, kOre, 7, 7);
        // The totals run on from day to day, so the balance is started again for each case to hold
        // that case's day alone.
        playerOffice().balance->initialize(&playerOffice(), 0);
        const std::int32_t before = player().money();

        produce();

        EXPECT_EQ(total(*playerOffice().balance, kWages), -c.wages);
        EXPECT_EQ(player().money(), before - c.wages - 30) << "the wages and a business's cost";
    }
}

TEST_F(OfficeProductionTest, APlayersBusinessCostsFollowTheCapacityAndTheGoodsClass)
{
    struct Case {
        std::string name;
        std::uint8_t good;
        std::uint16_t capacity;
        std::uint8_t workersPerBusiness;
        std::int32_t cost;
        bool reported;
    };
    // The cost is capacity times the cost per business, divided by the workers per business: 15 x
    // 30 / 10 = 45 and 7 x 30 / 10 = 21. Multiplying first keeps the share of a business that is
    // not whole. With a divisor of 0 nothing is charged.
    const std::vector<Case> cases = {
        {"a farm pays the farm cost per business", kGrain, 20, 10, 40, false},
        {"other goods pay the other cost", kMetal, 20, 10, 60, false},
        {"part of a business pays its share, truncated", kMetal, 15, 10, 45, false},
        {"capacity 7 of 10 pays 21", kMetal, 7, 10, 21, false},
        {"no workers per business in the rules: no cost, and a report", kMetal, 20, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordedReports reports;
        trade().workersPerBuilding[c.good] = c.workersPerBusiness;
        // There are no workers, so no wages mix with the business cost in the money. The cost
        // follows the places and is due even when they stand empty.
        setSlot(playerOffice(), 0, c.good, 0, c.capacity);
        playerOffice().balance->initialize(&playerOffice(), 0);
        const std::int32_t before = player().money();

        produce();

        EXPECT_EQ(total(*playerOffice().balance, kBusiness), -c.cost);
        // The balance started at period 0, and production moves it on before it books, so the
        // day's cost stands in entry 1.
        EXPECT_EQ(playerOffice().balance->category(kBusiness)[1], -c.cost) << "booked on the new day";
        EXPECT_EQ(player().money(), before - c.cost);
        EXPECT_EQ(RecordedReports::lines().empty(), !c.reported);
        // The last case sets the divisor to 0; ten is put back so that the rules are as SetUp left
        // them.
        trade().workersPerBuilding[c.good] = 10;
    }
}

TEST_F(OfficeProductionTest, AnInputUsedUpIsChargedAtItsPriceBeforeTheTaking)
{
    // Ten workers make 1000 parts of metal, which take 1000 parts (one unit) of ore.
    metalNeedsOre(64);
    setSlot(playerOffice(), 0, kMetal, 10, 10);
    // Just the one unit that is needed. Emptying the store clears the ore's price, so the cost has
    // to be taken from the price before the ore is removed, or the metal would cost 80 instead of
    // 90.
    storage(playerOffice()).setGoods(kOre, 1, 10.0f);
    // A mood of 50 is below the steps at which wages fall, so the full 10 x 5 = 50 is paid.
    town().setPercentValue(50);

    produce();

    // The ore's 10, the business's 30 and the wages of 50.
    EXPECT_EQ(storage(playerOffice()).amount(kOre), 0u);
    EXPECT_EQ(storage(playerOffice()).price(kOre), 0.0f);
    EXPECT_EQ(storage(playerOffice()).amount(kMetal), 1u);
    EXPECT_FLOAT_EQ(storage(playerOffice()).price(kMetal), 90.0f);
    EXPECT_EQ(playerOffice().balance->valueC() & 0x1, 0u) << "the ore sufficed";
}

TEST_F(OfficeProductionTest, APlayersInputsKeepTheirFractionsAndLimitTheOutput)
{
    metalNeedsOre(128); // two parts of ore for a part of metal
    setSlot(playerOffice(), 0, kMetal, 10, 10, 600);
    storage(playerOffice()).setGoods(kOre, 1, 8.0f);
    // The storage keeps a fraction in parts beside its whole units: 1 unit and 500 parts are 1500
    // parts of ore. A town producer, by contrast, works with whole units of its input.
    storage(playerOffice()).setValueD(kOre, 500);
    storage(playerOffice()).setGoods(kMetal, 2, 20.0f);
    town().setPercentValue(50);

    produce();

    // 1500 parts of ore make 750 parts of metal; with the remainder 1350: one unit more.
    EXPECT_EQ(storage(playerOffice()).amount(kOre), 0u);
    EXPECT_EQ(storage(playerOffice()).valueD(kOre), 0u);
    EXPECT_EQ(storage(playerOffice()).amount(kMetal), 3u);
    EXPECT_EQ(playerOffice().settings.slotValueA[0], 350u);
    EXPECT_NE(playerOffice().settings.changeMask & OfficeSettings::kSlotChanged, 0u);
    // The stock's 40, the ore's 12 (8 x 1500 / 1000) and the labour of 80.
    EXPECT_FLOAT_EQ(storage(playerOffice()).price(kMetal), 132.0f / 3.0f);
    EXPECT_EQ(playerOffice().balance->valueC() & 0x1, 0x1u) << "the ore ran short";
    EXPECT_NE(playerOffice().balance->changeBits() & OfficeBalance::kValueCChanged, 0u);

    // Half the ore: a part stays in the storage as its fraction.
    storage(playerOffice()).setGoods(kOre, 5, 8.0f);
    storage(playerOffice()).setValueD(kOre, 300);
    setSlot(playerOffice(), 0, kMetal, 2, 2, 0); // 200 parts take 400
    produce();
    EXPECT_EQ(storage(playerOffice()).amount(kOre), 4u);
    EXPECT_EQ(storage(playerOffice()).valueD(kOre), 900u);
    EXPECT_EQ(playerOffice().settings.slotValueA[0], 200u);
    // The shortage flag of the day before is taken back once the ore suffices.
    EXPECT_EQ(playerOffice().balance->valueC() & 0x1, 0u);
}

TEST_F(OfficeProductionTest, APlayersDayFlagsItsShortagesAndStartsANewBalanceDay)
{
    struct Case {
        std::string name;
        std::uint16_t workers;
        std::uint8_t efficiency;
        std::uint32_t satisfaction;
        std::uint32_t quietUntil;
        std::uint32_t flags;
    };
    const std::uint32_t now = kNow;
    // Of ten places, 9 filled are enough at an efficiency of 100 and 8 are not; at 90, 8 are
    // enough and 7 are not. An efficiency below 100 sets 0x8 by itself. A shortage of workers sets
    // 0x2 only from a satisfaction of 4 upwards and once the quiet step is reached, with that step
    // included.
    const std::vector<Case> cases = {
        {"a full slot", 10, 100, 4, 0, 0},
        {"a short slot at full efficiency is short of workers", 8, 100, 4, 0, 0x2},
        {"90 per cent at full efficiency is enough", 9, 100, 4, 0, 0},
        {"a lowered efficiency asks for fewer", 8, 90, 4, 0, 0x8},
        {"and is flagged", 7, 90, 4, 0, 0x8 | 0x2},
        {"a discontented town does not hear of the shortage", 5, 100, 3, 0, 0},
        {"nor before the office's quiet step", 5, 100, 5, now + 1, 0},
        {"at the quiet step it does", 5, 100, 5, now, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSlot(playerOffice(), 0, kMetal, c.workers, 10);
        playerOffice().settings.efficiency[0] = c.efficiency;
        town().setWealth(c.satisfaction);
        playerOffice().valueA = c.quietUntil;
        OfficeBalance& balance = *playerOffice().balance;
        balance.initialize(&playerOffice(), 0);
        // These two bits belong to the daily costs, while production owns 0x1, 0x2 and 0x8. Each
        // routine must leave the other's bits alone, as both write to the same word.
        balance.setValueC(0x40 | 0x4);
        // Production clears this mark and the daily costs turn it into flag 0x40, so it has to be
        // set between the two to be seen.
        balance.setByteA(1);

        produce();

        EXPECT_EQ(balance.valueC(), c.flags | 0x40 | 0x4) << "the day's flags alone change";
        EXPECT_EQ(balance.period(), 1u);
        EXPECT_EQ(balance.byteA(), 0u) << "the waiting for goods is the day's";
    }
}

TEST_F(OfficeProductionTest, APlayersMoneyStopsAtTheEndsOfItsRange)
{
    setSlot(playerOffice(), 0, kMetal, 10, 10);
    // The money is brought to zero first, so that adding the lowest value lands exactly on the end
    // of the range. Five above it, a cost of 80 would wrap round to a large fortune if it were not
    // held at the limit.
    player().addMoney(-player().money(), 0);
    player().addMoney(std::numeric_limits<std::int32_t>::min(), 0);
    player().addMoney(5, 0); // less than the day's 80

    produce();

    EXPECT_EQ(player().money(), std::numeric_limits<std::int32_t>::min());
    EXPECT_NE(player().changeBits() & Database::Trader::kMoneyChanged, 0u);
}

TEST_F(OfficeProductionTest, WithoutABarrelSizeNoWholeUnitsAreMadeAndTheRulesAreReported)
{
    const RecordedReports reports;
    // The barrel size is the divisor that turns parts into units. At 0 there is nothing to split
    // by, so stock and remainders are expected to stay as they are.
    trade().barrelSize = 0;
    setSlot(merchantOffice(), 0, kMetal, 10, 10, 700);
    setSlot(playerOffice(), 0, kMetal, 10, 10, 700);
    const std::int32_t before = player().money();

    produce();

    EXPECT_EQ(storage(merchantOffice()).amount(kMetal), 0u);
    EXPECT_EQ(storage(playerOffice()).amount(kMetal), 0u);
    EXPECT_EQ(merchantOffice().settings.slotValueA[0], 700u);
    EXPECT_EQ(playerOffice().settings.slotValueA[0], 700u);
    EXPECT_EQ(player().money(), before - 30 - 50) << "the day's costs are paid all the same";
    // Both offices meet the missing size, but the day gives one report and not one for each
    // office.
    EXPECT_EQ(RecordedReports::lines().size(), 1u);
}

// ---- The producers' stores against the market ----

class ProducerStockTest : public OfficeProductionTest {
protected:
    void SetUp() override
    {
        // The base comes first, as the market belongs to the town that it builds.
        OfficeProductionTest::SetUp();
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            // The same four thresholds for each good and an empty market: a test then only has to
            // stock the good it is about, and an empty market has nothing to give to the stores.
            market().setStockThresholds(good, {10, 20, 30, 40});
            market().setGoods(good, 0, 0.0f);
        }
    }

public:
    // Reviews are not carried out at once but put into the event queue, so the test counts the
    // waiting events of that kind.
    std::size_t reviews()
    {
        std::size_t count = 0;
        m_server.eventQueue().forEach([&count](const Server::Event& event) {
            count += event.kind() == Server::kOfficeReview ? 1 : 0;
        });
        return count;
    }
    void balance() { Server::DbAccess::balanceTownProducerStocks(m_server, town()); }
};

TEST_F(ProducerStockTest, TheEfficiencyFollowsTheMarketAndIdleBusinessesAreReviewed)
{
    struct Case {
        std::string name;
        std::uint32_t stock;
        std::uint8_t efficiency;
        std::uint16_t workers;
        std::uint16_t capacity;
        std::uint8_t efficiencyAfter;
        std::size_t reviews;
    };
    // The third threshold, 30, still raises the efficiency by 1; 31 lowers it. Above the fourth,
    // 40, a review also needs at least ten idle places, one whole business, and more than one
    // business. With 30 workers on 20 places the difference is negative and must not be taken for
    // a large idle number.
    const std::vector<Case> cases = {
        {"at the third threshold the producers work harder", 30, 50, 20, 20, 51, 0},
        {"but not beyond 100", 30, 100, 20, 20, 100, 0},
        {"above it they slow down", 31, 50, 20, 20, 49, 0},
        {"not below 0", 31, 0, 20, 20, 0, 0},
        {"above the fourth with a whole idle business of several", 41, 50, 10, 20, 49, 1},
        {"an idle business that is the only one is kept", 41, 50, 0, 10, 49, 0},
        {"less than a business idle", 41, 50, 11, 20, 49, 0},
        {"more workers than places", 41, 50, 30, 20, 49, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.eventQueue().clear();
        market().setGoods(kMetal, c.stock, 1.0f);
        setSlot(merchantOffice(), 0, kMetal, c.workers, c.capacity);
        merchantOffice().settings.efficiency[0] = c.efficiency;
        // Forty idle places would call for a review if players' offices were looked at, so the
        // expected counts also show that they are passed over.
        setSlot(playerOffice(), 0, kMetal, 0, 40);
        playerOffice().settings.efficiency[0] = 70;

        balance();

        EXPECT_EQ(merchantOffice().settings.efficiency[0], c.efficiencyAfter);
        // At 100 and at 0 the value cannot move, and an unchanged efficiency is not marked for
        // sending.
        EXPECT_EQ(merchantOffice().settings.changeMask != 0, c.efficiency != c.efficiencyAfter);
        EXPECT_EQ(reviews(), c.reviews);
        EXPECT_EQ(playerOffice().settings.efficiency[0], 70) << "a player's office is its own";
    }
}

TEST_F(ProducerStockTest, TheStoresMeetTheirLimitsThroughTheMarket)
{
    struct Case {
        std::string name;
        std::uint32_t held;
        std::uint32_t limit;
        std::uint32_t market;
        bool shipyard;
        std::uint32_t heldAfter;
        std::uint32_t marketAfter;
    };
    // The normal basic need is 5, a shipyard town's 15.
    const std::vector<Case> cases = {
        {"the excess goes to a market at the fourth threshold", 12, 5, 40, false, 5, 47},
        {"and is dropped above it", 12, 5, 41, false, 5, 41},
        {"a short store takes what the market has beyond its basic need", 2, 10, 9, false, 6, 5},
        {"up to its limit", 2, 10, 30, false, 10, 22},
        {"the shipyard's need comes first", 2, 10, 17, true, 4, 15},
        {"a market at its basic need gives nothing", 2, 10, 5, false, 2, 5},
        {"a full store is left alone", 10, 10, 30, false, 10, 30},
    };
    trade().basicNeedNormal[kCoal] = 5;
    trade().basicNeedShipyard[kCoal] = 15;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shipyard of an earlier case would raise the basic need of the later ones, so it is
        // removed each time.
        town().shipYard = nullptr;
        if (c.shipyard) {
            town().shipYard = Core::makeRef<Database::ShipYard>();
            town().shipYard->initialize(&town());
        }
        storage(merchantOffice()).setGoods(kCoal, c.held, 3.0f);
        storage(merchantOffice()).setLimit(kCoal, c.limit);
        market().setGoods(kCoal, c.market, 6.0f);
        storage(playerOffice()).setGoods(kCoal, 0, 0.0f);
        // A limit of 50 with an empty store would draw coal from the market if the player's
        // storage were treated like a producer's.
        storage(playerOffice()).setLimit(kCoal, 50);

        balance();

        EXPECT_EQ(storage(merchantOffice()).amount(kCoal), c.heldAfter);
        EXPECT_EQ(market().amount(kCoal), c.marketAfter);
        // Any movement, in or out, sets the producer's price to 0, even where goods remain; a
        // store that is left alone keeps its 3.
        EXPECT_EQ(storage(merchantOffice()).price(kCoal), c.held == c.heldAfter ? 3.0f : 0.0f);
        EXPECT_EQ(market().price(kCoal), 6.0f) << "the market's price stays";
        EXPECT_EQ(storage(playerOffice()).amount(kCoal), 0u) << "a player's storage is not filled";
    }

    // The market's last unit clears its price.
    storage(merchantOffice()).setGoods(kCoal, 0, 0.0f);
    // Without a basic need the market may be emptied. The store's limit is still the 10 of the
    // last case, so it takes all 3 units.
    trade().basicNeedNormal[kCoal] = 0;
    market().setGoods(kCoal, 3, 6.0f);
    balance();
    EXPECT_EQ(market().amount(kCoal), 0u);
    EXPECT_EQ(market().price(kCoal), 0.0f);
}

TEST_F(ProducerStockTest, ATownWithoutAMarketIsLeftAlone)
{
    Database::Office& office = merchantOffice();
    // The merchant's office is listed in a second town for this one call. At a stock on either
    // side of the threshold its efficiency would move by 1, so a plain 50 shows that nothing was
    // done.
    town(1).offices.push_back(&office);
    setSlot(office, 0, kMetal, 10, 10);
    office.settings.efficiency[0] = 50;
    Server::DbAccess::balanceTownProducerStocks(m_server, town(1));
    EXPECT_EQ(office.settings.efficiency[0], 50);
    // The office is taken out again so that it does not stay listed under two towns.
    town(1).offices.clear();
}

// ---- The offices' daily costs ----

class OfficeCostTest : public OfficeProductionTest {
protected:
    void SetUp() override
    {
        OfficeProductionTest::SetUp();
        // Rent is per resident and indexed by class, rich first; upkeep is per house and indexed
        // by the house's style.
        m_rules->buildings.rent = {3, 2, 1};
        m_rules->buildings.upkeep = {5, 8, 10, 12, 13, 14, 15, 16, 17, 18};
        trade().baseCosts = 50;
        trade().guardWage = 5;
        trade().administratorWage = 50;
        // One rate for each difficulty, charged for each unit above the capacity of 100.
        trade().storageRent = {0.1f, 0.25f, 0.5f};
        storage(playerOffice()).setCapacity(100);
        market().setCountValue(2000);
        town().setWealth(4);
        // The tests look into this set to see what would be sent to the clients, so it has to
        // exist before the costs are booked.
        m_server.clients().createSyncSet();
    }

public:
    void book() { Server::DbAccess::bookOfficeDailyCosts(m_server, town()); }
    OfficeBalance& balance() { return *playerOffice().balance; }
};

TEST_F(OfficeCostTest, HousesPayRentByTheirClassAndUpkeepByTheirStyle)
{
    addBuilding(kHouse, &playerOffice(), 8, 40);  // rich: 3 each
    addBuilding(kHouse, &playerOffice(), 5, 30);  // middle: 2 each
    addBuilding(kHouse, &playerOffice(), 1, 20);  // poor: 1 each
    addBuilding(kHouse, &playerOffice(), 0, 0);   // empty
    addBuilding(kDepot, &playerOffice());
    addBuilding(kDepot, &playerOffice());
    const std::int32_t before = player().money();

    book();

    const std::int32_t rent = 40 * 3 + 30 * 2 + 20;
    // Styles 8, 5, 1 and 0 pick 17, 14, 8 and 5. The empty house brings no rent but costs its
    // upkeep.
    const std::int32_t upkeep = 17 + 14 + 8 + 5;
    EXPECT_EQ(total(balance(), kRent), rent);
    // Upkeep and the base cost of 50 for each of the two depots go into the same series.
    EXPECT_EQ(total(balance(), kBusiness), -upkeep - 2 * 50);
    EXPECT_EQ(player().money(), before + rent - upkeep - 100);
    EXPECT_EQ(total(*merchantOffice().balance, kRent), 0) << "the merchant has no houses";
}

TEST_F(OfficeCostTest, StorageBeyondItsCapacityPaysRentByDifficulty)
{
    struct Case {
        std::uint32_t difficulty;
        std::uint32_t stock;
        std::int32_t rent;
    };
    // The rent is truncated: 39 units over at 0.1, 0.25 and 0.5 give 3, 9 and 19. A difficulty of
    // 3 has no rate of its own and uses the last one. Five units over at 0.1 come to 0, yet the
    // storage still counts as too full.
    const std::vector<Case> cases = {
        {0, 100, 0}, {0, 139, 3}, {1, 139, 9}, {2, 139, 19}, {3, 139, 19}, {0, 105, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", stock " << c.stock);
        world().setSettingsFlags(c.difficulty << Database::World::kDifficultyShift);
        storage(playerOffice()).setGoods(kCoal, c.stock, 1.0f);
        balance().initialize(&playerOffice(), 0);
        const std::int32_t before = player().money();
        // Without this the storage entered by an earlier case would still be in the set, and a
        // stock within its capacity would seem to be sent.
        m_server.clients().syncSet()->clear();

        book();

        EXPECT_EQ(total(balance(), kStorageRent), -c.rent);
        EXPECT_EQ(player().money(), before - c.rent);
        const bool over = c.stock > 100;
        EXPECT_EQ((balance().valueC() & 0x4) != 0, over);
        EXPECT_EQ(m_server.clients().syncSet()->contains(&storage(playerOffice())), over);
    }
}

TEST_F(OfficeCostTest, GuardsAndTheAdministratorArePaidAndTheAdministratorsDaysCounted)
{
    // Three guards at 5 make 15 a day.
    playerOffice().settings.byteA = 3;
    const std::int32_t before = player().money();
    playerOffice().storeKeeper = Core::makeRef<Database::StoreKeeper>();

    // Twelve days with the administrator, then five without.
    for (int day = 0; day < 17; ++day) {
        // The keeper is removed before the booking of day 12, so days 0 to 11 are the twelve paid
        // ones.
        if (day == 12) {
            playerOffice().storeKeeper = Core::RefPtr<Database::StoreKeeper>();
        }
        book();
        // No production runs here, so the test moves the balance on itself; otherwise each booking
        // would fall on the same day.
        balance().advancePeriod();
        if (day == 11) {
            // The first number counts the days with an administrator among the last thirty, the
            // second among the last ten, which is why it stops at 10. After day 16 the last ten
            // days are 7 to 16, and five of them had one.
            EXPECT_EQ(balance().bytePair(), (std::array<std::uint8_t, 2>{12, 10}));
        }
    }
    EXPECT_EQ(balance().bytePair(), (std::array<std::uint8_t, 2>{12, 5}));
    EXPECT_EQ(player().money(), before - 17 * 15 - 12 * 50);
    EXPECT_EQ(total(balance(), kGuards), -17 * 15);

    // Thirty days on, the first marks are gone again.
    for (int day = 0; day < 30; ++day) {
        book();
        balance().advancePeriod();
    }
    EXPECT_EQ(balance().bytePair(), (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(balance().valueB(), 0u);
}

TEST_F(OfficeCostTest, TheBalanceFlagsTellOfTheTownAndOnlyChangesAreSent)
{
    struct Case {
        std::string name;
        std::function<void(OfficeCostTest&)> setUp;
        std::uint32_t flags;
    };
    // Each case changes one thing in the quiet town. Blockade, storm, plague and siege share the
    // flag 0x100, while the others have a bit each. A town of 9901 is large enough for 0x80,
    // unless its building stage has reached 3.
    const std::vector<Case> cases = {
        {"a quiet town", [](OfficeCostTest&) {}, 0},
        {"a blockade is trouble", [](OfficeCostTest& t) { t.town().status.blockadeValue = 4; }, 0x100},
        {"and so is a storm", [](OfficeCostTest& t) { t.town().status.statusType = 6; }, 0x100},
        {"a plague", [](OfficeCostTest& t) { t.town().status.flagWord = 0x2; }, 0x100},
        {"a siege", [](OfficeCostTest& t) { t.town().status.flagWord = kSiege; }, 0x100},
        {"an overcrowded town", [](OfficeCostTest& t) { t.town().status.flagWord = 0x20; }, 0x10},
        {"a discontented town", [](OfficeCostTest& t) { t.town().setWealth(3); }, 0x20},
        {"a large town that may not grow", [](OfficeCostTest& t) { t.market().setCountValue(9901); }, 0x80},
        {"a large town whose church has grown may",
         [](OfficeCostTest& t) {
             t.market().setCountValue(9901);
             t.town().status.buildingStage = 3;
         },
         0},
        {"a site of the office waits for goods", [](OfficeCostTest& t) { t.balance().setByteA(1); }, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        town().status.blockadeValue = 0;
        town().status.statusType = 1;
        town().status.flagWord = 0;
        town().setWealth(4);
        town().status.buildingStage = 0;
        market().setCountValue(2000);
        balance().initialize(&playerOffice(), 0);
        // All of the costs' town flags from 0x10 to 0x100 start set, so a quiet town has to clear
        // them. The production's three bits start set too and must survive.
        balance().setValueC(0x1 | 0x2 | 0x8 | 0x1F0);
        // The change comes after the resets and after the new start of the balance, which would
        // otherwise undo it.
        c.setUp(*this);

        book();

        EXPECT_EQ(balance().valueC(), c.flags | 0x1 | 0x2 | 0x8) << "the production's flags stay";
    }

    // A day that changes nothing leaves the balance out of the clients' synchronisation.
    m_server.clients().syncSet()->clear();
    // The case before left its own marks on the balance, so both the set and the change bits are
    // emptied before the quiet day.
    balance().clearChangeBits();
    book();
    EXPECT_EQ(balance().changeBits(), 0u);
    EXPECT_FALSE(m_server.clients().syncSet()->contains(&balance()));
    // One guard brings a cost of 5, which is enough of a change for the balance to be sent.
    playerOffice().settings.byteA = 1;
    book();
    EXPECT_TRUE(m_server.clients().syncSet()->contains(&balance()));
}

// ---- The client's world follows ----

TEST(OfficeProductionWorldTest, DaysOfProductionAndCostsLeaveTheClientWithTheServersWorld)
{
    TestSupport::RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        for (const auto& town : w.towns()) {
            for (const auto& office : town->offices) {
                Server::DbAccess::refreshOfficeStatistics(server.context(), *office);
                for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
                    // A slot whose good lies outside the range of goods is not in use and is
                    // skipped.
                    if (office->settings.slotGood[slot] < Database::kGoodCount) {
                        // Full slots make sure that there is production and that wages fall due.
                        // The places are read after the statistics have been refreshed.
                        office->settings.worker[slot] = office->settings.workerMax[slot];
                        // The slots are written directly here, so the change has to be marked by
                        // hand, one bit for each slot, or the client would not hear of it.
                        office->settings.changeMask |= OfficeSettings::kSlotChanged << slot;
                    }
                }
                office->settings.byteA = 2;
                office->settings.changeMask |= OfficeSettings::kByteAChanged;
            }
        }
    });
    // The two worlds must agree before the first day; otherwise a later difference could not be
    // put down to production or costs.
    ASSERT_TRUE(world.clientAgrees());
    std::uint32_t firstPeriod = 0;
    world.run([&](Server::ServerData&, Database::World& w) {
        firstPeriod = TestSupport::RuleWorld::town(w, 0).offices.at(0)->balance->period();
    });
    for (int day = 0; day < 3; ++day) {
        world.run([](Server::ServerData& server, Database::World& w) {
            for (const auto& town : w.towns()) {
                // Production comes first because it moves the balance to the new day, on which the
                // costs are then booked. The stores are balanced after it, with the day's output
                // already in them.
                Server::DbAccess::produceOfficeGoods(server.context(), *town);
                Server::DbAccess::balanceTownProducerStocks(server, *town);
                Server::DbAccess::bookOfficeDailyCosts(server, *town);
            }
        });
        // Checking after each day shows on which one the worlds part.
        EXPECT_TRUE(world.clientAgrees()) << "day " << day;
    }
    world.run([&](Server::ServerData&, Database::World& w) {
        const Database::Office& office = *TestSupport::RuleWorld::town(w, 0).offices.at(0);
        // The period runs round in thirty days: a start at 28 ends at 1.
        EXPECT_EQ(office.balance->period(), (firstPeriod + 3) % 30) << "the player's office had three days";
        EXPECT_LT(office.balance->category(kWages)[OfficeBalance::kTotalSum], 0) << "and paid its workers";
    });
}

} // namespace
