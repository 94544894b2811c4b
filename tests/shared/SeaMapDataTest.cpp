// Sea-map data: the defaults of an empty file, the clamped storm values, angles in radians,
// asset keys that fall back to the key read before them, and the cache form with older records.
#include "SharedFixture.h"

#include "shared/Data/Files/SeaMapData.h"
#include "support/Bytes.h"

namespace {

using Shared::SeaMapData;

// Parses small ini texts into SeaMapData and compares the fields with literal values. Each test
// takes its own SeaMapData by value from the read helper, while the ini document behind it stays
// with the shared fixture until TearDown. The last test goes on to the cache form: it compares the
// written bytes with a record built by hand, then loads full, older and malformed records back.
class SeaMapDataTest : public SharedTest::SharedFixture {
protected:
    SeaMapData read(const std::string& text)
    {
        SeaMapData data;
        data.read(ini(text));
        return data;
    }
};

TEST_F(SeaMapDataTest, AnEmptyFileGivesTheDefaults)
{
    const SeaMapData data = read("");
    EXPECT_EQ(data.speedFactor, 0.1f);
    EXPECT_EQ(data.rangeOfVision1, 8);
    EXPECT_EQ(data.rangeOfVision2, 12);
    EXPECT_EQ(data.crewmenAtGun, 5);
    EXPECT_EQ(data.anchorPointOffset, 12.0f);
    EXPECT_EQ(data.anchorPointLength, 100.0f);
    EXPECT_EQ(data.guiSpeedFactor, 0.25f);
    EXPECT_EQ(data.seaMapWidth, 1024u);
    EXPECT_EQ(data.seaMapHeight, 512u);
    EXPECT_EQ(data.flotsamProb, (std::array<std::uint8_t, 4>{20, 10, 10, 10}));
    EXPECT_EQ(data.stormSpeedMin, 2.0f);
    EXPECT_EQ(data.stormSpeedRange, 3.0f);
    EXPECT_EQ(data.stormSpeedRotation, 0.2f);
    EXPECT_EQ(data.stormRadiusMin, 10);
    EXPECT_EQ(data.stormRadiusRange, 5);
    EXPECT_EQ(data.stormProbability, 10);
    EXPECT_EQ(data.expeditionYMin, 440);
    EXPECT_EQ(data.expeditionYMax, 512);
    EXPECT_EQ(data.castawayReward, 100u);
    EXPECT_EQ(data.castawayRewardHome, 1000u);
    EXPECT_EQ(data.flagAsset, "");
    EXPECT_EQ(data.sailMaxAngles[4], 0.0f);

    // A structure that was never read already holds these four defaults, so they come from
    // construction as well as from read.
    const SeaMapData fresh;
    EXPECT_EQ(fresh.speedFactor, 0.1f);
    EXPECT_EQ(fresh.rangeOfVision1, 8);
    EXPECT_EQ(fresh.rangeOfVision2, 12);
    EXPECT_EQ(fresh.guiSpeedFactor, 0.25f);
}

TEST_F(SeaMapDataTest, StormValuesAreClampedAndAnglesAreRadians)
{
    struct Case {
        const char* text;
        float speedMin;
        float speedRange;
        std::uint16_t radiusRange;
    };
    // The speed range is the maximum less the already raised minimum, held to at least 0.1: in the
    // first case 0 becomes 0.1, and 0.105 - 0.1 = 0.005 becomes 0.1. The radius range stops at 0,
    // so 15 - 20 gives 0 instead of wrapping in its unsigned field.
    const Case cases[] = {
        {"[Storm]\nspeedMin = 0\nspeedMax = 0.105\n", 0.1f, 0.1f, 5},
        {"[Storm]\nspeedMin = 3\nspeedMax = 1\nRadiusMin = 20\nRadiusMax = 15\n", 3.0f, 0.1f, 0},
        {"[Storm]\nspeedMin = 1\nspeedMax = 4\nRadiusMin = 12\nRadiusMax = 12\n", 1.0f, 3.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SeaMapData data = read(c.text);
        EXPECT_EQ(data.stormSpeedMin, c.speedMin);
        EXPECT_FLOAT_EQ(data.stormSpeedRange, c.speedRange);
        EXPECT_EQ(data.stormRadiusRange, c.radiusRange);
    }

    const SeaMapData sails = read("[Sails]\nmaxAngles = 90, 45, 0, -90, 180\nminAngles = 10\n");
    EXPECT_EQ(bits(sails.sailMaxAngles[0]), bits(1.5707964f));
    EXPECT_EQ(bits(sails.sailMaxAngles[3]), bits(-1.5707964f));
    EXPECT_EQ(bits(sails.sailMaxAngles[4]), bits(3.1415927f));
    EXPECT_FLOAT_EQ(sails.sailMinAngles[0], 0.17453292f);
    EXPECT_EQ(sails.sailMinAngles[1], 0.0f);
}

TEST_F(SeaMapDataTest, AMissingAssetTakesTheTextReadBeforeIt)
{
    // Read in the order goods, gold, map, castaway, storm, flag.
    const SeaMapData data = read("[Flotsam]\nGoodsAsset = barrel\nMapAsset = bottle\n[LittleFlag]\nAsset = pennant\n"
                                 "[Flotsam]\nGoldProb = 33\nCastawayProb = 7\n");
    EXPECT_EQ(data.flotsamAssets[SeaMapData::Goods], "barrel");
    // No GoldAsset key is given, so the goods text carries over; castaway and storm likewise take
    // the map text, the last one read before them.
    EXPECT_EQ(data.flotsamAssets[SeaMapData::Gold], "barrel");
    EXPECT_EQ(data.flotsamAssets[SeaMapData::Map], "bottle");
    EXPECT_EQ(data.flotsamAssets[SeaMapData::Castaway], "bottle");
    EXPECT_EQ(data.stormAsset, "bottle");
    EXPECT_EQ(data.flagAsset, "pennant");
    EXPECT_EQ(data.flotsamAssets[4], "");
    // The third slot holds the castaway chance and the last keeps its default of 10, so the slots
    // do not follow the reading order of the assets. Both keys come from the second [Flotsam]
    // section, which adds to the first.
    EXPECT_EQ(data.flotsamProb, (std::array<std::uint8_t, 4>{20, 33, 7, 10}));
}

TEST_F(SeaMapDataTest, TheCacheFormAndAVersionZeroRecord)
{
    SeaMapData data = read("[Storm]\nAsset = swirl\n[Flotsam]\nGoodsAsset = crate\nCastawayReward = 5\n");
    const std::vector<std::uint8_t> bytes = cacheBytes(data);
    TestSupport::Bytes expected;
    expected.u8(1).u32(bits(0.1f)).u16(8).u16(12).u16(5).u32(bits(12.0f)).u32(bits(100.0f)).u32(bits(0.25f));
    expected.u32(1024).u32(512).u32(0).u32(0).u32(bits(2.0f)).u32(bits(3.0f)).u32(bits(0.2f)).u16(10).u16(5);
    // A text is stored as its length with the closing zero counted, then the characters: 5 + 1 = 6
    // for swirl.
    expected.u32(6).raw({'s', 'w', 'i', 'r', 'l', 0}).u8(10);
    for (int list = 0; list < 2; ++list) {
        expected.u32(5).u32(0).u32(0).u32(0).u32(0).u32(0);
    }
    expected.u32(4).raw({20, 10, 10, 10}).u32(5);
    for (int i = 0; i < 4; ++i) {
        expected.u32(6).raw({'c', 'r', 'a', 't', 'e', 0});
    }
    expected.u32(1).u8(0);
    expected.u32(6).raw({'s', 'w', 'i', 'r', 'l', 0}).u16(440).u16(512).u32(5).u32(1000);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected.get()));

