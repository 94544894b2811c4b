// Expedition destinations: the ports up to the first region beyond the count, clamped goods, the
// map's defaults, and the cache form with the port-size factor of newer records.
#include "SharedFixture.h"

#include "shared/Data/Files/ExpeditionData.h"
#include "support/Bytes.h"

namespace {

using Shared::ExpeditionData;
using Shared::ExpeditionPort;

class ExpeditionDataTest : public SharedTest::SharedFixture {
protected:
    ExpeditionData read(const std::string& text)
    {
        ExpeditionData data;
        // The list starts with four slots, and read() shortens it to the ports it accepts.
        data.ports.resize(4);
        data.read(ini(text));
        return data;
    }
};

TEST_F(ExpeditionDataTest, PortsEndAtARegionNotBelowTheCountOrAMissingSection)
{
    // Region 3 is not below the count of 3, so Expedition02 ends the list and Expedition03 is
    // dropped too, although its region 1 would be valid. ExportB is clamped from 25 to 20, and
    // goods left out also read as 20. A missing distance becomes 100.
    const ExpeditionData data = read("[Regions]\nNumber = 3\n"
                                     "[Expedition00]\nRegion = 2\nXPos = -40\nYPos = 120\nDistance = 33\n"
                                     "ExportA = 4\nExportB = 25\nImportA = 19\n"
                                     "[Expedition01]\nRegion = 0\n"
                                     "[Expedition02]\nRegion = 3\n"
                                     "[Expedition03]\nRegion = 1\n");
    ASSERT_EQ(data.ports.size(), 2u);
    EXPECT_EQ(data.ports[0], (ExpeditionPort{-40, 120, 33, {4, 20}, {19, 20}, 2}));
    EXPECT_EQ(data.ports[1], (ExpeditionPort{0, 0, 100, {20, 20}, {20, 20}, 0}));
    EXPECT_EQ(data.regionCount, 3);

    // Expedition01 is missing, so the list ends there and Expedition02 is never reached.
    const ExpeditionData gap = read("[Expedition00]\nRegion = 1\n[Expedition02]\nRegion = 1\n");
    EXPECT_EQ(gap.ports.size(), 1u);
}

TEST_F(ExpeditionDataTest, WithoutTheMapSectionTheDefaultsStand)
{
    const ExpeditionData data = read("[Portsize]\nFactor = 0.75\n");
    EXPECT_TRUE(data.ports.empty());
    EXPECT_EQ(data.mapSizeX, 537);
    EXPECT_EQ(data.mapSizeY, 251);
    EXPECT_EQ(data.iconPosition, (std::array<float, 4>{35.0f, 0.0f, 470.0f, 1.0f}));
    EXPECT_EQ(data.explorationDist, 25u);
    EXPECT_EQ(data.defaultDuration, 17);
    EXPECT_EQ(data.regionCount, 6);
    EXPECT_EQ(data.portSizeFactor, 0.75f);

    const ExpeditionData map = read("[Map]\nIconPosX = 12.5\nIconPosY = 8\nMapSizeX = 600\n");
    // The icon's X goes to index 0 and its Y to index 2; the other two stay 0 and 1.
    EXPECT_EQ(map.iconPosition, (std::array<float, 4>{12.5f, 0.0f, 8.0f, 1.0f}));
    EXPECT_EQ(map.mapSizeX, 600);
}

TEST_F(ExpeditionDataTest, TheCacheFormAndTheFactorOfOldRecords)
{
    ExpeditionData data = read("[Regions]\nNumber = 2\n[Portsize]\nFactor = 0.5\n"
                               "[Expedition00]\nRegion = 1\nXPos = 3\nYPos = 4\nDistance = 5\nExportA = 6\n");
    TestSupport::Bytes expected;
    // Each goods list is preceded by its length, 2, and the import goods left out of the text are
    // written as 20. The port-size factor comes at the very end of the record.
    expected.u8(1).u8(0).u32(1).u8(0).u16(3).u16(4).u16(5).u32(2).raw({6, 20}).u32(2).raw({20, 20}).u8(1);
    expected.u32(25).u16(17).u16(537).u16(251).u8(2);
    expected.u32(4).u32(bits(35.0f)).u32(0).u32(bits(470.0f)).u32(bits(1.0f)).u32(bits(0.5f));
    EXPECT_EQ(cacheBytes(data), expected.get());

    ExpeditionData loaded;
    ASSERT_TRUE(fromCacheBytes(expected.get(), loaded));
    EXPECT_EQ(loaded.ports, data.ports);
    EXPECT_EQ(loaded.portSizeFactor, 0.5f);

    ExpeditionData fromOld;
    // The odd 2.0 shows that loading a record of version 0 sets the factor itself: the result is
    // 0.6, neither the value held before nor the 0.5 of the source data.
    fromOld.portSizeFactor = 2.0f;
    ASSERT_TRUE(fromCacheBytes(cacheBytes(data, 0), fromOld));
    EXPECT_EQ(fromOld.portSizeFactor, 0.6f);
    EXPECT_EQ(fromOld.regionCount, 2);
}

} // namespace
