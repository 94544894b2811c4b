// The bodies of the goods containers byte for byte, their older layouts, and the repair of a
// damaged last good in a market.
#include "DatabaseSamples.h"
#include "Holder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

using Database::GoodsContainer;
using Database::LimitedContainer;
using Database::TradeContainer;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;

constexpr std::size_t kReference = 9; // key, version, object reference before the body

// Prices are compared by bit pattern, so a value that is merely close does not pass. For example,
// 1.25f is stored as 0x3FA00000.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The goods container body: head, capacity, total, amounts, prices.
void goodsBody(Bytes& b, std::uint32_t id, std::uint32_t capacity, const std::vector<std::uint32_t>& amounts,
               const std::vector<float>& prices)
{
    // The total is summed from the amounts, so the body agrees with itself: 40 and 7 give 47.
    // Lists may be shorter than 20 and are filled up with zeros. A longer list would count in the
    // total without being written. The size is 13 bytes of head plus two arrays of 84, which makes
    // 181.
    std::uint32_t total = 0;
    for (const std::uint32_t amount : amounts) {
        total += amount;
    }
    b.u8(0).u32(id).u32(capacity).u32(total);
    b.u32(20);
    for (std::size_t g = 0; g < 20; ++g) {
        b.u32(g < amounts.size() ? amounts[g] : 0);
    }
    b.u32(20);
    for (std::size_t g = 0; g < 20; ++g) {
        b.u32(bits(g < prices.size() ? prices[g] : 0.0f));
    }
}

// The default position 20 lies behind the last index 19, so no entry takes the value and the array
// is all zero. Each call writes 4 + 20 * 2 = 44 bytes.
void counts16(Bytes& b, std::size_t at = 20, std::uint16_t value = 0)
{
    b.u32(20);
    for (std::size_t g = 0; g < 20; ++g) {
        b.u16(g == at ? value : 0);
    }
}

// A new trade container, as stored in the given type version, with amount[19] as given.
Bytes newMarket(std::uint8_t version, std::uint32_t lastAmount = 0)
{
    // After the 9 bytes of the reference, version 1 has 820 bytes: 1 for the base part, 181 for
    // the goods, 36 for the single and three values, 3 for the small value and flag, 176 for four
    // count arrays, 404 for the thresholds and 19 for the production entries. Version 0 differs in
    // its version byte and in the one byte less for the small value.
    Bytes b;
    b.u32(Serialization::TypeLibrary::keyOf("TradeContainer")).u8(version).u32(0x31000001);
    b.u8(0);
    std::vector<std::uint32_t> amounts(20, 0);
    amounts[19] = lastAmount;
    // With a last amount, all twenty goods get the price 5, not just the last. The damaged market
    // written further down sets the same prices so that both byte strings agree.
    goodsBody(b, 9, 0xFFFFFFFF, amounts, std::vector<float>(20, lastAmount != 0 ? 5.0f : 0.0f));
    b.u32(0);                                // count value
    b.u32(3).u32(0).u32(0).u32(0);           // three values
    b.u32(0).u32(0).u32(0).u32(0xFFFFFFFF);  // values A and B, sailors, second change bits
    if (version >= 1) {
        b.u16(0xFFFE);
    } else {
        b.u8(0xFE);
    }
    b.u8(0);                                 // flag byte
    counts16(b);                             // counts A
    counts16(b);                             // counts B
    b.u32(20);
    for (int g = 0; g < 20; ++g) {
        b.u32(4).u32(0).u32(0).u32(0).u32(0); // stock thresholds
    }
    counts16(b);                             // consumption remainders
    counts16(b);                             // values C
    b.u32(3);
    for (int e = 0; e < 3; ++e) {
        // Good 20 means that the entry has no good, and the entry ends there. An entry with a good
        // goes on with its value and five floats.
        b.u8(0).u32(20);                     // empty production entries
    }
    return b;
}

Bytes storageBody(std::uint8_t version)
{
    // This must match the storage sample field by field, so a change there needs the same change
    // here. The body is 1 + 181 + 84 = 266 bytes in version 0, and the values D add 44 to make
    // 310.
    Bytes b;
    b.u32(Serialization::TypeLibrary::keyOf("LimitedContainer")).u8(version).u32(0x31000001);
    b.u8(0);
    goodsBody(b, 7, 300, {0, 0, 60}, {0.0f, 0.0f, 4.0f});
    b.u32(20);
    for (std::size_t g = 0; g < 20; ++g) {
        b.u32(g == 2 ? 100 : (g == 19 ? 0xFFFFFFFF : 0));
    }
    if (version >= 1) {
        counts16(b, 0, 0xBEEF);
    }
    return b;
}

