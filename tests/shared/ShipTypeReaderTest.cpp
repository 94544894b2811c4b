// The ship types: which sections define one, the materials, a section per upgrade level, the
// gun groups and the largest group, the sail kinds, the queries, and the cache form of a type
// with its short-form names.
#include "SharedFixture.h"

#include "core/RefPtr.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/ShipTypeReader.h"
#include "support/Bytes.h"

#include <array>
#include <string>
#include <vector>

namespace {

using Shared::DataMgr;
using Shared::GunPosition;
using Shared::ShipTypeData;
using TestSupport::Bytes;

// Feeds ship sections written as ini text to ShipTypeReader and checks the ShipTypeData it leaves
// in a DataMgr. Most tests build their sections with the ship helper, pass them to read and look
// at the shipTypes list; the gun test also looks at the sea-battle value kept for all types
// together. The last two tests write a type to its cache bytes and load it back, comparing the
// bytes of both.
class ShipTypeTest : public SharedTest::SharedFixture {
protected:
    DataMgr& read(const std::string& text)
    {
        // Each call replaces the DataMgr held here, so references into an earlier result must not
        // be used once read is called again. The member keeps the latest one alive for the
        // references the tests take into it.
        m_data = Core::makeRef<DataMgr>();
        Shared::ShipTypeReader::readShipTypes(*m_data, ini(text));
        return *m_data;
    }

    // A section with its river value, no upgrades and the keys given.
    static std::string ship(int number, const std::string& keys, const char* river = "1")
    {
        // Numbers below ten are padded to two digits, as in [Ship05]. Ausbau = 0 keeps a type to
        // one section; without the key it would have 256.
        return "[Ship" + std::string(number < 10 ? "0" : "") + std::to_string(number) + "]\nFluss = " + river +
               "\nAusbau = 0\n" + keys;
    }

