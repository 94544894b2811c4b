// The town maps of the rule tables: the splines, plots, walls, locks and quay wall of a town's
// map, its fixed positions, anchors and decorations, the lookups, and the cache form.
#include "SharedFixture.h"

#include "core/RefPtr.h"
#include "platform/os/Fatal.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/DataMgrHandle.h"
#include "shared/Data/Files/TownListReader.h"
#include "shared/Data/Files/TownMapData.h"
#include "shared/SharedTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

using Database::RoadSpline;
using Database::Vector2;
using Shared::PredefPosition;
using Shared::TownMapData;

class TownMapDataTest : public SharedTest::SharedFixture {
protected:
    // The towns' maps read in order, as the build reads them.
    TownMapData read(const std::vector<std::string>& towns)
    {
        TownMapData maps;
        maps.prepare(static_cast<std::uint32_t>(towns.size()));
        for (std::size_t town = 0; town < towns.size(); ++town) {
            maps.read(ini("[TownMap]\n" + towns[town]), static_cast<std::uint32_t>(town));
        }
        maps.finish();
        return maps;
    }

    static std::vector<std::uint32_t> pointCounts(const TownMapData::Splines& splines)
    {
        std::vector<std::uint32_t> counts;
        for (const auto& spline : splines) {
            counts.push_back(static_cast<std::uint32_t>(spline->points().size()));
        }
        return counts;
    }
};

TEST_F(TownMapDataTest, PointLinesGivePositionAndTangentAndEveryTownGetsItsBaseSplines)
{
    const TownMapData maps = read({"main1_pos0 = 10,99,-20,1,3,4\nmain1_pos1 = 11,0,-21,0,5,6\nmain1_pos3 = 1,0,1,1,0,0\n"
                                   "market0_pos0 = 1,0,2,1,0,0\nmarket0_pos1 = 3,0,4,1,0,0\nmarket0_pos2 = 5,0,6,1,0,0\n",
                                   ""});
    ASSERT_EQ(maps.coastSplines.size(), 4u);
    ASSERT_EQ(maps.mainSplines.size(), 6u);
    ASSERT_EQ(maps.marketSplines.size(), 2u);
    EXPECT_EQ(pointCounts(maps.mainSplines), (std::vector<std::uint32_t>{0, 2, 0, 0, 0, 0})) << "a gap ends a road";

    const RoadSpline& road = *maps.mainSplines[1];
    EXPECT_EQ(road.points(), (std::vector<Vector2>{{10, -20}, {11, -21}}));
    EXPECT_EQ(road.tangents(), (std::vector<Vector2>{{3, 4}, {5, 6}}));
    EXPECT_EQ(road.kind(), 3u);
    EXPECT_EQ(road.slot(), RoadSpline::kNoSlot);
    for (std::uint32_t kind = 0; kind <= 4; ++kind) {
        ASSERT_NE(maps.spline(1, kind), nullptr);
        EXPECT_EQ(maps.spline(1, kind)->kind(), kind);
    }

    // Walls are read from their own lists; kinds 5 to 11 and indexes beyond the lists give none.
    EXPECT_EQ(maps.spline(0, 3), maps.mainSplines[1].get());
    EXPECT_EQ(maps.spline(0, 12), maps.marketSplines[0].get());
    EXPECT_EQ(maps.spline(0, 12)->points().size(), 3u);
    EXPECT_EQ(maps.spline(1, 0), maps.coastSplines[2].get());
    EXPECT_EQ(maps.spline(1, 1), maps.coastSplines[3].get());
    for (std::uint32_t kind = 5; kind <= 11; ++kind) {
        EXPECT_EQ(maps.spline(0, kind), nullptr) << kind;
    }
    EXPECT_EQ(maps.spline(2, 0), nullptr);
    EXPECT_EQ(maps.spline(2, 12), nullptr);

    const TownMapData::SplineRef empty = TownMapData::newSpline();
    EXPECT_TRUE(empty->points().empty());
    EXPECT_EQ(empty->slot(), RoadSpline::kNoSlot);
}

