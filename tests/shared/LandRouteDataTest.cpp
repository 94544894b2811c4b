// Land routes: countryway lines with their clamped towns, regions and kinds, the way-town set,
// the highway points forward and back, and the cache form with the routes as objects.
#include "SharedFixture.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/TownListReader.h"
#include "shared/SharedTypes.h"
#include "support/Bytes.h"

namespace {

using Database::SeaMapCell;
using Shared::CountrywayEntry;
using Shared::LandRouteData;

// The tests build land routes from two ini texts: the countryway lines create the entries and two
// routes for each, and the highway sections then fill those routes with points and values. Entry i
// owns routes 2i and 2i + 1, the same points forward and back, with a list of values for each
// route. The last test saves these routes inside a full set of tables, loads them again, and loads
// a version 0 record that holds only the countryways.
class LandRouteDataTest : public SharedTest::SharedFixture {
protected:
    LandRouteData read(const std::string& townList, const std::string& highways = "", std::size_t tableTowns = 10)
    {
        LandRouteData data;
        // The countryways have to be read first, because they create the routes that the highway
        // sections fill.
        data.readCountryways(ini(townList), tableTowns);
        data.readHighways(ini(highways));
        return data;
    }
};

TEST_F(LandRouteDataTest, CountrywayLinesBecomeEntriesWithTwoRoutesEach)
{
    // townA, townB, regionA, regionB, wayTown, townC, townD, kindA, kindB
    const LandRouteData data = read("[Data]\ntowns = 6\n[Countrytowns]\n"
                                    "countryway01 = 0, 1, 2, 3, 4, 5, -1, 1, 2\n"
                                    "countryway02 = 6, -2, 9, -3, -1, 2, 3, 3, -1\n"
                                    "countryway03 = 2\n"
                                    "countryway05 = 1, 2, 0, 0, 0, 0, 0, 0, 0\n");
    ASSERT_EQ(data.countryways.size(), 3u) << "the lines end at the first missing key";
    EXPECT_EQ(data.routes.size(), 6u);
    // The entry's order differs from the line's: the towns, the kinds, the regions, townC and
    // townD, and the way town last. The -1 for townD is stored as 255.
    EXPECT_EQ(data.countryways[0], (CountrywayEntry{0, 1, 1, 2, 2, 3, 5, 255, 4}));
    // With 6 towns the valid numbers are 0 to 5, so 6 and -2 become 255. Regions 9 and -3 become
    // 8, kinds 3 and -1 become 0, and the way town -1 becomes 255.
    EXPECT_EQ(data.countryways[1], (CountrywayEntry{255, 255, 0, 0, 8, 8, 2, 3, 255}));
    // Values missing from a short line end up the same as invalid ones.
    EXPECT_EQ(data.countryways[2], (CountrywayEntry{2, 255, 0, 0, 8, 8, 255, 255, 255}));
    EXPECT_TRUE(data.wayTownBits.containsUnchecked(4));
    EXPECT_EQ(data.wayTownBits.word(0), 1u << 4) << "-1 sets no bit";
    EXPECT_FALSE(data.wayTownBits.isEmpty());
    EXPECT_EQ(data.countryway(2), &data.countryways[2]);
    EXPECT_EQ(data.countryway(3), nullptr);
    EXPECT_EQ(data.countryway(-1), nullptr);
    EXPECT_EQ(data.trekSpeed, 5.0f);
    EXPECT_EQ(data.trekDailyCosts, 10u);

    // A way town beyond the town table's count stays out of the set; without key 01 no ways.
    const LandRouteData small = read("[Data]\ntowns = 6\n[Countrytowns]\ncountryway01 = 0, 1, 0, 0, 5\n", "", 5);
    EXPECT_EQ(small.countryways[0].wayTown, 5);
    EXPECT_TRUE(small.wayTownBits.isEmpty());
    const LandRouteData none = read("[Data]\ntowns = 6\n[Countrytowns]\ncountryway02 = 0, 1\n");
    EXPECT_TRUE(none.countryways.empty());
    EXPECT_TRUE(none.routes.empty());
}

TEST_F(LandRouteDataTest, HighwayPointsRunForwardAndBackWithTheirValues)
{
    // The countryway keys count from 01 and the highway sections from 00, so highway00 belongs to
    // countryway01. pos03 is missing, which ends the points before pos04.
    const LandRouteData data = read("[Data]\ntowns = 3\n[Countrytowns]\ncountryway01 = 0, 1\ncountryway02 = 1, 2\n",
                                    "[highway00]\npos00 = 10.9, 20, 1\npos01 = 11, 21.5, 2\npos02 = 12, 22, 3\n"
                                    "pos04 = 99, 99, 9\n"
                                    "[highway01]\npos01 = 5, 5, 5\n"
                                    "[SeaMapData]\nTrekSpeed = 2.5\nTrekDailyCosts = 30\n");
    ASSERT_EQ(data.routes.size(), 4u);
    EXPECT_EQ(data.routes[0]->points(), (std::vector<SeaMapCell>{{10, 20}, {11, 21}, {12, 22}}));
    EXPECT_EQ(data.routes[1]->points(), (std::vector<SeaMapCell>{{12, 22}, {11, 21}, {10, 20}}));
    // The value lists run parallel to the routes, so the way back has its values reversed along
    // with its points.
    ASSERT_EQ(data.routeValues.size(), 4u);
    EXPECT_EQ(data.routeValues[0], (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(data.routeValues[1], (std::vector<float>{3, 2, 1}));
    EXPECT_TRUE(data.routes[2]->points().empty()) << "the point keys start at 00";
    EXPECT_TRUE(data.routeValues[3].empty());
    EXPECT_EQ(data.trekSpeed, 2.5f);
    EXPECT_EQ(data.trekDailyCosts, 30u);
}

// Coordinates are truncated to 32 bits and keep their low 16; values beyond 32 bits take the
// nearest end and what is no number gives 0, where a plain conversion would be undefined.
TEST_F(LandRouteDataTest, HighwayCoordinatesBeyondThirtyTwoBitsTakeTheNearestEnd)
{
    struct Case {
        const char* text;
        std::uint16_t cell;
    };
    // Some cases traced: -1 is 0xFFFF in its low 16 bits; 70000.5 truncates to 70000, less 65536
    // is 4464; 2147483520 is 0x7FFFFF80, which leaves 0xFF80 = 65408. Too large a value becomes
    // 0x7FFFFFFF and leaves 65535, too small a one becomes 0x80000000 and leaves 0.
    const Case cases[] = {
        {"12.9", 12},         {"-1", 65535},        {"65536", 0},         {"70000.5", 4464},
        {"2147483520", 65408}, {"1e20", 65535},      {"-1e20", 0},         {"3e38", 65535},
        {"1e39", 65535},      {"-1e39", 0},         {"nan", 0},           {"inf", 65535},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        const LandRouteData data = read("[Data]\ntowns = 2\n[Countrytowns]\ncountryway01 = 0, 1\n",
                                        std::string("[highway00]\npos00 = ") + test.text + ", " + test.text + ", 1\n");
        ASSERT_EQ(data.routes[0]->points().size(), 1u);
        EXPECT_EQ(data.routes[0]->points()[0], (SeaMapCell{test.cell, test.cell}));
        EXPECT_EQ(data.routes[1]->points()[0], (SeaMapCell{test.cell, test.cell}));
    }
}

TEST_F(LandRouteDataTest, TheCacheFormAndOlderRecords)
{
    // The routes are stored as objects, so their types are registered before the tables are saved
    // and loaded.
    Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());
    auto tables = Core::makeRef<Shared::DataMgr>();
    Shared::TownListReader::readTownList(*tables, ini("[Data]\ntowns = 3\n"));
    tables->landRoutes = read("[Data]\ntowns = 3\n[Countrytowns]\ncountryway01 = 0, 1, 2, 3, 2, 1, 0, 1, 2\n",
                              "[highway00]\npos00 = 1, 2, 0.5\npos01 = 3, 4, 0.25\n[SeaMapData]\nTrekSpeed = 4\n");
    const std::vector<std::uint8_t> bytes = tables->saveCache();
    auto loaded = Core::makeRef<Shared::DataMgr>();
    loaded->loadCache(bytes.data(), bytes.size(), Shared::DataMgr::kCachePath);
    // Saving the loaded tables again must give the same bytes, which covers all stored fields and
    // not only those checked below.
    EXPECT_EQ(loaded->saveCache(), bytes);
    const LandRouteData& routes = loaded->landRoutes;
    EXPECT_EQ(routes.countryways, tables->landRoutes.countryways);
    ASSERT_EQ(routes.routes.size(), 2u);
    EXPECT_EQ(routes.routes[1]->points(), (std::vector<SeaMapCell>{{3, 4}, {1, 2}}));
    EXPECT_EQ(routes.routeValues[1], (std::vector<float>{0.25f, 0.5f}));
    EXPECT_EQ(routes.trekSpeed, 4.0f);
    EXPECT_TRUE(routes.wayTownBits.containsUnchecked(2));
    EXPECT_FALSE(routes.wayTownBits.isEmpty());

    // An entry: its version byte, the two towns and regions, townC and townD as an array of two,
    // the kinds and the way town.
    TestSupport::Bytes entry;
    entry.u8(0).raw({0, 1, 2, 3}).u32(2).raw({1, 0}).raw({1, 2, 2});
    EXPECT_EQ(TestSupport::hex(cacheBytes(tables->landRoutes.countryways[0])), TestSupport::hex(entry));

    // Version 0 has no routes, values or trek values.
    LandRouteData fromOld;
    // The record is written from routes with a trek speed of 4, so the 5 found after loading is
    // the default and not a stored value.
    ASSERT_TRUE(fromCacheBytes(cacheBytes(tables->landRoutes, 0), fromOld));
    EXPECT_EQ(fromOld.countryways.size(), 1u);
    EXPECT_TRUE(fromOld.routes.empty());
    EXPECT_EQ(fromOld.trekSpeed, 5.0f);
}

} // namespace