    Core::RefPtr<DataMgr> m_data;
};

TEST_F(ShipTypeTest, OnlySectionsWithARiverValueDefineTypesAndTheyLeaveNoGaps)
{
    const DataMgr& data = read(ship(0, "Costs = 100\n") + ship(1, "Costs = 101\n") + "[Ship02]\nCosts = 102\n" +
                               ship(3, "Costs = 103\n") + ship(4, "Costs = 104\n", "256") + ship(99, "Costs = 199\n") +
                               ship(100, "Costs = 200\n"));
    ASSERT_EQ(data.shipTypes.size(), 4u);
    EXPECT_EQ(data.shipTypes[2].costs, 103u) << "the type of section 3 at index 2";
    EXPECT_EQ(data.shipTypes[3].costs, 199u) << "256 has a low byte of 0; sections stop at 99";
    EXPECT_EQ(data.shipType(3), &data.shipTypes[3]);
    EXPECT_EQ(data.shipType(4), nullptr);
    EXPECT_EQ(read("").shipTypes.size(), 0u);
}

TEST_F(ShipTypeTest, MissingKeysTakeTheirDefaults)
{
    // Only the low byte of the river value is kept, so 0x103 gives 3. CostsX must not be taken for
    // Costs: costs stays at its default of 10000 and the total is 10000 + 500.
    const ShipTypeData& type = read("[Ship05]\nFluss = 0x103\nMatCosts = 500\nCostsX = 1\n").shipTypes.at(0);
    EXPECT_EQ(type.riverValue, 3);
    EXPECT_EQ(type.costs, 10000u);
    EXPECT_EQ(type.totalCosts, 10500u);
    EXPECT_EQ(type.capacity, 100);
    EXPECT_EQ(type.speedMin, 20);
    EXPECT_EQ(type.speedMax, 28);
    EXPECT_EQ(type.manoeuvrability, 60);
    EXPECT_EQ(type.maxHp, 0u);
    EXPECT_EQ(type.battleAsset, "invalid");
    EXPECT_EQ(type.seaMapAsset, "invalid");
    EXPECT_EQ(type.materialGoods, (std::array<std::uint8_t, 8>{255, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(type.upgradeLevels, 255);
    EXPECT_EQ(type.sections.size(), 256u) << "a section for each level 0 to 255";
    EXPECT_EQ(type.capacityLosses.size(), 255u);
    EXPECT_EQ(type.sections[17].sailKinds, (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_TRUE(type.gunPositions.empty());
    EXPECT_TRUE(type.sailTypes.empty());
}

TEST_F(ShipTypeTest, MaterialsAreValidGoodsWithAPositiveAmount)
{
    // Goods holds pairs of good and amount. Of the first list only 5,10 remains: 20 is no valid
    // good, while 19 is, and 6 has the amount 0. In the second, -1,4 and 8,0 drop out and the rest
    // close up. 0x7FFF1 counts as positive by its full value but is stored in 16 bits, as 0xFFF1
    // or -15.
    const ShipTypeData& type =
        read(ship(0, "Goods = 5,10,20,3,6,0\n") + ship(1, "Goods = 1,2,-1,4,19,0x7FFF1,8,0,0,3\n")).shipTypes[0];
    EXPECT_EQ(type.materialGoods, (std::array<std::uint8_t, 8>{5, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(type.materialAmounts, (std::array<std::int16_t, 8>{10, 0, 0, 0, 0, 0, 0, 0}));
    const ShipTypeData& second = m_data->shipTypes[1];
    EXPECT_EQ(second.materialGoods, (std::array<std::uint8_t, 8>{1, 19, 0, 255, 255, 255, 255, 255}));
    EXPECT_EQ(second.materialAmounts,
              (std::array<std::int16_t, 8>{2, static_cast<std::int16_t>(0x7FFF1), 3, 0, 0, 0, 0, 0}));
}

TEST_F(ShipTypeTest, EachUpgradeLevelHasASectionAndEachLevelAboveTheFirstACapacityLoss)
{
    const ShipTypeData& type = read("[Ship00]\nFluss = 1\nAusbau = 2\nHull0Length = 10,11,12\nHull0Width = 3\n"
                                    "Hull2Height = 4.5\nSail1Offset = 1,2,3\nSail1Type = 1,0x102,7\nSail2Length = 9\n"
                                    "CapacityLoss1 = 5\nCapacityLoss2 = -6\nCapacityLoss3 = 7\n")
                                   .shipTypes.at(0);
    ASSERT_EQ(type.sections.size(), 3u);
    EXPECT_EQ(type.sections[0].hullLength, (std::array<float, 3>{10.0f, 11.0f, 12.0f}));
    EXPECT_EQ(type.sections[0].hullWidth, (std::array<float, 2>{3.0f, 0.0f}));
    EXPECT_EQ(type.sections[2].hullHeight, 4.5f);
    EXPECT_EQ(type.sections[1].sailOffset, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(type.sections[1].sailKinds, (std::array<std::uint8_t, 3>{1, 2, 7}));
    EXPECT_EQ(type.sections[2].sailLength, (std::array<float, 3>{9.0f, 0.0f, 0.0f}));
    EXPECT_EQ(type.capacityLosses, (std::vector<std::int16_t>{5, -6}));

    struct Loss {
        std::uint8_t level;
        std::int16_t loss;
    };
    // Level n takes entry n - 1 of the list; level 0 and levels beyond the list lose nothing.
    for (const Loss& l : {Loss{0, 0}, Loss{1, 5}, Loss{2, -6}, Loss{3, 0}, Loss{255, 0}}) {
        EXPECT_EQ(type.capacityLoss(l.level), l.loss) << "level " << static_cast<int>(l.level);
    }
}

TEST_F(ShipTypeTest, GunGroupsEndAtTheFirstSlotWithoutHeightAndTheLargestGroupIsKept)
{
    std::string guns;
    for (int slot = 0; slot < 6; ++slot) {
        guns += "Gun1Pos" + std::to_string(slot) + " = " + std::to_string(slot) + ",1.5,-2\n";
    }
    // Slot 7 comes after the empty slot 6 and is not reached. In group 0 the first slot has height
    // 0, the middle number, so slot 1 does not count either. Group 3 gives only two numbers, and
    // the third becomes -1.
    guns += "Gun1Pos7 = 1,1,1\nGun0Pos0 = 1,0,1\nGun0Pos1 = 1,1,1\nGun3Pos0 = 4,2\n";
    const DataMgr& data = read(ship(0, guns) + ship(1, "Gun2Pos0 = 0,1,0\nGun2Pos1 = 0,1,0\n"));
    const ShipTypeData& type = data.shipTypes[0];
    ASSERT_EQ(type.gunPositions.size(), 7u) << "six of group 1 and one of group 3";
    EXPECT_EQ(type.gunPositions[0], (GunPosition{0.0f, 1.5f, -2.0f, 1.0f}));
    EXPECT_EQ(type.gunPositions[5], (GunPosition{5.0f, 1.5f, -2.0f, 1.0f}));
    EXPECT_EQ(type.gunPositions[6], (GunPosition{4.0f, 2.0f, -1.0f, 3.0f}));
    EXPECT_EQ(type.gunCount(1), 12);
    EXPECT_EQ(type.gunCount(0), 0) << "a first slot without height ends the group";
    EXPECT_EQ(type.gunCount(3), 2);
    EXPECT_EQ(type.gunCount(4), 0);
    // The largest single group over all types, counted in positions: 6, neither the 7 positions of
    // the whole first type nor the 12 guns of the group.
    EXPECT_EQ(data.seaBattle.maxGunPositions, 6);

    // A group whose 32 slots are all taken does not count.
    std::string full;
    for (int slot = 0; slot < 32; ++slot) {
        full += "Gun2Pos" + std::to_string(slot) + " = 0,1,0\n";
    }
    const DataMgr& fullGroup = read(ship(0, full + "Gun0Pos0 = 0,1,0\n"));
    EXPECT_EQ(fullGroup.shipTypes[0].gunCount(2), 64);
    // Group 2 is passed over although gunCount still reports its 64 guns, which leaves the one
    // position of group 0 as the largest.
    EXPECT_EQ(fullGroup.seaBattle.maxGunPositions, 1);
}

TEST_F(ShipTypeTest, SailKindsEndAtAMissingTextureOrAKindOfFiveOrMore)
{
    // The list stops for good at the first bad slot: in the first ship kind 7 at slot 1 also hides
    // the valid slot 2, and in the second the missing SailTrans2 hides slot 3. The limit is
    // applied to the low byte, so 0x102 passes as kind 2.
    const ShipTypeData& type = read(ship(0, "SailType0 = 0\nSailTrans0 = canvas_a\nSailType1 = 7\nSailTrans1 = b\n"
                                            "SailType2 = 1\nSailTrans2 = c\n") +
                                    ship(1, "SailType0 = 4\nSailTrans0 = x\nSailType1 = 0x102\nSailTrans1 = y\n"
                                            "SailType2 = 3\nSailType3 = 1\nSailTrans3 = z\n") +
                                    ship(2, "SailTrans0 = no_kind\n"))
                                   .shipTypes[0];
    EXPECT_EQ(type.sailTypes, (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(type.sailTextures, (std::vector<std::string>{"canvas_a"}));
    EXPECT_EQ(m_data->shipTypes[1].sailTypes, (std::vector<std::uint8_t>{4, 2}));
    EXPECT_EQ(m_data->shipTypes[1].sailTextures, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(m_data->shipTypes[2].sailTypes.empty()) << "a missing kind is -1, whose low byte is 255";
}

// The cache keeps no empty name: an asset named by an empty text is no asset, so the type built
// from the file is the type loaded from its cache.
TEST_F(ShipTypeTest, AnEmptyAssetNameIsNoAssetAsInTheCache)
{
    const ShipTypeData type = read(ship(0, "BattleAsset =\nSeaMapAsset = \n")).shipTypes.at(0);
    EXPECT_EQ(type.battleAsset, ShipTypeData::kNoAsset);
    EXPECT_EQ(type.seaMapAsset, ShipTypeData::kNoAsset);
    ShipTypeData loaded;
    ASSERT_TRUE(fromCacheBytes(cacheBytes(type), loaded));
    EXPECT_EQ(loaded.battleAsset, type.battleAsset);
    EXPECT_EQ(loaded.seaMapAsset, type.seaMapAsset);
    EXPECT_EQ(cacheBytes(loaded), cacheBytes(type));
}

TEST_F(ShipTypeTest, TheCacheFormOfATypeAndItsShortFormNames)
{
    // SailTrans1 is present but empty, which keeps its sail kind, unlike a missing key, which
    // would end the list. The type is a copy, so the changes below do not touch the DataMgr.
    ShipTypeData type = read(ship(0,
                                  "Costs = 7\nMatCosts = 1\nGoods = 2,9\nCapacity = -3\nMaxHp = 40\nMaxSailHp = 41\n"
                                  "DailyCosts = 5\nVmin = 1\nVmax = 2\nWendig = 3\nBattleAsset = cog\n"
                                  "Gun0Pos0 = 1,2,3\nInitial = 1\nSailType0 = 2\nSailTrans0 = t\n"
                                  "SailType1 = 1\nSailTrans1 =\n",
                                  "9"))
                            .shipTypes.at(0);
    type.sections.at(0).hullHeight = 0.5f;
    // Set by hand: with Ausbau = 0 the reader leaves no losses, and the list in the record would
    // be empty.
    type.capacityLosses = {-1};
    Bytes expected;
    expected.u8(0).u32(7).u32(8);
    expected.u32(8).raw({2, 255, 255, 255, 255, 255, 255, 255});
    expected.u32(8).u16(9).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0);
    expected.u16(0xFFFD).u32(40).u32(41).u16(5);
    expected.raw({1, 2, 3, 9, 0});
    expected.u8(0).u32(1).u8(0); // one section
    expected.u32(3).u32(0).u32(0).u32(0).u32(2).u32(0).u32(0).u32(bits(0.5f));
    expected.u32(3).u32(0).u32(0).u32(0).u32(3).u32(0).u32(0).u32(0).u32(0);
    expected.u32(3).raw({255, 255, 255});
    // A name has a leading byte, then its length with the closing zero, 3 + 1 = 4, then the text.
    // An empty one has the length 1 and nothing after it, not even the zero.
    expected.u8(0).u32(4).text("cog").u8(0);     // battle asset
    expected.u8(0).u32(8).text("invalid").u8(0); // sea-map asset
    expected.u8(0).u32(1).u8(0).u32(bits(1.0f)).u32(bits(2.0f)).u32(bits(3.0f)).u32(0);
    expected.u8(1); // initial ship
    expected.u8(0).u32(2).raw({2, 1});
    expected.u8(0).u32(2).u8(0).u32(2).text("t").u8(0).u8(0).u32(1); // the empty texture: no bytes
    expected.u8(0).u32(1).u16(0xFFFF);
    EXPECT_EQ(cacheBytes(type), expected.get()) << TestSupport::hex(cacheBytes(type));

    // Names stored without bytes read back as the element's defaults.
    ShipTypeData loaded;
    ASSERT_TRUE(fromCacheBytes(expected.get(), loaded));
    EXPECT_EQ(cacheBytes(loaded), expected.get());
    type.seaMapAsset = "";
    ASSERT_TRUE(fromCacheBytes(cacheBytes(type), loaded));
    // The same short form gives each element its own default: invalid for an asset, the empty text
    // for a sail texture.
    EXPECT_EQ(loaded.seaMapAsset, "invalid");
    EXPECT_EQ(loaded.sailTextures, (std::vector<std::string>{"t", ""}));

    // More than eight materials is malformed.
    std::vector<std::uint8_t> nine = expected.get();
    // The material count follows the layout byte and the two four-byte costs, so its low byte is
    // at 9.
    nine[1 + 8] = 9;
    ShipTypeData refused;
    EXPECT_FALSE(fromCacheBytes(nine, refused));
}

} // namespace
