// Market prices and goods transfer over a small world: the factor along the curve, areas under
// it, buying and selling, what a budget buys, what a trader can afford, moving goods with their
// average price, the price limits, the band totals of the world's markets and the shortfall rule.
// Curves and thresholds are chosen so that most areas are exact in 32-bit reals.
#include "shared/SharedFixture.h"

#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"

#include <array>
#include <memory>
#include <vector>

namespace {

namespace DbAccess = Shared::DbAccess;
using Database::GoodsContainer;
using Database::TradeContainer;
using DbAccess::PricedAmount;
using DbAccess::PriceFactors;

// Checks the market arithmetic against prices worked out by hand. A price is the base price times
// the area under a five-point factor curve, taken over the stock levels a trade passes through:
// selling moves the stock up, buying moves it down. The fixture holds one price table, world,
// market and trader, and the goods below differ in base price and in whose curve they use. Later
// tests build on the same areas: budgets invert them, quotes clamp them to money or units held,
// and material costs add a price for units the market lacks. Transfers and stock values work on
// goods containers and their average prices instead.
constexpr std::uint32_t kGrain = 3;     // base 10, the world's curve
constexpr std::uint32_t kSalt = 5;      // base 33, the world's curve
constexpr std::uint32_t kCloth = 7;     // base 10, a rising curve of its own
constexpr std::uint32_t kSpice = 9;     // base 25, a flat curve of 2.36 of its own
constexpr std::uint32_t kUnpriced = 11; // base 0
// Goods are numbered 0 to 19, so 20 is the first number past the end; the functions answer it with
// zero or an empty result.
constexpr std::uint32_t kNoGood = 20;

// The five factors apply at stock 0 and at the four thresholds; beyond the last threshold the
// fifth one holds. With kThresholds, grain costs 2.0 times its base in an empty market, 1.0 times
// at 16 units and 0.5 times from 64 up.
const PriceFactors kFalling = {2.0f, 1.5f, 1.0f, 0.75f, 0.5f};
const PriceFactors kRising = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f};
const TradeContainer::Thresholds kThresholds = {8, 16, 32, 64};

// SetUp leaves the market without stock, so each test sets the amounts it needs. Only cloth and
// spice get production entries with curves of their own; grain and salt fall back to the world's
// curve.
class GoodsTradeTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        m_tables = Core::makeRef<Shared::DataMgr>();
        auto& prices = m_tables->goodsPrices.standardPrices;
        prices[kGrain] = 10;
        prices[kSalt] = 33;
        prices[kCloth] = 10;
        prices[kSpice] = 25;

        m_world = Core::makeRef<Database::World>();
        m_world->setDefaultPriceCurve(kFalling);
        m_market = Core::makeRef<TradeContainer>();
        for (std::uint32_t good = 0; good < 20; ++good) {
            m_market->setStockThresholds(good, kThresholds);
        }
        // Entries are searched from 0 up to the first empty one, so cloth in entry 0 must stay
        // filled for spice in entry 1 to be found.
        m_market->setProductionEntry(0, {kCloth, 0, kRising});
        m_market->setProductionEntry(1, {kSpice, 0, {2.36f, 2.36f, 2.36f, 2.36f, 2.36f}});
        m_trader = Core::makeRef<Database::Trader>();
        // Pricing for a trader takes the world, and with it the default curve, from here.
        m_trader->world = m_world.get();
    }
    void TearDown() override
    {
        SharedFixture::TearDown();
    }

    void stock(std::uint32_t good, std::uint32_t amount) { m_market->setGoods(good, amount, -1.0f); }
    // Money outside any counted kind of movement.
    void giveMoney(std::int32_t money) { m_trader->addMoney(money - m_trader->money(), 0); }

    Core::RefPtr<Shared::DataMgr> m_tables;
    Core::RefPtr<Database::World> m_world;
    Core::RefPtr<TradeContainer> m_market;
    Core::RefPtr<Database::Trader> m_trader;
};

