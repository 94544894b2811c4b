// Goods containers: the operations that keep amount, total and change bits together, and what
// a town's market and an office's storage add.
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Database::GoodsContainer;
using Database::LimitedContainer;
using Database::ProductionEntry;
using Database::TradeContainer;

// Drives the containers through their public calls and reads back amounts, prices, totals and
// change words. Each test builds its own containers, so no state passes from one to the next. Good
// numbers run from 0 to 19, and 20 serves as the first number that is no good. Where a test checks
// which bits a call sets, bits left over from construction or seeding are cleared first, since
// they would hide the result. The market tests go on to stock levels, consumption and production
// entries, and the last one covers the limits of a storage.
constexpr std::uint32_t kCloth = 3;

TEST(GoodsContainer, NewContainersAndClear)
{
    auto cargo = Core::makeRef<GoodsContainer>();
    EXPECT_EQ(cargo->capacity(), 0u);
    EXPECT_EQ(cargo->changeBits(), 0u);

    auto market = Core::makeRef<TradeContainer>();
    // A market starts unlimited and with bits already set in both change words, whereas a plain
    // container starts with capacity 0 and no bits.
    EXPECT_EQ(market->capacity(), GoodsContainer::kUnlimited);
    EXPECT_EQ(market->changeBits(), GoodsContainer::kCapacityChanged);
    EXPECT_EQ(market->secondChangeBits(), 0xFFFFFFFFu);
    for (std::size_t i = 0; i < TradeContainer::kProductionCount; ++i) {
        EXPECT_EQ(market->productionEntry(i).good, ProductionEntry::kEmpty);
    }

    cargo->setGoods(kCloth, 40, 12.5f);
    // Clearing zeroes amount, price and both totals, yet sets all 32 change bits while the
    // contents flag returns to 0. The two kinds of mark are independent, so one cannot be inferred
    // from the other.
    cargo->clear();
    EXPECT_EQ(cargo->amount(kCloth), 0u);
    EXPECT_EQ(cargo->price(kCloth), 0.0f);
    EXPECT_EQ(cargo->total(), 0u);
    EXPECT_EQ(cargo->synchronisedTotal(), 0u);
    EXPECT_EQ(cargo->contentsChanged(), 0);
    EXPECT_EQ(cargo->changeBits(), 0xFFFFFFFFu);
}

TEST(GoodsContainer, SetRemoveAndAddKeepTheTotal)
{
    auto cargo = Core::makeRef<GoodsContainer>();
    cargo->setGoods(kCloth, 100, 9.0f);
    cargo->setGoods(5, 20, 2.0f);
    EXPECT_EQ(cargo->total(), 120u);
    EXPECT_EQ(cargo->synchronisedTotal(), 120u);
    EXPECT_EQ(cargo->contentsChanged(), 1);
    EXPECT_EQ(cargo->changeBits(), GoodsContainer::goodBit(kCloth) | GoodsContainer::goodBit(5));

    // Price -1 keeps the price, 0 sets it.
    cargo->setGoods(kCloth, 70, -1.0f);
    EXPECT_EQ(cargo->amount(kCloth), 70u);
    EXPECT_EQ(cargo->price(kCloth), 9.0f);
    // The total follows the difference between the new and the old amount: 120 - 100 + 70 = 90.
    EXPECT_EQ(cargo->total(), 90u);
    cargo->setGoods(5, 20, 0.0f);
    EXPECT_EQ(cargo->price(5), 0.0f);

    // One unit less than stored keeps the price; exactly what is stored empties the good.
    cargo->removeGoods(kCloth, 69);
    EXPECT_EQ(cargo->amount(kCloth), 1u);
    EXPECT_EQ(cargo->price(kCloth), 9.0f);
    cargo->removeGoods(kCloth, 1);
    EXPECT_EQ(cargo->amount(kCloth), 0u);
    EXPECT_EQ(cargo->price(kCloth), 0.0f);
    EXPECT_EQ(cargo->total(), 20u);

    cargo->setGoods(kCloth, 5, 3.0f);
    cargo->removeGoods(kCloth, 50); // more than there is: all of it
    EXPECT_EQ(cargo->amount(kCloth), 0u);
    EXPECT_EQ(cargo->price(kCloth), 0.0f);
    // The total loses the 5 units that were there, from 25 to 20, and not the 50 asked for.
    EXPECT_EQ(cargo->total(), 20u);

    // Adding takes no price, so the good keeps the 0 it got when it was emptied, while both totals
    // rise from 20 to 50.
    cargo->addGoods(kCloth, 30);
    EXPECT_EQ(cargo->amount(kCloth), 30u);
    EXPECT_EQ(cargo->price(kCloth), 0.0f);
    EXPECT_EQ(cargo->total(), 50u);
    EXPECT_EQ(cargo->synchronisedTotal(), 50u);
}

