// Routes over drawn navigation images: straight runs, chains of graph nodes, starts on land,
// ties between node pairs, and the sea-area keys.
#include "../SharedFixture.h"
#include "NavMapImages.h"
#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "database/SeaMap/Route.h"
#include "shared/Map/NavMapCreator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Shared::MapPoint;
using Shared::NavMapCreator;

// Flattens the cells of the found route into plain MapPoints, so a case can compare them with a
// braced list. The route is dereferenced without a null check, so findRoute has to hand one back
// even when start and target are the same cell.
std::vector<MapPoint> routePoints(const Shared::NavMap& map, MapPoint start, MapPoint target)
{
    Core::RefPtr<Database::Route> route;
    map.findRoute(route, start, target);
    std::vector<MapPoint> points;
    for (const auto& cell : route->points()) {
        points.push_back({cell.x, cell.y});
    }
    return points;
}

class NavRouteTest : public SharedTest::SharedFixture {
protected:
    // The creator is returned non-const, because one test edits routeTable after the map is built.
    Core::RefPtr<NavMapCreator> built(const std::vector<std::string>& rows)
    {
        auto map = Core::makeRef<NavMapCreator>();
        SharedTest::buildDrawn(*map, rows);
        return map;
    }
};

// Two nodes around a wall: (6,0) and (6,4); the start (1,0) and the target (1,4) cannot see each other.
const std::vector<std::string> kAroundAWall = {
    "......N", //
    "#####..", //
    "#####..", //
    "#####..", //
    "......N", //
};

