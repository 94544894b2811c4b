// The town list and the town details: production goods, the lists and start sets, the
// countryways that flag their towns, and every detail key with its default.
#include "SharedFixture.h"

#include "core/RefPtr.h"
#include "platform/os/Fatal.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/TownListReader.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Shared::DataMgr;
using Shared::TownData;
using Shared::TownListReader;

class TownListTest : public SharedTest::SharedFixture {
protected:
    DataMgr& readList(const std::string& text)
    {
        m_data = Core::makeRef<DataMgr>();
        TownListReader::readTownList(*m_data, ini(text));
        return *m_data;
    }

    Core::RefPtr<DataMgr> m_data;
};

TEST_F(TownListTest, ProductionGoodsSkipTheFirstTwoValuesAndKeepOnlyGoods)
{
    struct Case {
        const char* perTown;
        const char* line;
        std::array<std::uint8_t, 5> goods;
    };
    const std::vector<Case> cases = {
        {"3", "0,0,3,25,4", {3, 4, 255, 255, 255}},
        {"9", "0,0,1,2,3,4,5,6,7", {1, 2, 3, 4, 5}}, // at most five
        {"5", "0,0,19,20,-1,0", {19, 0, 255, 255, 255}},
        {"2", "0,0,7", {7, 255, 255, 255, 255}}, // the line ends early
        {"0", "0,0,3", {255, 255, 255, 255, 255}},
        {"-2", "0,0,3", {255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const DataMgr& data =
            readList(std::string("[Data]\ntowns = 2\nproduction_per_town = ") + c.perTown + "\nTown1 = " + c.line + "\n");
        ASSERT_EQ(data.towns.size(), 2u);
        EXPECT_EQ(data.towns[1].productionGoods, c.goods);
        EXPECT_EQ(data.towns[0].productionGoods, (std::array<std::uint8_t, 5>{255, 255, 255, 255, 255}));
    }
}

TEST_F(TownListTest, TownsStartWithoutDetailsFlagsOrStartPositions)
{
    const DataMgr& data = readList("[Data]\ntowns = 0x3\n");
    ASSERT_EQ(data.towns.size(), 3u);
    EXPECT_EQ(data.initialTownOrder, (std::vector<std::uint8_t>{255, 255, 255}));
    const TownData& town = data.towns[2];
    EXPECT_EQ(town.approachX, -1);
    EXPECT_EQ(town.minimapY, -1);
    EXPECT_EQ(town.townFlags, 0u);
    EXPECT_EQ(town.symbolAsset, intern(""));

    EXPECT_TRUE(readList("").towns.empty());
}

TEST_F(TownListTest, CountrywaysAreReadUpToTheFirstMissingNumberJoiningTheirTownsAndFlaggingTheFifth)
{
    const DataMgr& data = readList("[Data]\ntowns = 8\n[Countrytowns]\n"
                                   "countryway01 = 0,1,1,1,0\ncountryway02 = 1,2,1,1,1\n"
                                   "countryway03 = 2,3,1,1,2\ncountryway04 = 3,4,1,1,3\n"
                                   "countryway06 = 4,5,1,1,5\n");
    const std::vector<std::vector<std::uint32_t>> neighbours = {{1}, {0, 2}, {1, 3}, {2, 4}, {3}, {}, {}, {}};
    for (std::uint32_t town = 0; town < data.towns.size(); ++town) {
        SCOPED_TRACE(town);
        EXPECT_EQ(data.towns[town].townFlags, town < 4 ? TownData::kFlagWayTown : 0u);
        const Database::TownSiteSet& set = data.towns[town].landNeighbours;
        for (std::uint32_t other = 0; other < data.towns.size(); ++other) {
            const bool joined = std::find(neighbours[town].begin(), neighbours[town].end(), other) != neighbours[town].end();
            EXPECT_EQ(set.contains(other), joined) << "neighbour " << other;
        }
        EXPECT_EQ(set.isEmpty(), neighbours[town].empty());
    }
    EXPECT_EQ(data.towns[1].landNeighbours.word(0), 0b101u);
    EXPECT_EQ(data.towns[1].landNeighbours.changedWords(), 1);

    // A countryway naming a town beyond the count joins nothing but still flags its fifth town.
    const DataMgr& small = readList("[Data]\ntowns = 5\n[Countrytowns]\ncountryway01 = 7,1,0,0,4\ncountryway02 = 1,2,0,0,9\n");
    EXPECT_EQ(small.towns[4].townFlags, TownData::kFlagWayTown);
    EXPECT_EQ(small.towns[1].landNeighbours.words(), (std::array<std::uint32_t, 8>{1u << 2})) << "only the second way";
    EXPECT_EQ(small.towns[2].landNeighbours.words(), (std::array<std::uint32_t, 8>{1u << 1}));
    EXPECT_TRUE(small.towns[4].landNeighbours.isEmpty());
    EXPECT_EQ(small.towns[1].townFlags, 0u);
    EXPECT_EQ(small.towns[2].townFlags, 0u);

    EXPECT_EQ(readList("[Data]\ntowns = 3\n[Countrytowns]\ncountryway02 = 0,1,0,0,1\n").towns[1].townFlags, 0u)
        << "the first countryway is number 01";
}

TEST_F(TownListTest, ListsFlagTheirTownsAndStartSetsHoldOnlyValidTowns)
{
    const DataMgr& data = readList("[Data]\ntowns = 70\n"
                                   "[Townlist1]\nList = 1,69,70,-1\n"
                                   "[Importtowns]\nList = 2,300\n"
                                   "[Initial]\nList = 5,99,3\n"
                                   "Scenario2 = 40,9,12,65\nScenario4 = 63\nScenario5 =\n");
    EXPECT_EQ(data.towns[1].townFlags, TownData::kFlagTownlist1);
    EXPECT_EQ(data.towns[69].townFlags, TownData::kFlagTownlist1);
    EXPECT_EQ(data.towns[2].townFlags, TownData::kFlagImport);
    ASSERT_EQ(data.initialTownOrder.size(), 70u);
    EXPECT_EQ(data.initialTownOrder[0], 5);
    EXPECT_EQ(data.initialTownOrder[1], 255);
    EXPECT_EQ(data.initialTownOrder[2], 3);

    // Town 65 is a town but cannot be a member: sets hold towns below 64.
    EXPECT_EQ(data.scenarioTownSets[1], (std::uint64_t{1} << 9) | (std::uint64_t{1} << 12) | (std::uint64_t{1} << 40));
    EXPECT_EQ(data.scenarioTownSets[3], std::uint64_t{1} << 63);
    EXPECT_EQ(data.scenarioTownSets[0], 0u); // absent
    EXPECT_EQ(data.scenarioTownSets[4], 0u); // present and empty

    struct Start {
        std::uint32_t set;
        std::uint32_t n;
        std::uint8_t town;
    };
    const std::vector<Start> starts = {
        {0, 0, 5}, {1, 2, 3}, {1, 1, 255}, {0, 70, 255}, // the "Initial" order
        {3, 0, 9}, {3, 1, 12}, {3, 2, 40}, {3, 3, 255},  // Scenario2 in ascending town order
        {5, 0, 63}, {2, 0, 255}, {8, 0, 255}, {100, 0, 255},
    };
    for (const Start& s : starts) {
        EXPECT_EQ(data.startTown(s.set, s.n), s.town) << "set " << s.set << ", n " << s.n;
    }
}

TEST_F(TownListTest, DetailsTakeEveryKeyOrItsDefault)
{
    DataMgr& data = readList("[Data]\ntowns = 4\n[Importtowns]\nList = 0,1,2,3\n");
    data.towns[1].townFlags |= TownData::kFlagRiver | TownData::kFlagNoHarbour;
    TownListReader::readTownDetails(data, ini("[Stadt0]\nAnfahrtXPos = 512\nAnfahrtYPos = 70000\n"
                                              "StadtSymbolPos = 1.5,2.5,-3\nMinimapSymbolXPos = 0x20\n"
                                              "MinimapSymbolYPos = 010\nRegion = 4\nTownType = 2\n"
                                              "AusrichtungDesMeeres = 13\nKlima = 3\nSymbolAsset = sym_a\n"
                                              "TerrainOffset = 0.25\nAmFluss = 1\nClosedWall = 2\n"
                                              "[Stadt1]\nAmFluss = 2\nTerrainAsset = land_b\nParameterSet = set_b\n"
                                              "[Stadt2]\nNoHarbour = 1\n"));
    const TownData& first = data.towns[0];
    EXPECT_EQ(first.approachX, 512);
    EXPECT_EQ(first.approachY, static_cast<std::int16_t>(70000)); // cut to 16 bits
    EXPECT_EQ(first.symbolPosition, (std::array<float, 4>{1.5f, 2.5f, -3.0f, 0.0f}));
    EXPECT_EQ(first.minimapX, 32);
    EXPECT_EQ(first.minimapY, 8);
    EXPECT_EQ(first.region, 4u);
    EXPECT_EQ(first.townType, 2u);
    EXPECT_EQ(first.seaDirection, 5);
    EXPECT_EQ(first.climate, 3);
    EXPECT_EQ(first.symbolAsset, intern("sym_a"));
    EXPECT_EQ(first.terrainAsset, intern("defaultlevel"));
    EXPECT_EQ(first.terrainOffset, (std::array<float, 2>{0.25f, 0.0f}));
    EXPECT_EQ(first.parameterSet, intern("set_default_town"));
    EXPECT_EQ(first.townFlags, TownData::kFlagImport | TownData::kFlagRiver | TownData::kFlagClosedWall);

    const TownData& second = data.towns[1];
    EXPECT_EQ(second.townFlags, TownData::kFlagImport); // "AmFluss" 2 clears the river; absent keys clear
    EXPECT_EQ(second.symbolAsset, intern("invalid"));
    EXPECT_EQ(second.terrainAsset, intern("land_b"));
    EXPECT_EQ(second.parameterSet, intern("set_b"));
    EXPECT_EQ(data.towns[2].townFlags, TownData::kFlagImport | TownData::kFlagNoHarbour);

    const TownData& none = data.towns[3]; // no section
    EXPECT_EQ(none.approachX, 0);
    EXPECT_EQ(none.minimapY, 0);
    EXPECT_EQ(none.terrainAsset, intern("defaultlevel"));
}

TEST_F(TownListTest, MoreTownsThanIndexesIsFatal)
{
    EXPECT_EQ(readList("[Data]\ntowns = 255\n").towns.size(), 255u);
    EXPECT_EXIT(readList("[Data]\ntowns = 256\n"), ::testing::ExitedWithCode(os::kFatalExitCode),
                "townlist.ini names 256 towns");
}

} // namespace