TEST_F(TownMapDataTest, PlotsWallsAndOuterWalls)
{
    const TownMapData maps = read({"predef0_pos0 = 0,0,0,1,0,0\npredef0_pos1 = 1,0,0,1,0,0\n"
                                   "predef1_pos0 = 0,0,0,1,0,0\n"
                                   "predef2_pos0 = 0,0,0,1,0,0\npredef2_pos1 = 1,0,0,1,0,0\n"
                                   "wall0_pos0 = 1,0,1,0,0,0\nwall2_pos0 = 1,0,1,1,0,0\nwall2_pos1 = 2,0,2,1,0,0\n"
                                   "maxwall1_pos0 = 1,0,1,1,0,0\nmaxwall1_pos1 = 2,0,2,0,0,0\nmaxwall1_pos2 = 3,0,3,1,0,0\n"
                                   "maxwall3_pos0 = 1,0,1,1,0,0\nmaxwall3_pos2 = 3,0,3,1,0,0\n"});
    ASSERT_EQ(maps.predefLots.size(), 1u);
    ASSERT_EQ(maps.predefLots[0].size(), 1u) << "a plot of one point ends the plots";
    EXPECT_EQ(maps.predefLots[0][0]->kind(), TownMapData::kPredefLot);

    EXPECT_EQ(pointCounts(maps.wallSplines), (std::vector<std::uint32_t>{1, 0, 2, 0})) << "walls end at a missing key";
    EXPECT_EQ(pointCounts(maps.outerWallSplines), (std::vector<std::uint32_t>{0, 1, 0, 1}))
        << "outer walls end at a fourth value of 0, and a missing key reads as zeros";
    for (std::uint16_t wall = 0; wall < 4; ++wall) {
        EXPECT_EQ(maps.wallSplines[wall]->slot(), wall);
        EXPECT_EQ(maps.wallSplines[wall]->kind(), TownMapData::kWall);
        EXPECT_EQ(maps.outerWallSplines[wall]->slot(), wall);
        EXPECT_EQ(maps.outerWallSplines[wall]->kind(), TownMapData::kOuterWall);
    }
}

TEST_F(TownMapDataTest, LocksEndAtATwoPointLockAndStartPerTown)
{
    const std::string three = "_pos0 = 0,0,0,1,0,0\n_pos1 = 1,0,0,1,0,0\n_pos2 = 2,0,0,1,0,0\n";
    auto lock = [&](int number, const std::string& points) {
        std::string text;
        std::size_t start = 0;
        while (start < points.size()) {
            const std::size_t end = points.find('\n', start);
            text += "lock" + std::to_string(number) + points.substr(start, end - start + 1);
            start = end + 1;
        }
        return text;
    };
    const TownMapData maps =
        read({lock(0, three) + lock(1, three) + "quaywall0_pos0 = 1,0,1,1,0,0\nquaywall0_pos1 = 1,0,1,0,0,0\n", "",
              lock(0, three) + lock(1, "_pos0 = 0,0,0,1,0,0\n_pos1 = 1,0,0,1,0,0\n") + lock(2, three),
              lock(0, "_pos0 = 0,0,0,1,0,0\n_pos1 = 1,0,0,0,0,0\n_pos2 = 2,0,0,1,0,0\n_pos3 = 2,0,0,1,0,0\n")});
    EXPECT_EQ(maps.lockStart, (std::vector<std::uint32_t>{0, 2, 2, 3, 3}));
    ASSERT_EQ(maps.lockSplines.size(), 3u);
    EXPECT_EQ(maps.lockSplines[0]->slot(), 0u);
    EXPECT_EQ(maps.lockSplines[2]->slot(), 2u) << "a lock is numbered with its town";
    EXPECT_EQ(maps.lockSplines[2]->kind(), TownMapData::kLock);
    EXPECT_EQ(pointCounts(maps.quayWallSplines), (std::vector<std::uint32_t>{1, 0, 0, 0}));
    EXPECT_EQ(maps.quayWallSplines[0]->kind(), TownMapData::kQuayWall);
}