TEST_F(GoodsTradeTest, TheCurveIsTheMarketsOwnUpToItsFirstEmptyEntryOrTheWorlds)
{
    EXPECT_EQ(DbAccess::priceCurve(*m_market, kGrain, *m_world), kFalling);
    EXPECT_EQ(DbAccess::priceCurve(*m_market, kCloth, *m_world), kRising);
    m_market->setProductionEntry(0, {});
    EXPECT_EQ(DbAccess::priceCurve(*m_market, kSpice, *m_world), kFalling) << "entries after an empty one do not count";
}

TEST_F(GoodsTradeTest, TheFactorRunsLinearlyBetweenTheThresholds)
{
    struct Case {
        std::uint32_t stock;
        float factor;
    };
    for (const Case& c : {Case{0, 2.0f}, Case{4, 1.75f}, Case{8, 1.5f}, Case{12, 1.25f}, Case{16, 1.0f},
                          Case{24, 0.875f}, Case{32, 0.75f}, Case{48, 0.625f}, Case{64, 0.5f}, Case{5000, 0.5f}}) {
        // Each sample is a straight blend of its two neighbours: 24 lies halfway from 16 to 32, so
        // the factor is halfway from 1.0 to 0.75, which is 0.875.
        EXPECT_EQ(bits(DbAccess::priceFactor(*m_world, kGrain, *m_market, c.stock)), bits(c.factor)) << c.stock;
    }
    EXPECT_EQ(bits(DbAccess::priceFactor(*m_world, kNoGood, *m_market, 4)), bits(0.0f));
    EXPECT_EQ(DbAccess::unitPrice(*m_tables, 4, *m_market, kNoGood, *m_world), 0);
}