    SeaMapData loaded;
    ASSERT_TRUE(fromCacheBytes(bytes, loaded));
    EXPECT_EQ(cacheBytes(loaded), bytes);
    EXPECT_EQ(loaded.flotsamAssets[SeaMapData::Castaway], "crate");

    // Version 0 ends before the castaway rewards, which take their defaults.
    std::vector<std::uint8_t> old = cacheBytes(data, 0);
    // Version 0 lacks the two rewards of four bytes each, so the 5 set above is lost and 100 comes
    // back.
    EXPECT_EQ(old.size(), bytes.size() - 8);
    SeaMapData fromOld;
    ASSERT_TRUE(fromCacheBytes(old, fromOld));
    EXPECT_EQ(fromOld.castawayReward, 100u);
    EXPECT_EQ(fromOld.castawayRewardHome, 1000u);
    EXPECT_EQ(fromOld.stormAsset, "swirl");

    // More than five flotsam assets is refused as checked input.
    std::vector<std::uint8_t> tooMany = bytes;
    // Offset of the asset count, summed in the order written above: the 10 is the storm asset with
    // its length, 2 * (4 + 20) the two angle lists, the 8 the probabilities with their count. The
    // sum is 122. A field added before the assets moves it, which the assertion below catches.
    const std::size_t countAt = 1 + 4 + 6 + 4 * 3 + 16 + 12 + 4 + 10 + 1 + 2 * (4 + 20) + 8;
    ASSERT_EQ(tooMany[countAt], 5);
    tooMany[countAt] = 6;
    SeaMapData refused;
    EXPECT_FALSE(fromCacheBytes(tooMany, refused));
}

} // namespace