class ContainerBodyTest : public RecordTest::DatabaseFixture {
};

TEST_F(ContainerBodyTest, GoodsContainerBodyIs181Bytes)
{
    const std::vector<std::uint8_t> bytes = save(*DatabaseSamples::cargo());
    std::vector<std::uint32_t> amounts(20, 0);
    std::vector<float> prices(20, 0.0f);
    amounts[3] = 40;
    prices[3] = 12.5f;
    amounts[19] = 7;
    prices[19] = 1.25f;
    Bytes expected;
    expected.u32(keyOf("GoodsContainer")).u8(0).u32(0x31000001);
    goodsBody(expected, 5, 1000, amounts, prices);
    EXPECT_EQ(hex(bytes), hex(expected));
    EXPECT_EQ(bytes.size() - kReference, 181u);

    Core::RefPtr<GoodsContainer> loaded = loadChecked<GoodsContainer>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->total(), 47u);
    // Loading sets the synchronised total to the stored total and leaves no change bits, so a
    // loaded container starts with nothing to send.
    EXPECT_EQ(loaded->synchronisedTotal(), 47u);
    EXPECT_EQ(loaded->changeBits(), 0u);
    EXPECT_EQ(loaded->price(19), 1.25f);
}

TEST_F(ContainerBodyTest, NewTradeContainerBodyIs820Bytes)
{
    // Just the id and the small value are set. The other bytes therefore pin what the constructor
    // leaves, such as the capacity and the second change bits, both 0xFFFFFFFF.
    auto market = Core::makeRef<TradeContainer>();
    market->setId(9);
    market->setSmallValue(0xFFFE);
    const std::vector<std::uint8_t> bytes = save(*market);
    EXPECT_EQ(hex(bytes), hex(newMarket(1)));
    EXPECT_EQ(bytes.size() - kReference, 820u);
    EXPECT_EQ(bytes[kReference], 0);     // the base part's version byte
    EXPECT_EQ(bytes[kReference + 1], 0); // the goods container body's head
}

TEST_F(ContainerBodyTest, ProductionEntryWithAGoodCarriesItsValues)
{
    Core::RefPtr<TradeContainer> market = DatabaseSamples::market();
    const std::vector<std::uint8_t> bytes = save(*market);
    // The production entries are the last part of the body, so they can be compared from the end
    // without spelling out what comes before. They take 4 + 34 + 5 + 5 = 48 bytes.
    Bytes entries;
    entries.u32(3).u8(0).u32(7).u32(250).u8(0).u32(5);
    for (const float v : {1.0f, 2.0f, 0.5f, 0.25f, -1.0f}) {
        entries.u32(bits(v));
    }
    entries.u8(0).u32(20).u8(0).u32(20);
    const std::vector<std::uint8_t> tail(bytes.end() - static_cast<std::ptrdiff_t>(entries.size()), bytes.end());
    EXPECT_EQ(hex(tail), hex(entries));

    Core::RefPtr<TradeContainer> loaded = loadChecked<TradeContainer>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->productionEntry(0), market->productionEntry(0));
    EXPECT_EQ(loaded->productionEntry(1).good, 20u);
    EXPECT_EQ(loaded->stockThresholds(0), (TradeContainer::Thresholds{100, 200, 400, 800}));
    EXPECT_EQ(loaded->sailors(), 44u);
    EXPECT_EQ(loaded->secondChangeBits(), market->secondChangeBits());
    EXPECT_EQ(loaded->valueC(19), 9);
}