TEST_F(NavRouteTest, RoutesRunStraightOrThroughTheNodes)
{
    const auto map = built(kAroundAWall);
    struct Case {
        const char* name;
        MapPoint start;
        MapPoint target;
        std::vector<MapPoint> route;
    };
    // Coordinates are column, then row. Around the wall, the path goes along row 0 to node (6,0),
    // down column 6 to node (6,4) and back along row 4. The two land cases differ: a start on land
    // stays in the route as its first point, while a target on land is replaced by the water cell
    // (0,0).
    const Case cases[] = {
        {"start is the target", {2, 2}, {2, 2}, {{2, 2}}},
        {"start sees the target", {0, 0}, {4, 0}, {{0, 0}, {4, 0}}},
        {"around the wall", {1, 0}, {1, 4}, {{1, 0}, {6, 0}, {6, 4}, {1, 4}}},
        {"from land: the land cell, then its water cell", {0, 1}, {4, 0}, {{0, 1}, {0, 0}, {4, 0}}},
        {"to land: only the moved target", {4, 0}, {0, 1}, {{4, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(routePoints(*map, c.start, c.target), c.route) << c.name;
    }
}

TEST_F(NavRouteTest, EqualTotalsTakeTheHigherFromNode)
{
    // Over the wall (nodes 0, 1) or under it (nodes 2, 3): both ways are 10 cells.
    const auto map = built({"N.....N", ".#####.", ".#####.", ".#####.", "N.....N"});
    // Nodes are numbered row by row: 0 at (0,0), 1 at (6,0), 2 at (0,4), 3 at (6,4). From (0,2)
    // each way costs 2 + 6 + 2 = 10, so only the tie rule decides, and it picks 2 over 0.
    std::uint16_t from = Shared::NavMap::kNoNode;
    std::uint16_t to = Shared::NavMap::kNoNode;
    map->findBestNodePair({0, 2}, {6, 2}, from, to);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 3);

    const auto none = built({"...#...", "...#..."});
    // Both are reset because the first search left 2 and 3 in them. This drawing has a wall but no
    // nodes, so there is no pair to find.
    from = to = Shared::NavMap::kNoNode;
    none->findBestNodePair({0, 0}, {6, 0}, from, to);
    EXPECT_EQ(from, Shared::NavMap::kNoNode);
    EXPECT_EQ(routePoints(*none, {0, 0}, {6, 0}), (std::vector<MapPoint>{{0, 0}, {6, 0}})) << "no pair: straight on";
}

TEST_F(NavRouteTest, AChainWithoutANextNodeGoesStraightToTheTarget)
{
    auto map = built(kAroundAWall);
    // Cuts the link from node 0 at (6,0) to node 1 at (6,4). The distance of 5 keeps the pair
    // eligible, so the search still chooses it; the walk then stops at node 0 and the target
    // follows directly.
    map->routeTable.at(0, 1).next = Shared::NavMap::kNoNode;
    map->routeTable.at(0, 1).distance = 5.0f;
    EXPECT_EQ(routePoints(*map, {1, 0}, {1, 4}), (std::vector<MapPoint>{{1, 0}, {6, 0}, {1, 4}}));
}

TEST_F(NavRouteTest, PathsRedirectsAndSnapping)
{
    auto map = built(kAroundAWall);
    // A path with no points has no blocked leg and counts as clear.
    EXPECT_TRUE(map->isPathClear({}));
    EXPECT_TRUE(map->isPathClear({{1, 0}, {6, 0}, {6, 4}}));
    EXPECT_FALSE(map->isPathClear({{1, 0}, {1, 4}}));
    EXPECT_TRUE(map->canSee({6, 4}, {6, 0}));

    MapPoint point{0, 1};
    // The result tells whether the point was moved: (0,1) is land and goes to (0,0), and the
    // second call finds water and returns false.
    EXPECT_TRUE(map->snapToWater(point));
    EXPECT_EQ(point, (MapPoint{0, 0}));
    EXPECT_FALSE(map->snapToWater(point));

    // Both areas cover (0,0), and it is a corner of both Center rectangles, so the end position
    // shows which area won. False goes with a moved point here and true with one left in place,
    // the reverse of snapToWater.
    map->readRedirectAreas(ini("[River0]\nArea = 0, 0, 6, 4\nCenter = 0, 0, 2, 0\nEndPos = 3, 3\n"
                               "[River1]\nArea = 0, 0, 6, 4\nCenter = 0, 0, 0, 0\nEndPos = 4, 4\n"));
    point = {0, 0};
    EXPECT_FALSE(map->applyRedirectArea(point));
    EXPECT_EQ(point, (MapPoint{4, 4})) << "the last area first";
    point = {5, 0};
    EXPECT_TRUE(map->applyRedirectArea(point));
    EXPECT_EQ(point, (MapPoint{5, 0}));
}

TEST_F(NavRouteTest, LanePointsNearAndFar)
{
    // Lane points stand at columns 0, 4 and 8. Column 2 is two cells from both index 0 and index
    // 1, which makes the tie.
    const auto map = built({"L...L...L"});
    MapPoint lane{9, 9};
    std::uint16_t index = 99;
    map->nearestLanePoint({2, 0}, lane, index);
    EXPECT_EQ(lane, (MapPoint{4, 0})) << "among equals the highest index";
    EXPECT_EQ(index, 1);

    struct Case {
        std::uint32_t d;
        MapPoint first;
        MapPoint second;
    };
    const MapPoint unset{99, 99};
    // An output without a matching lane point keeps its old value, so both start at (99,99), which
    // is off the drawing. The two are decided separately: with 3 the first is found and the second
    // is not.
    for (const Case& c : {Case{2, {4, 0}, {8, 0}}, Case{3, {4, 0}, unset}, Case{100, unset, unset}}) {
        MapPoint first = unset;
        MapPoint second = unset;
        map->pickLanePoints(c.d, {0, 0}, first, second);
        EXPECT_EQ(first, c.first) << c.d;
        EXPECT_EQ(second, c.second) << c.d;
    }

    // A graph node is not a lane point, so this map has none and the output stays as it was.
    const auto none = built({"N.."});
    lane = {7, 7};
    none->nearestLanePoint({0, 0}, lane, index);
    EXPECT_EQ(lane, (MapPoint{7, 7}));
}

TEST_F(NavRouteTest, ClippingStopsBeforeTheFirstBlockedStep)
{
    const auto map = built(kAroundAWall);
    MapPoint target{0, 4};
    map->clipToWater({0, 0}, target);
    // Row 1 is already wall at column 0, so the very first step from (0,0) is blocked and the
    // target falls back to the start.
    EXPECT_EQ(target, (MapPoint{0, 0}));
    target = {4, 0};
    map->clipToWater({0, 0}, target);
    EXPECT_EQ(target, (MapPoint{4, 0}));
    target = {3, 4};
    map->clipToWater({0, 1}, target);
    EXPECT_EQ(target, (MapPoint{3, 4})) << "a start on land leaves the target";
}

TEST_F(NavRouteTest, RandomPositionsLieOnWater)
{
    const auto map = built({"####", "#..#", "####"});
    const auto lonely = built({"#####", "#...#", "#.N.#", "#...#", "#####"});
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        Core::MT19937 random(seed);
        MapPoint point;
        map->randomWaterPosition(random, point);
        EXPECT_TRUE(map->isWater(point)) << seed;
        lonely->randomLanePosition(random, point);
        EXPECT_TRUE(lonely->isWater(point)) << seed;
        EXPECT_LE(std::abs(point.x - 2), 3) << seed;
        EXPECT_LE(std::abs(point.y - 2), 3) << seed;
    }
    // A creator that was given no image has no water and no nodes; both calls must return and
    // leave the point alone.
    const auto empty = Core::makeRef<NavMapCreator>();
    Core::MT19937 random(7);
    MapPoint point{5, 6};
    empty->randomWaterPosition(random, point);
    empty->randomLanePosition(random, point);
    EXPECT_EQ(point, (MapPoint{5, 6}));
}

// The first digit is the row and the second the column, each the coordinate divided by 103 and
// held to the last one. For (1100, 600), 1100 / 103 = 10 becomes column 9 and 600 / 103 = 5
// becomes row 4, which gives 49.
TEST(SeaAreaTextKeyTest, TenColumnsAndFiveRowsOf103Cells)
{
    EXPECT_STREQ(Shared::seaAreaTextKey({1100, 600}), "ID_SEAMAP_POS49");
    EXPECT_STREQ(Shared::seaAreaTextKey({103, 0}), "ID_SEAMAP_POS01");
    EXPECT_STREQ(Shared::seaAreaTextKey({102, 102}), "ID_SEAMAP_POS00");
    EXPECT_STREQ(Shared::seaAreaTextKey({0, 103}), "ID_SEAMAP_POS10");
    EXPECT_EQ(Shared::createRoute()->points().size(), 0u);
}

} // namespace
