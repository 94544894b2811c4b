// The goods-price block: standard prices cut to 16 bits, the three curves taken column by
// column, the expedition percentages and prices, and the block's cache form.
#include "SharedFixture.h"

#include "core/RefPtr.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/GoodsPriceData.h"
#include "shared/Data/Files/TownListReader.h"
#include "support/Bytes.h"

#include <array>
#include <vector>

namespace {

using Shared::GoodsPriceData;
using TestSupport::Bytes;

// The tests parse short ini texts into a fresh price block and check the stored prices, the factor
// curves and the percentages, then the prices computed from them. The last two tests write the
// block to its cache form and load it back. One of them builds the expected bytes by hand, so it
// fixes the layout itself and not merely that writer and loader agree.
class GoodsPriceTest : public SharedTest::SharedFixture {
protected:
    GoodsPriceData read(const std::string& text)
    {
        GoodsPriceData data;
        data.read(ini(text));
        return data;
    }
};

TEST_F(GoodsPriceTest, StandardPricesAreCutTo16BitsAndMissingOnesAre0)
{
    const GoodsPriceData data = read("[Standardpreise]\nWare0_SWP = 70000\nWare1_SWP = 33\nWare19_SWP = 0x20\n"
                                     "Ware20_SWP = 5\nWare2_SWP = -7\n");
    // 70000 - 65536 = 4464, the low 16 bits taken as a signed number.
    EXPECT_EQ(data.standardPrices[0], 4464);
    EXPECT_EQ(data.standardPrices[1], 33);
    EXPECT_EQ(data.standardPrices[2], -7);
    EXPECT_EQ(data.standardPrices[3], 0);
    EXPECT_EQ(data.standardPrices[19], 32);
    // There are 20 goods, 0 to 19. Ware20_SWP has no place in the array, and asking for good 20
    // gives 0 instead of reading past the end.
    EXPECT_EQ(data.standardPrice(20), 0);
    EXPECT_EQ(read("").standardPrices, (std::array<std::int16_t, 20>{}));
}

TEST_F(GoodsPriceTest, ValueKOfEachFactorKeyBelongsToCurveK)
{
    const GoodsPriceData data = read("[Preisfaktoren]\nX0 = 2,1.8,1.6\nX2 = 0.8\nX4 = 0.5,0.25\n");
    using Factors = std::array<float, 5>;
    // The key's number picks the place in the curve and the value's position picks the curve. X0 =
    // 2,1.8,1.6 thus fills place 0 of all three curves, and X2 = 0.8 only that of curve 0.
    // Whatever is not given stays at the neutral factor 1.
    EXPECT_EQ(data.priceFactors[0].factors, (Factors{2.0f, 1.0f, 0.8f, 1.0f, 0.5f}));
    EXPECT_EQ(data.priceFactors[1].factors, (Factors{1.8f, 1.0f, 1.0f, 1.0f, 0.25f}));
    EXPECT_EQ(data.priceFactors[2].factors, (Factors{1.6f, 1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(GoodsPriceTest, ExpeditionPricesTruncateTowardZero)
{
    const GoodsPriceData defaults = read("[Standardpreise]\nWare4_SWP = 33\nWare5_SWP = -33\n");
    EXPECT_EQ(defaults.expeditionRequest, 150);
    EXPECT_EQ(defaults.expeditionStandard, 50);
    EXPECT_EQ(defaults.expeditionOffer, 50);
    // 33 at 150 percent is 49.5 and at 50 percent 16.5; both lose their fraction. For -33 the
    // result is -49, where rounding down would give -50.
    EXPECT_EQ(defaults.expeditionPrice(4, true), 49);
    EXPECT_EQ(defaults.expeditionPrice(4, false), 16);
    EXPECT_EQ(defaults.expeditionPrice(5, true), -49);
    EXPECT_EQ(defaults.expeditionPrice(20, true), 0);

    const GoodsPriceData set =
        read("[Standardpreise]\nWare4_SWP = 33\n[Expedition]\nRequest = 200\nStandard = 300\nOffer = 7\n");
    EXPECT_EQ(set.expeditionPrice(4, true), 66);
    // 33 x 44 / 100 = 14.52, so 14.
    EXPECT_EQ(set.expeditionPrice(4, false), 14); // 300 cut to 8 bits is 44 percent
    EXPECT_EQ(set.expeditionOffer, 7);

    // The table manager must give the same prices as the block it holds.
    auto tables = Core::makeRef<Shared::DataMgr>();
    tables->goodsPrices = defaults;
    EXPECT_EQ(tables->expeditionPrice(4, true), 49);
    EXPECT_EQ(tables->expeditionPrice(4, false), 16);
}

TEST_F(GoodsPriceTest, TheBlockKeepsTheStandardPricesItReadsAndLoads)
{
    const GoodsPriceData first = read("[Standardpreise]\nWare3_SWP = 120\nWare7_SWP = -2\n");
    EXPECT_EQ(first.standardPrice(3), 120);
    EXPECT_EQ(first.standardPrice(7), -2); // sign-extended

    GoodsPriceData loaded;
    ASSERT_TRUE(fromCacheBytes(cacheBytes(first), loaded));
    EXPECT_EQ(loaded.standardPrice(3), 120);
    EXPECT_EQ(loaded.standardPrice(7), -2);
}

TEST_F(GoodsPriceTest, TheCacheHoldsThePricesTheCurvesBehindTheirBytesAndThePercentages)
{
    GoodsPriceData data = read("[Standardpreise]\nWare0_SWP = 0x1234\nWare19_SWP = -1\n[Preisfaktoren]\nX1 = 2\n"
                               "[Expedition]\nOffer = 60\n");
    Bytes expected;
    // The layout starts with the version byte, then a 32-bit count and the prices at two bytes
    // each.
    expected.u8(0).u32(20).u16(0x1234);
    for (int good = 1; good < 19; ++good) {
        expected.u16(0);
    }
    // The last price, -1, as 16 bits, followed by the number of curves.
    expected.u16(0xFFFF).u32(3);
    for (int curve = 0; curve < 3; ++curve) {
        expected.u8(0).u32(5).u32(bits(1.0f)).u32(bits(curve == 0 ? 2.0f : 1.0f));
        expected.u32(bits(1.0f)).u32(bits(1.0f)).u32(bits(1.0f));
    }
    expected.u8(150).u8(50).u8(60);
    EXPECT_EQ(cacheBytes(data), expected.get());

    GoodsPriceData loaded;
    ASSERT_TRUE(fromCacheBytes(expected.get(), loaded));
    EXPECT_EQ(cacheBytes(loaded), expected.get());

    // More prices or curves than the block has, or more factors than a curve has: malformed.
    std::vector<std::uint8_t> prices = expected.get();
    prices[1] = 21;
    std::vector<std::uint8_t> curves = expected.get();
    // Behind the version byte, the 4-byte count and 20 prices of two bytes lies the low byte of
    // the curve count.
    curves[1 + 4 + 40] = 4;
    std::vector<std::uint8_t> factors = expected.get();
    // Four bytes of curve count and the first curve's own version byte further on lies that
    // curve's factor count.
    factors[1 + 4 + 40 + 4 + 1] = 6;
    // Each copy has just one count raised by one, so each of the three limits is tested by itself.
    for (const auto& damaged : {prices, curves, factors}) {
        GoodsPriceData refused;
        EXPECT_FALSE(fromCacheBytes(damaged, refused));
    }
}

} // namespace