TEST_F(GoodsTradeTest, AreasSumTheTrapezoidsOfEverySegmentCrossed)
{
    struct Case {
        std::uint32_t from;
        std::uint32_t to;
        float area;
    };
    for (const Case& c : {Case{0, 8, 14.0f}, Case{4, 12, 12.0f}, Case{0, 64, 58.0f}, Case{64, 68, 2.0f},
                          Case{56, 72, 8.25f}, Case{7, 7, 0.0f}, Case{9, 3, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        // Each segment adds its width times the mean of its end factors. From 4 to 12 that is 4 x
        // 1.625 + 4 x 1.375 = 12. From 56 to 72 it is 8 x 0.53125 up to the threshold and 8 x 0.5
        // beyond it, 8.25 in all. An empty or reversed range has no area.
        EXPECT_EQ(bits(DbAccess::curveIntegral(c.from, c.to, kFalling, kThresholds)), bits(c.area));
    }
}

TEST_F(GoodsTradeTest, SellingAndBuyingPriceTheAreaOnce)
{
    stock(kGrain, 4);
    // The stock goes from 4 to 12, an area of 12, times the base price of 10.
    EXPECT_EQ(DbAccess::sellPrice(*m_tables, *m_world, kGrain, *m_market, 8), 120)
        << "from below the first threshold past it";
    // Buying runs from 4 down to 0: 4 x 1.875 = 7.5, times 10.
    EXPECT_EQ(DbAccess::buyPrice(*m_tables, *m_world, kGrain, *m_market, 4), 75);
    EXPECT_EQ(DbAccess::buyPrice(*m_tables, *m_world, kGrain, *m_market, 10), 75) << "only the stock is priced";
    EXPECT_EQ(DbAccess::buyPrice(*m_tables, *m_world, kGrain, *m_market, 0xFFFFFFFF), 75);

    // Above the fourth threshold each unit costs F4 times the base price, truncated once.
    stock(kSalt, 100);
    // 3 x 0.5 x 33 = 49.5 becomes 49. Truncating each unit's 16.5 first would give 48.
    EXPECT_EQ(DbAccess::buyPrice(*m_tables, *m_world, kSalt, *m_market, 3), 49);
    EXPECT_EQ(DbAccess::sellPrice(*m_tables, *m_world, kSalt, *m_market, 3), 49);
    // With 100 in stock only 0xFFFFFFFF - 100 more units fit, so a larger sale is cut to that
    // amount before pricing; otherwise the level after the sale would wrap round to a small
    // number.
    EXPECT_EQ(DbAccess::sellPrice(*m_tables, *m_world, kSalt, *m_market, 0xFFFFFFFF),
              DbAccess::sellPrice(*m_tables, *m_world, kSalt, *m_market, 0xFFFFFFFF - 100))
        << "the stock after a sale stays within 32 bits";
    EXPECT_EQ(DbAccess::sellPrice(*m_tables, *m_world, kNoGood, *m_market, 3), 0);
    EXPECT_EQ(DbAccess::buyPrice(*m_tables, *m_world, kNoGood, *m_market, 3), 0);
}

TEST_F(GoodsTradeTest, ABudgetBuysFromTheTopOfTheStockDown)
{
    stock(kGrain, 100);
    struct Case {
        std::int32_t money;
        PricedAmount bought;
    };
    // The 36 units above the last threshold cost 5 each. Of 300, they take 180; the remaining 120
    // is 12 curve units, which at the segment's higher factor 0.75 buy 16 more, 52 in all. The
    // whole stock has an area of 18 + 58 = 76, hence 760.
    const std::vector<Case> cases = {
        {73, {14, 70}},      // within the flat top: 7.3 curve units buy 14 at 0.5
        {300, {52, 300}},    // the top, then 16 of the falling segment priced at its higher factor
        {10000, {100, 760}}, // everything, at the price of buying it all
        {0, {0, 0}},         {-5, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        EXPECT_EQ(DbAccess::amountForBudget(*m_tables, *m_world, kGrain, *m_market, c.money), c.bought);
    }
    EXPECT_EQ(DbAccess::buyPrice(*m_tables, *m_world, kGrain, *m_market, 100), 760);

    // A rising curve: the units solve a quadratic within the segment (q about 4.3).
    stock(kCloth, 24);
    // A budget that runs out inside a sloped segment is reported as spent in full, 50 here and 300
    // above, while on the flat top the price covers whole units only, 70 out of 73.
    EXPECT_EQ(DbAccess::amountForBudget(*m_tables, *m_world, kCloth, *m_market, 50), (PricedAmount{4, 50}));

    // With a first threshold of 0 the budget can reach an empty market: what it bought stands.
    m_market->setStockThresholds(kGrain, {0, 16, 32, 64});
    stock(kGrain, 20);
    // The first segment now has no width and the curve starts at 1.5. The area is 4 x 0.96875 + 16
    // x 1.25 = 23.875, so all 20 units cost 238.
    EXPECT_EQ(DbAccess::amountForBudget(*m_tables, *m_world, kGrain, *m_market, 1000), (PricedAmount{20, 238}));
    EXPECT_EQ(DbAccess::buyPrice(*m_tables, *m_world, kGrain, *m_market, 20), 238);

    // A good without a base price is free: the whole stock at 0, without dividing by it.
    stock(kUnpriced, 12);
    EXPECT_EQ(DbAccess::amountForBudget(*m_tables, *m_world, kUnpriced, *m_market, 50), (PricedAmount{12, 0}));
    EXPECT_EQ(DbAccess::amountForBudget(*m_tables, *m_world, kNoGood, *m_market, 50), (PricedAmount{}));
}

TEST_F(GoodsTradeTest, ATraderGetsTheStockHisMoneyCovers)
{
    stock(kGrain, 4);
    giveMoney(1000);
    EXPECT_EQ(DbAccess::affordableAmount(*m_tables, *m_market, kGrain, 10, *m_trader), (PricedAmount{4, 75}));
    // Money equal to the price is enough: 75 still buys all 4 units.
    giveMoney(75);
    EXPECT_EQ(DbAccess::affordableAmount(*m_tables, *m_market, kGrain, 10, *m_trader), (PricedAmount{4, 75}));

    stock(kGrain, 100);
    giveMoney(73);
    const PricedAmount bought = DbAccess::affordableAmount(*m_tables, *m_market, kGrain, 50, *m_trader);
    EXPECT_EQ(bought, (PricedAmount{14, 70}));
    // Fifteen units at 5 each would cost 75.
    EXPECT_GT(DbAccess::buyPrice(*m_tables, *m_world, kGrain, *m_market, bought.amount + 1), 73)
        << "one more is beyond the money";

    for (const std::int32_t money : {0, -40}) {
        giveMoney(money);
        EXPECT_EQ(DbAccess::affordableAmount(*m_tables, *m_market, kGrain, 50, *m_trader), (PricedAmount{})) << money;
    }
    giveMoney(1000);
    EXPECT_EQ(DbAccess::affordableAmount(*m_tables, *m_market, kNoGood, 5, *m_trader), (PricedAmount{}));
    // Without a world there is no default curve to price by, so the trader gets nothing although
    // he has 1000.
    m_trader->world.reset();
    EXPECT_EQ(DbAccess::affordableAmount(*m_tables, *m_market, kGrain, 5, *m_trader), (PricedAmount{}));
}

TEST_F(GoodsTradeTest, TheQuoteClampsAPurchaseToTheMoneyAndASaleToTheUnitsHeld)
{
    struct Case {
        const char* what;
        bool sell;
        std::uint32_t stock;
        std::uint32_t amount;
        std::int32_t money; // a purchase's
        std::uint32_t held; // a sale's
        PricedAmount quote;
    };
    // For a purchase the stock and then the money limit the amount; for a sale only the units held
    // do. Selling 4 from a stock of 4 covers an area of 4 x 1.625 = 6.5, so 65. Selling 2 covers 2
    // x 1.6875 = 3.375, and 33.75 is cut to 33.
    const Case cases[] = {
        {"enough money: the whole stock", false, 4, 10, 1000, 0, {4, 75}},
        {"money for exactly the stock", false, 4, 10, 75, 0, {4, 75}},
        {"money for part: the units it covers", false, 100, 50, 73, 0, {14, 70}},
        {"no money", false, 100, 50, 0, 0, {}},
        {"debts", false, 100, 50, -40, 0, {}},
        {"nothing asked", false, 100, 0, 1000, 0, {0, 0}},
        {"a sale of units held", true, 4, 4, 0, 30, {4, 65}},
        {"a sale beyond the units held", true, 4, 10, 0, 2, {2, 33}},
        {"a sale of nothing held", true, 4, 10, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stock(kGrain, c.stock);
        const PricedAmount quote =
            c.sell ? DbAccess::quoteSale(*m_tables, *m_world, *m_market, kGrain, c.amount, c.held)
                   : DbAccess::quotePurchase(*m_tables, *m_world, *m_market, kGrain, c.amount, c.money);
        EXPECT_EQ(quote, c.quote);
        if (!c.sell) {
            // affordableAmount reads the money from the trader, so it has to be set for each case
            // before the call.
            giveMoney(c.money);
            EXPECT_EQ(DbAccess::affordableAmount(*m_tables, *m_market, kGrain, c.amount, *m_trader), c.quote)
                << "the trader's form quotes alike";
        }
    }
}

TEST_F(GoodsTradeTest, TransfersCarryThePriceIntoTheReceiversAverage)
{
    GoodsContainer cargo;
    GoodsContainer store;
    store.setGoods(kGrain, 10, 2.5f);
    // Filling the store has already marked it as changed; clearing here means the bits checked
    // below come from the transfer alone.
    store.clearChangeBits();

    // The receiver comes first and the giver second, and the last argument is the price of the
    // whole lot, not of one unit. The giver's own average stays as it was while it still holds
    // some of the good.
    DbAccess::transferGoods(kGrain, cargo, store, 4, 30);
    EXPECT_EQ(cargo.amount(kGrain), 4u);
    EXPECT_EQ(bits(cargo.price(kGrain)), bits(7.5f)) << "an empty receiver gets price / amount";
    EXPECT_EQ(store.amount(kGrain), 6u);
    EXPECT_EQ(bits(store.price(kGrain)), bits(2.5f));
    EXPECT_EQ(cargo.total(), 4u);
    EXPECT_EQ(store.total(), 6u);
    EXPECT_EQ(cargo.synchronisedTotal(), 4u);
    EXPECT_EQ(store.synchronisedTotal(), 6u);
    EXPECT_EQ(cargo.changeBits(), GoodsContainer::goodBit(kGrain));
    EXPECT_EQ(store.changeBits(), GoodsContainer::goodBit(kGrain));
    EXPECT_EQ(store.contentsChanged(), 1);

    DbAccess::transferGoods(kGrain, cargo, store, 6, 12);
    EXPECT_EQ(cargo.amount(kGrain), 10u);
    EXPECT_EQ(bits(cargo.price(kGrain)), bits(4.2f)) << "(7.5 x 4 + 12) / 10";
    EXPECT_EQ(store.amount(kGrain), 0u);
    EXPECT_EQ(bits(store.price(kGrain)), bits(0.0f)) << "the whole stock given";

    // Never more than the giver holds: goods are neither made nor owed.
    store.setGoods(kGrain, 3, 1.0f);
    DbAccess::transferGoods(kGrain, cargo, store, 50, 20);
    EXPECT_EQ(cargo.amount(kGrain), 13u);
    EXPECT_EQ(store.amount(kGrain), 0u);
    EXPECT_EQ(cargo.total(), 13u);

    // A price that would make the average negative leaves it.
    GoodsContainer empty;
    store.setGoods(kSalt, 5, 1.0f);
    // The average would become -100 / 5 = -20, so the goods move but the price stays at 0.
    DbAccess::transferGoods(kSalt, empty, store, 5, -100);
    EXPECT_EQ(empty.amount(kSalt), 5u);
    EXPECT_EQ(bits(empty.price(kSalt)), bits(0.0f));

    // No amount, nothing to give, or no good: nothing changes.
    cargo.clearChangeBits();
    store.clearChangeBits();
    DbAccess::transferGoods(kGrain, cargo, store, 0, 10);
    // The store gave away its last grain above, so this call has nothing to move even though it
    // asks for 5.
    DbAccess::transferGoods(kGrain, cargo, store, 5, 10);
    DbAccess::transferGoods(kNoGood, cargo, store, 5, 10);
    DbAccess::transferGoods(40, cargo, store, 5, 10);
    EXPECT_EQ(cargo.changeBits(), 0u);
    EXPECT_EQ(store.changeBits(), 0u);
    EXPECT_EQ(cargo.amount(kGrain), 13u);

    // An amount beyond the stock is valued as the 13 units held.
    EXPECT_EQ(DbAccess::stockValue(20, kGrain, cargo),
              (PricedAmount{13, DbAccess::stockValue(13, kGrain, cargo).price}));
    store.setGoods(kGrain, 6, 2.5f);
    EXPECT_EQ(DbAccess::stockValue(10, kGrain, store), (PricedAmount{6, 15}));
    // 3 x 2.5 = 7.5 is truncated to 7.
    EXPECT_EQ(DbAccess::stockValue(3, kGrain, store), (PricedAmount{3, 7}));
    EXPECT_EQ(DbAccess::stockValue(3, kNoGood, store), (PricedAmount{}));
}

TEST_F(GoodsTradeTest, UnitAndScaledPricesLiftTheProductOverItsRoundingError)
{
    // 25 x 2.36 is 58.9999962 in 32-bit reals.
    EXPECT_EQ(DbAccess::emptyStockPrice(*m_tables, *m_world, kSpice, *m_market), 58);
    EXPECT_EQ(DbAccess::unitPrice(*m_tables, 0, *m_market, kSpice, *m_world), 59);
    EXPECT_EQ(DbAccess::scaledBasePrice(*m_tables, kSpice, 2.36f), 59);
    // The lift is no rounding to the nearest number: 10 x 1.25 = 12.5 still gives 12.
    EXPECT_EQ(DbAccess::unitPrice(*m_tables, 12, *m_market, kGrain, *m_world), 12);
    EXPECT_EQ(DbAccess::emptyStockPrice(*m_tables, *m_world, kGrain, *m_market), 20);
    EXPECT_EQ(DbAccess::guaranteeCost(*m_tables, kGrain, 7, 1.5f), 105);
    EXPECT_EQ(DbAccess::guaranteeCost(*m_tables, kSalt, 3, 0.5f), 49);
    EXPECT_EQ(DbAccess::emptyStockPrice(*m_tables, *m_world, kNoGood, *m_market), 0);
    EXPECT_EQ(DbAccess::scaledBasePrice(*m_tables, kNoGood, 2.0f), 0);
}

TEST_F(GoodsTradeTest, PriceLimitsFindTheStockWhereTheFactorReachesThem)
{
    struct Case {
        float limit;
        std::uint32_t stock;
        std::int32_t toSell; // amountAtPrice
        std::uint32_t toBuy; // amountBelowPrice
    };
    const std::vector<Case> cases = {
        {2.5f, 20, 0, 20}, // above F0: nothing to sell, the whole stock to buy
        {2.0f, 20, 0, 20},
        {1.75f, 0, 4, 0}, // between F0 and F1: the level is 4
        {1.25f, 4, 8, 0}, // the level is 12
        {1.25f, 20, 0, 8},
        {0.625f, 4, 44, 0},          // the level is 48
        {0.5f, 100, 2147483647, 36}, // at F4: never falls below it; buying down to 64
        {0.4f, 100, 2147483647, 0},  // below F4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " at " << c.stock);
        stock(kGrain, c.stock);
        // The limit is turned into the stock level where the factor equals it: 0.625 lies halfway
        // from 0.75 to 0.5, so the level is halfway from 32 to 64, at 48. What can be sold is the
        // distance up to that level and what can be bought the distance down to it, so from a
        // stock of 4 it is 44 and 0.
        EXPECT_EQ(DbAccess::amountAtPrice(*m_world, kGrain, *m_market, c.limit), c.toSell);
        EXPECT_EQ(DbAccess::amountBelowPrice(*m_world, kGrain, *m_market, c.limit), c.toBuy);
    }
    EXPECT_EQ(DbAccess::amountAtPrice(*m_world, kNoGood, *m_market, 1.0f), 0);
    EXPECT_EQ(DbAccess::amountBelowPrice(*m_world, kNoGood, *m_market, 1.0f), 0u);
}

TEST_F(GoodsTradeTest, BandTotalsSumTheFirstBandOfEveryTownsMarket)
{
    auto second = Core::makeRef<TradeContainer>();
    second->setStockThresholds(kGrain, {5, 25, 30, 40});
    second->setStockThresholds(0, {0, 10, 20, 30});
    m_market->setStockThresholds(0, {10, 5, 20, 30}); // falling: the difference wraps
    for (TradeContainer* market : {m_market.get(), second.get(), static_cast<TradeContainer*>(nullptr)}) {
        auto town = Core::makeRef<Database::Town>();
        town->setMarket(market);
        m_world->towns().push_back(town);
    }
    // A missing town in the list and, above, a town without a market must both be skipped.
    m_world->towns().push_back(nullptr);

    std::array<std::int32_t, 20> totals;
    // The -1 must not survive in the sums checked below: the call sets the totals instead of
    // adding to what is there.
    totals.fill(-1);
    DbAccess::worldStockBandTotals(*m_world, totals);
    // A band is the second threshold minus the first: 16 - 8 in one market and 25 - 5 in the
    // other.
    EXPECT_EQ(totals[kGrain], 8 + 20);
    EXPECT_EQ(totals[0], 5) << "(5 - 10) + 10 in 32-bit arithmetic";
    EXPECT_EQ(totals[1], 8 + 0);
}

TEST_F(GoodsTradeTest, MissingMaterialsArePricedByTheShortfallRule)
{
    using DbAccess::ShortfallPrice;
    stock(kGrain, 4);
    EXPECT_EQ(DbAccess::materialCost(*m_tables, *m_world, kGrain, *m_market, 3, ShortfallPrice::EmptyStockPrice),
              DbAccess::buyPrice(*m_tables, *m_world, kGrain, *m_market, 3));
    // The 4 units in stock cost their area price of 75, and the 6 missing ones cost 20 each, the
    // price at an empty stock.
    EXPECT_EQ(DbAccess::materialCost(*m_tables, *m_world, kGrain, *m_market, 10, ShortfallPrice::UnitPriceAtEmptyStock),
              75 + 6 * 20);

    // Carts and ships price the missing units at unitPrice, buildings at emptyStockPrice.
    EXPECT_EQ(DbAccess::materialCost(*m_tables, *m_world, kSpice, *m_market, 2, ShortfallPrice::UnitPriceAtEmptyStock),
              118);
    EXPECT_EQ(DbAccess::materialCost(*m_tables, *m_world, kSpice, *m_market, 2, ShortfallPrice::EmptyStockPrice), 116);
    EXPECT_EQ(
        DbAccess::materialCost(*m_tables, *m_world, kSpice, *m_market, 0xFFFFFFFF, ShortfallPrice::EmptyStockPrice),
        2147483647)
        << "a cost beyond 32 bits stops at the largest";
}

} // namespace