TEST_F(TownMapDataTest, FixedPositionsAndSiteObjects)
{
    const TownMapData maps = read({"BLD_TOWN_TOWNHALL = 1,2,3,4.9\nBLD_TOWN_CART_DEPOT = 5,6,7\n"
                                   "BLD_TRADER_OFFICE = 8,9,10,1\nBLD_TOWN_CHAPEL = 1,1,1,1\n"
                                   "BLD_TOWN_PIER0 = 1,2,3,1\nBLD_TOWN_PIER1 = 4,5,6,0\nBLD_TOWN_PIER3 = 7,8,9,0\n"
                                   "BLD_TOWN_PREDEF_SITE0 = 1,1,1,0\n",
                                   "BLD_TOWN_MARKETSTAND0 = 3,3,3,2\n"});
    ASSERT_EQ(maps.predefPositions.size(), 24u);
    EXPECT_EQ(maps.predefPosition(0, 23), (PredefPosition{1, 2, 3, 4})) << "the byte is cut towards zero";
    EXPECT_EQ(maps.predefPosition(0, 33), (PredefPosition{5, 6, 7, 0}));
    EXPECT_EQ(maps.predefPosition(0, 47), (PredefPosition{8, 9, 10, 1}));
    EXPECT_EQ(maps.predefPositions[11], (PredefPosition{8, 9, 10, 1})) << "the trader's office takes slot 11";
    EXPECT_EQ(maps.predefPosition(1, 24), PredefPosition{}) << "a missing key gives zeros";
    for (const std::uint32_t type : {0u, 22u, 34u, 46u, 48u}) {
        EXPECT_FALSE(maps.predefPosition(0, type).has_value()) << type;
    }
    EXPECT_FALSE(maps.predefPosition(2, 23).has_value());

    ASSERT_EQ(maps.siteObjects.size(), 8u);
    EXPECT_EQ(maps.siteObjects[2], (std::vector<PredefPosition>{{1, 2, 3, 1}, {4, 5, 6, 0}})) << "piers to the gap";
    EXPECT_EQ(maps.siteObjects[3], (std::vector<PredefPosition>{{1, 1, 1, 0}}));
    EXPECT_TRUE(maps.siteObjects[0].empty());
    EXPECT_EQ(maps.siteObjects[4], (std::vector<PredefPosition>{{3, 3, 3, 2}}));
    EXPECT_TRUE(maps.siteObjects[5].empty());
}

TEST_F(TownMapDataTest, AnchorsStartAfterThePlaceholder)
{
    const TownMapData maps = read({"Anchor_01 = 5,5\n", "Anchor_00 = 1,2\nAnchor_01 = 3,4\nAnchor_02 = -100000,1\n"
                                                        "Anchor_03 = 6,6\n", "Anchor_00 = -99999,7\n"});
    EXPECT_EQ(maps.anchorStart, (std::vector<std::uint16_t>{1, 1, 3, 4}));
    EXPECT_EQ(maps.anchors, (std::vector<Vector2>{{0, 0}, {1, 2}, {3, 4}, {-99999, 7}}));
}

TEST_F(TownMapDataTest, DecorationsKeepThreeValuesARowAndTheirGroup)
{
    const TownMapData maps =
        read({"DECO_0_0 = 1,2,3,9,5,6,7,9,8,9,10,9,11,12,13,9\nDECO_0_2 = 1\nDECO_2_0 = 0,0,1\nDECO_249_0 = 1\n"
              "DECO_250_0 = 1\n",
              ""});
    ASSERT_EQ(maps.decoObjects.size(), 2u);
    EXPECT_TRUE(maps.decoObjects[1].empty());
    const auto& decorations = maps.decoObjects[0];
    ASSERT_EQ(decorations.size(), 3u);
    EXPECT_EQ(decorations[0].transform,
              (Shared::DecoObjectData::Transform{{{1, 2, 3, 0}, {5, 6, 7, 0}, {8, 9, 10, 0}, {11, 12, 13, 1}}}));
    EXPECT_EQ(decorations[0].group, 0u);
    EXPECT_EQ(decorations[1].group, 2u) << "an empty group does not end the groups";
    EXPECT_EQ(decorations[1].transform[0], (std::array<float, 4>{0, 0, 1, 0}));
    EXPECT_EQ(decorations[2].group, 249u);
}

