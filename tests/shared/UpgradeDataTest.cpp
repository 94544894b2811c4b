// Upgrade tables: ship levels up to the first price of 255 (cut to 8 bits), missing goods per
// gun, the town steps, and the cache form.
#include "SharedFixture.h"

#include "shared/Data/Files/UpgradeData.h"
#include "support/Bytes.h"

namespace {

using Shared::ShipUpgradeLevel;
using Shared::UpgradeData;

class UpgradeDataTest : public SharedTest::SharedFixture {};

// Prices are cut to 8 bits before they are looked at. In the first case 300 becomes 44 (300 - 256)
// and 511 becomes 255, which ends the table, so the 7 behind it is not taken; a missing price ends
// it too.
TEST_F(UpgradeDataTest, ShipLevelsEndAtTheFirstPriceOf255)
{
    struct Case {
        const char* text;
        std::vector<ShipUpgradeLevel> levels;
    };
    const Case cases[] = {
        {"PricePerCent0 = 10\nGoodsPerGun0 = 2\nPricePerCent1 = 300\nPricePerCent2 = 511\nPricePerCent3 = 7\n",
         {{10, 2}, {44, 0}}},
        {"PricePerCent0 = 10\nPricePerCent2 = 20\n", {{10, 0}}},
        {"PricePerCent0 = 0xFF\nPricePerCent1 = 5\n", {}},
        {"GoodsPerGun0 = 3\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UpgradeData data;
        // A level from before must be gone after read, or the cases that expect no levels would
        // still find this one.
        data.shipUpgrades = {{1, 1}};
        data.read(ini(std::string("[ShipUpgrades]\n") + c.text));
        EXPECT_EQ(data.shipUpgrades, c.levels);
    }
}

TEST_F(UpgradeDataTest, TownStepsAndTheCacheForm)
{
    UpgradeData data;
    data.read(ini("[ShipUpgrades]\nPricePerCent0 = 25\nGoodsPerGun0 = 4\n"
                  "[TownUpgrades]\nCitizen0 = 2000\nCitizen2 = 9000\nFactor*10_0 = 15\nFactor*10_1 = 20\n"));
    // Citizen1 is absent and stays 0 in its own place; the later step does not move up.
    EXPECT_EQ(data.townUpgradeCitizens, (std::array<std::uint32_t, 3>{2000, 0, 9000}));
    EXPECT_EQ(data.townUpgradeFactor10, (std::array<std::uint8_t, 3>{15, 20, 0}));

    TestSupport::Bytes expected;
    // A table goes as a 32-bit count and its entries: one level, after a zero byte, as price and
    // goods, then three citizen numbers of 32 bits and three factors of a byte.
    expected.u8(0).u8(0).u32(1).u8(0).raw({25, 4}).u32(3).u32(2000).u32(0).u32(9000).u32(3).raw({15, 20, 0});
    EXPECT_EQ(TestSupport::hex(cacheBytes(data)), TestSupport::hex(expected));
    UpgradeData loaded;
    ASSERT_TRUE(fromCacheBytes(expected, loaded));
    EXPECT_EQ(loaded.shipUpgrades, data.shipUpgrades);
    EXPECT_EQ(loaded.townUpgradeCitizens, data.townUpgradeCitizens);
}

} // namespace