TEST(GoodsContainer, NumbersThatAreNoGoodChangeNothing)
{
    for (const std::uint32_t good : {20u, 21u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(good);
        auto cargo = Core::makeRef<GoodsContainer>();
        cargo->setGoods(1, 10, 1.0f);
        // Storing good 1 has set marks of its own; without these two clears the zero checks below
        // would fail.
        cargo->clearChangeBits();
        cargo->clearContentsChanged();
        cargo->addGoods(good, 5);
        cargo->setGoods(good, 5, 1.0f);
        cargo->removeGoods(good, 5);
        EXPECT_EQ(cargo->total(), 10u);
        EXPECT_EQ(cargo->changeBits(), 0u);
        EXPECT_EQ(cargo->contentsChanged(), 0);
        EXPECT_EQ(cargo->amount(good), 0u);
    }
}

TEST(TradeContainer, StockLevelAndClassFollowTheThresholds)
{
    auto market = Core::makeRef<TradeContainer>();
    market->setStockThresholds(kCloth, {100, 200, 400, 800});
    EXPECT_EQ(market->secondChangeBits() & GoodsContainer::goodBit(kCloth), GoodsContainer::goodBit(kCloth));
    struct Case {
        std::uint32_t amount;
        float level;
    };
    // The level is the number of thresholds passed plus the fraction of the way to the next: 150
    // lies halfway between 100 and 200 and gives 1.5, and 799 gives 3 + 399/400. It does not stop
    // at the last threshold, since 1600 reads 5.
    for (const Case c : {Case{0, 0.0f}, Case{50, 0.5f}, Case{150, 1.5f}, Case{300, 2.5f}, Case{799, 3.99750f},
                         Case{800, 4.0f}, Case{1600, 5.0f}}) {
        market->setGoods(kCloth, c.amount, -1.0f);
        EXPECT_FLOAT_EQ(market->getStockLevel(kCloth), c.level) << c.amount;
    }
    EXPECT_EQ(market->getStockLevel(20), 4.0f);

    // The class counts the thresholds that lie strictly below the amount, so 100 is still class 0
    // and 201 is class 2. A number that is no good has class 0, although its level is 4.
    EXPECT_EQ(market->getStockClass(kCloth, 150), 1u);
    EXPECT_EQ(market->getStockClass(kCloth, 100), 0u);
    EXPECT_EQ(market->getStockClass(kCloth, 0), 0u);
    EXPECT_EQ(market->getStockClass(kCloth, 201), 2u);
    EXPECT_EQ(market->getStockClass(kCloth, 801), 4u);
    EXPECT_EQ(market->getStockClass(20, 801), 0u);
}

TEST(TradeContainer, StockLevelWithoutThresholdsIsFour)
{
    auto market = Core::makeRef<TradeContainer>();
    // Even an empty stock reads 4 here, not 0, so a level of 4 does not prove that there is any
    // stock.
    for (const std::uint32_t amount : {0u, 1u, 5000u}) {
        market->setGoods(kCloth, amount, -1.0f);
        EXPECT_EQ(market->getStockLevel(kCloth), 4.0f) << amount;
    }
}

TEST(TradeContainer, ConsumptionCarriesTheFractionOfAUnit)
{
    auto market = Core::makeRef<TradeContainer>();
    market->setGoods(kCloth, 10, 4.0f);
    market->setConsumptionRemainder(kCloth, 1);
    market->clearChangeBits();
    // The old remainder is added before dividing: (7 + 1) / 3 takes 2 units and carries 2, which
    // leaves 10 - 2 = 8 in stock.
    EXPECT_TRUE(market->consume(7, kCloth, 3));
    EXPECT_EQ(market->amount(kCloth), 8u);
    EXPECT_EQ(market->total(), 8u);
    EXPECT_EQ(market->consumptionRemainder(kCloth), 2);
    EXPECT_EQ(market->price(kCloth), 4.0f);
    EXPECT_EQ(market->changeBits(), GoodsContainer::goodBit(kCloth));

    // More than the good holds: emptied, and the price goes.
    EXPECT_FALSE(market->consume(30, kCloth, 1));
    EXPECT_EQ(market->amount(kCloth), 0u);
    EXPECT_EQ(market->price(kCloth), 0.0f);
    EXPECT_EQ(market->total(), 0u);
    // With a divisor of 1 nothing is left to carry; 30 + 2 = 32 units were due against the 8 in
    // stock.
    EXPECT_EQ(market->consumptionRemainder(kCloth), 0);

    EXPECT_FALSE(market->consume(7, 20, 3));
}

TEST(TradeContainer, ProductionEntriesAreSearchedUpToTheFirstEmptyOne)
{
    auto market = Core::makeRef<TradeContainer>();
    market->clearSecondChangeBits();
    ProductionEntry beer;
    beer.good = 7;
    market->setProductionEntry(0, beer);
    ProductionEntry salt;
    salt.good = 9;
    market->setProductionEntry(2, salt); // behind an empty entry
    EXPECT_EQ(market->secondChangeBits(), TradeContainer::kFirstProductionChanged | (TradeContainer::kFirstProductionChanged << 2));
    // The pointers are compared, so the search has to answer the stored entry itself and not a
    // copy.
    EXPECT_EQ(market->findProductionEntry(7), &market->productionEntry(0));
    // Entry 1 is still empty, which ends the search before it reaches the salt in entry 2. Entries
    // have to be filled without gaps to be found.
    EXPECT_EQ(market->findProductionEntry(9), nullptr);
    EXPECT_EQ(market->findProductionEntry(20), nullptr);
}

TEST(TradeContainer, SettersMarkTheSecondChangeWordOnlyOnAChange)
{
    auto market = Core::makeRef<TradeContainer>();
    market->clearSecondChangeBits();
    // The count is already 0, so storing 0 again marks nothing.
    market->setSailors(0);
    EXPECT_EQ(market->secondChangeBits(), 0u);
    market->setSailors(12);
    EXPECT_EQ(market->sailors(), 12u);
    EXPECT_EQ(market->secondChangeBits(), TradeContainer::kSailorsChanged);
    market->clearSecondChangeBits();
    market->setThreeValue(2, 5);
    market->setSmallValue(3);
    market->setFlagByte(1);
    EXPECT_EQ(market->secondChangeBits(),
              (TradeContainer::kFirstThreeValueChanged << 2) | TradeContainer::kSmallValueChanged | TradeContainer::kFlagByteChanged);
}

TEST(LimitedContainer, LimitsMarkTheirOwnChangeBits)
{
    auto storage = Core::makeRef<LimitedContainer>();
    EXPECT_EQ(storage->capacity(), 0u);
    storage->setLimit(kCloth, 200);
    // Neither the repeated value nor the number that is no good adds a mark, so the bit of the one
    // real change is all that remains.
    storage->setLimit(kCloth, 200);
    storage->setLimit(20, 1);
    EXPECT_EQ(storage->limit(kCloth), 200u);
    EXPECT_EQ(storage->limitChangeBits(), GoodsContainer::goodBit(kCloth));
    EXPECT_EQ(storage->changeBits(), 0u);
}

} // namespace