TEST_F(ContainerBodyTest, TradeContainerVersion0StoresTheSmallValueInOneByte)
{
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "outside input" : "game data");
        const Bytes old = newMarket(0);
        EXPECT_EQ(old.size() - kReference, 819u);
        Core::RefPtr<TradeContainer> loaded = checked ? loadChecked<TradeContainer>(old) : loadGameData<TradeContainer>(old);
        ASSERT_TRUE(loaded);
        // The stored byte 0xFE is widened with its sign: as a signed byte it is -2, which is
        // 0xFFFE in 16 bits. Filling with zeros would give 0x00FE.
        EXPECT_EQ(loaded->smallValue(), 0xFFFE);
        // Saving writes the current version whatever version was read, so an old market comes back
        // one byte longer.
        EXPECT_EQ(hex(save(*loaded)), hex(newMarket(1)));
    }
    // The game's own data reads a newer type version as the current layout.
    std::vector<std::uint8_t> bytes = newMarket(1).get();
    // Byte 4 is the type version, right after the four-byte key. The layout behind it stays that
    // of version 1.
    bytes[4] = 2;
    Core::RefPtr<TradeContainer> loaded = loadGameData<TradeContainer>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->smallValue(), 0xFFFE);
}

TEST_F(ContainerBodyTest, DamagedLastGoodIsEmptiedAfterReadingAndAfterWriting)
{
    constexpr std::uint32_t kDamaged = 0x10000000;
    // Read: amount[19] and its price go, the total drops by the amount, change bit 19.
    const Bytes damaged = newMarket(1, kDamaged);
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "outside input" : "game data");
        Core::RefPtr<TradeContainer> loaded =
            checked ? loadChecked<TradeContainer>(damaged) : loadGameData<TradeContainer>(damaged);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->amount(19), 0u);
        EXPECT_EQ(loaded->price(19), 0.0f);
        EXPECT_EQ(loaded->total(), 0u);
        EXPECT_EQ(loaded->synchronisedTotal(), 0u);
        EXPECT_EQ(loaded->contentsChanged(), 1);
        // The capacity bit comes from the constructor, as for every new market.
        EXPECT_EQ(loaded->changeBits(), GoodsContainer::kCapacityChanged | 0x80000u);
    }

    // Written: the bytes hold what the market held, the market is repaired afterwards.
    auto market = Core::makeRef<TradeContainer>();
    market->setId(9);
    market->setSmallValue(0xFFFE);
    market->setGoods(19, kDamaged, 5.0f);
    // These goods stay empty and get a price only to match the expected bytes, where all twenty
    // prices are 5.
    for (std::uint32_t g = 0; g < 19; ++g) {
        market->setGoods(g, 0, 5.0f);
    }
    // The setters leave change bits behind. Clearing them first makes the bit found after saving
    // the work of the repair alone.
    market->clearChangeBits();
    // Saving changes the market: the damaged amount goes out as it is and is emptied afterwards.
    // The two checks must therefore stay in this order.
    EXPECT_EQ(hex(save(*market)), hex(damaged));
    EXPECT_EQ(market->amount(19), 0u);
    EXPECT_EQ(market->total(), 0u);
    EXPECT_EQ(market->changeBits(), 0x80000u);

    // Below the damage mark nothing is repaired.
    market->setGoods(19, kDamaged - 1, 5.0f);
    market->clearChangeBits();
    save(*market);
    EXPECT_EQ(market->amount(19), kDamaged - 1);
    EXPECT_EQ(market->changeBits(), 0u);
}

TEST_F(ContainerBodyTest, LimitedContainerBodyIs310BytesAndVersion0HasNoValuesD)
{
    const std::vector<std::uint8_t> bytes = save(*DatabaseSamples::storage());
    EXPECT_EQ(hex(bytes), hex(storageBody(1)));
    EXPECT_EQ(bytes.size() - kReference, 310u);

    Core::RefPtr<LimitedContainer> loaded = loadChecked<LimitedContainer>(storageBody(0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->limit(2), 100u);
    EXPECT_EQ(loaded->limit(19), 0xFFFFFFFFu);
    // The sample's 0xBEEF is missing from version 0 bytes, so the value must read as 0.
    EXPECT_EQ(loaded->valueD(0), 0);
    EXPECT_EQ(loaded->limitChangeBits(), 0u);
    EXPECT_EQ(loaded->amount(2), 60u);
}

TEST_F(ContainerBodyTest, OlderLayoutsAreRefusedWhenCut)
{
    // The old bodies end earlier than the current ones, at 819 instead of 820 bytes and 266
    // instead of 310, so their last fields need cuts of their own.
    expectEveryCutRefused<TradeContainer>(newMarket(0));
    expectEveryCutRefused<LimitedContainer>(storageBody(0));
}

} // namespace