TEST_F(TownMapDataTest, TheCacheHoldsTheSplinesAsObjects)
{
    Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());
    auto data = Core::makeRef<Shared::DataMgr>();
    Shared::TownListReader::readTownList(*data, ini("[Data]\ntowns = 2\n"));
    const std::vector<std::string> texts = {
        "[TownMap]\nmarket0_pos0 = 1,0,2,1,3,4\nmarket0_pos1 = 5,0,6,1,7,8\nwall1_pos0 = 1,0,1,1,0,0\n"
        "lock0_pos0 = 0,0,0,1,0,0\nlock0_pos1 = 1,0,0,1,0,0\nlock0_pos2 = 2,0,0,1,0,0\n"
        "predef0_pos0 = 0,0,0,1,0,0\npredef0_pos1 = 1,0,0,1,0,0\nBLD_TOWN_CRANE0 = 1,2,3,4\n"
        "BLD_TRADER_OFFICE = 8,9,10,1\nAnchor_00 = 1,2\nDECO_3_0 = 1,2,3,9,5,6,7,9,8,9,10,9,11,12,13,9\n",
        "[TownMap]\ncoast1_pos0 = 1,0,1,1,0,0\n"};
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    Shared::DataMgrHandle::readTownMaps(*data, views);

    const std::vector<std::uint8_t> bytes = data->saveCache();
    auto loaded = Core::makeRef<Shared::DataMgr>();
    loaded->loadCache(bytes.data(), bytes.size(), Shared::DataMgr::kCachePath);
    EXPECT_EQ(loaded->saveCache(), bytes);

    const TownMapData& maps = loaded->townMaps;
    ASSERT_NE(maps.spline(0, 12), nullptr);
    EXPECT_EQ(maps.spline(0, 12)->points(), (std::vector<Vector2>{{1, 2}, {5, 6}}));
    EXPECT_EQ(maps.spline(0, 12)->tangents(), (std::vector<Vector2>{{3, 4}, {7, 8}}));
    EXPECT_EQ(maps.spline(0, 12)->kind(), TownMapData::kMarket);
    EXPECT_EQ(maps.spline(1, 1)->points().size(), 1u);
    EXPECT_EQ(maps.wallSplines[1]->slot(), 1u);
    EXPECT_EQ(maps.lockStart, (std::vector<std::uint32_t>{0, 1, 1}));
    EXPECT_EQ(maps.lockSplines.at(0)->slot(), 0u);
    EXPECT_EQ(maps.predefLots.at(0).size(), 1u);
    EXPECT_TRUE(maps.predefLots.at(1).empty());
    EXPECT_EQ(maps.siteObjects.at(1), (std::vector<PredefPosition>{{1, 2, 3, 4}}));
    EXPECT_EQ(maps.predefPosition(0, 47), (PredefPosition{8, 9, 10, 1}));
    EXPECT_EQ(maps.anchorStart, (std::vector<std::uint16_t>{1, 2, 2}));
    ASSERT_EQ(maps.decoObjects.at(0).size(), 1u);
    EXPECT_EQ(maps.decoObjects[0][0].group, 3u);
    EXPECT_EQ(maps.decoObjects[0][0].transform[3], (std::array<float, 4>{11, 12, 13, 1}));
}

TEST_F(TownMapDataTest, ATownWithoutItsMapIsFatal)
{
    auto data = Core::makeRef<Shared::DataMgr>();
    const std::vector<std::string_view> views = {"[TownMap]\n", std::string_view()};
    EXPECT_EXIT(Shared::DataMgrHandle::readTownMaps(*data, views), ::testing::ExitedWithCode(os::kFatalExitCode),
                "Missing townmap data for town 1");
}

} // namespace
