// Building the navigation map from drawn images: water, nodes and lane points, line of sight,
// the route table, the sight blocks, nearest water, the river file and the cache.
#include "shared/Map/NavMap.h"

#include "../SharedFixture.h"
#include "NavMapImages.h"
#include "core/RefPtr.h"
#include "platform/os/Fatal.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/NavMapHandle.h"
#include "shared/SharedTypes.h"
#include "services/serialization/ObjectBytes.h"

#include <gtest/gtest.h>

namespace {

using Shared::MapPoint;
using Shared::NavMap;
using Shared::NavMapCreator;
using SharedTest::buildDrawn;

class NavMapTest : public SharedTest::SharedFixture {
protected:
    // Builds from the drawing alone; tests that need river areas read them into the result
    // afterwards.
    Core::RefPtr<NavMapCreator> built(const std::vector<std::string>& rows)
    {
        auto map = Core::RefPtr<NavMapCreator>::adopt(new NavMapCreator());
        buildDrawn(*map, rows);
        return map;
    }
};

TEST_F(NavMapTest, ColoursGiveWaterNodesAndLanePointsInRowOrder)
{
    // Only the two '#' cells are land here: nodes, lane points and red cells count as water too.
    // Both lists run along the top row first, so the node at (1, 0) gets index 0 and the one at
    // (3, 1) index 1.
    const auto map = built({"#N.L", "rL#N"});
    EXPECT_EQ(map->nodes, (std::vector<MapPoint>{{1, 0}, {3, 1}}));
    EXPECT_EQ(map->lanePoints, (std::vector<MapPoint>{{3, 0}, {1, 1}}));
    const bool water[2][4] = {{false, true, true, true}, {true, true, false, true}};
    for (std::uint16_t y = 0; y < 2; ++y) {
        for (std::uint16_t x = 0; x < 4; ++x) {
            EXPECT_EQ(map->isWater({x, y}), water[y][x]) << x << "," << y;
        }
    }
    EXPECT_EQ(map->waterGrid.wordsPerRow, 1);
}

TEST_F(NavMapTest, PointsOutsideTheGridAreNotWaterAndSeeNothing)
{
    const auto map = built({"N..", "..N"});
    // On this 3 by 2 grid, x = 3 and y = 2 are the first values past each edge, and 65535 is the
    // largest a 16-bit coordinate holds.
    for (const MapPoint outside : {MapPoint{3, 0}, MapPoint{0, 2}, MapPoint{65535, 65535}}) {
        EXPECT_FALSE(map->isWater(outside));
        EXPECT_FALSE(map->hasLineOfSight({0, 0}, outside));
        EXPECT_FALSE(map->hasLineOfSight(outside, {0, 0}));
    }
    // The grid fits in one block of 32 by 32 cells, so coordinate 32 falls in a block that does
    // not exist, and the answer must be no whichever end is outside.
    EXPECT_FALSE(map->sightBlocks.maySee({0, 0}, {32, 0}));
    EXPECT_FALSE(map->sightBlocks.maySee({0, 32}, {0, 0}));
    EXPECT_TRUE(map->sightBlocks.maySee({0, 0}, {2, 1}));
}

TEST_F(NavMapTest, ADiagonalStepPassesPastAWaterCornerOnly)
{
    // The two drawings differ only in cell (1, 0). The middle cell (1, 1) is land in both, and the
    // diagonal walk gets over it just when that corner is water.
    EXPECT_TRUE(built({"..#", "###", "##."})->hasLineOfSight({0, 0}, {2, 2}));
    EXPECT_FALSE(built({".##", "###", "##."})->hasLineOfSight({0, 0}, {2, 2}));
    // A tall walk is y-major: its corner cell is the one beside, in the previous column.
    EXPECT_TRUE(built({".#", ".#", "#."})->hasLineOfSight({0, 0}, {1, 2}));
    // Only cell (0, 1) changed from the drawing before, from water to land.
    EXPECT_FALSE(built({".#", "##", "#."})->hasLineOfSight({0, 0}, {1, 2}));
    // A walk from a cell to itself still checks that cell, so land does not see even itself.
    EXPECT_TRUE(built({"."})->hasLineOfSight({0, 0}, {0, 0}));
    EXPECT_FALSE(built({"#"})->hasLineOfSight({0, 0}, {0, 0}));
}

TEST_F(NavMapTest, TheTableHoldsDirectEdgesAndWaysThroughOtherNodes)
{
    // In row order the nodes are 0 at (0, 0), 1 at (4, 0), 2 at (4, 2) and 3 at (0, 4). Land hides
    // 2 from 0, so the way between them turns at node 1.
    const auto map = built({"N...N", "####.", "####N", "#####", "N####"});
    const Shared::NavRouteTable& table = map->routeTable;
    ASSERT_EQ(table.size, 4);
    for (std::uint16_t node = 0; node < 4; ++node) {
        EXPECT_EQ(table.at(node, node).distance, 0.0f);
        EXPECT_EQ(table.at(node, node).next, node);
        EXPECT_EQ(table.at(node, node).direct, 1);
    }
    EXPECT_EQ(table.at(0, 1).distance, 4.0f);
    EXPECT_EQ(table.at(0, 1).next, 1);
    EXPECT_EQ(table.at(0, 1).direct, 1);
    // 4 cells along the top row to node 1 and 2 down to node 2 make 6. The next node is the first
    // stop on the way, not the goal, and direct is 0 because the way passes through another node.
    EXPECT_EQ(table.at(0, 2).distance, 6.0f);
    EXPECT_EQ(table.at(0, 2).next, 1);
    EXPECT_EQ(table.at(0, 2).direct, 0);
    EXPECT_EQ(table.at(2, 0).next, 1);
    // Node 3 is cut off: unreached both ways.
    EXPECT_EQ(table.at(0, 3).next, NavMap::kNoNode);
    EXPECT_EQ(table.at(3, 0).next, NavMap::kNoNode);
    EXPECT_EQ(table.at(3, 0).distance, Shared::NavRouteEntry::kUnreached);
}

TEST_F(NavMapTest, SightBlocksClearOnlyForBlocksThatCannotSeeEachOther)
{
    std::vector<std::string> rows(4, std::string(96, '.'));
    for (std::string& row : rows) {
        row[70] = '#'; // a wall inside the third block: the second sees it, the first does not past it
    }
    // Closes the top row left of the wall, which leaves block 2 only rows 1 to 3 of columns 64 to
    // 69 as water on that side.
    for (int x = 64; x < 70; ++x) {
        rows[0][x] = '#';
    }
    const auto map = built(rows);
    EXPECT_EQ(map->sightBlocks.blocksX, 3);
    EXPECT_EQ(map->sightBlocks.blocksY, 1);
    EXPECT_TRUE(map->sightBlocks.test(0, 1));
    EXPECT_TRUE(map->sightBlocks.test(1, 2));
    // One pair of cells that see each other is enough to set the bit, even though everything right
    // of column 70 is hidden from block 0.
    EXPECT_TRUE(map->sightBlocks.test(0, 2)); // cells left of the wall in block 2
    std::vector<std::string> walled(4, std::string(96, '.'));
    // Land on both sides of the border between blocks 1 and 2. Block 1 keeps water in columns 32
    // to 62 for block 0 to see, while the water of block 2 starts at column 65, behind the wall.
    for (std::string& row : walled) {
        row[63] = '#';
        row[64] = '#';
    }
    const auto split = built(walled);
    EXPECT_TRUE(split->sightBlocks.test(0, 1));
    EXPECT_FALSE(split->sightBlocks.test(0, 2));
    // maySee takes cells where test takes block numbers: x = 80 lies in block 80 / 32 = 2.
    EXPECT_FALSE(split->sightBlocks.maySee({0, 0}, {80, 3}));
    EXPECT_TRUE(split->sightBlocks.test(2, 2));
    // Computing the pair afresh from the map must agree with the bit stored by the build.
    EXPECT_EQ(split->sightBlocks.computePair(*split, 0, 2), false);
}

TEST_F(NavMapTest, NearestWaterScansSquareRingsTopRowFirst)
{
    // The water at (1, 1) and at (3, 1) lies in the same first ring round (2, 2); the top row is
    // scanned from the left, so (1, 1) wins.
    auto map = built({"#####", "#.#.#", "#####", "#####", "#####"});
    MapPoint point{2, 2};
    map->findNearestWater(point);
    EXPECT_EQ(point, (MapPoint{1, 1}));

    // The last corner of a ring is never examined.
    map = built({"#####", "#####", "#####", "###.#", "#####"});
    point = {2, 2};
    map->findNearestWater(point);
    EXPECT_EQ(point, (MapPoint{2, 2}));

    // From a corner only the valid sides are scanned.
    map = built({"###", "###", "#.."});
    point = {0, 0};
    map->findNearestWater(point);
    EXPECT_EQ(point, (MapPoint{1, 2}));

    point = {2, 2};
    map->findNearestWater(point);
    EXPECT_EQ(point, (MapPoint{2, 2})) << "water stays";

    // With no water anywhere the point keeps its land cell, so a caller cannot take the result for
    // water without checking.
    auto none = built({"##", "##"});
    point = {1, 1};
    none->findNearestWater(point);
    EXPECT_EQ(point, (MapPoint{1, 1}));
}

TEST_F(NavMapTest, TheRiverFileReadsUntilTheFirstSectionWithoutAnArea)
{
    auto map = built({"N"});
    // River3 is absent, which ends the reading before River4. River2 still counts: it is the
    // presence of the Area key that matters, not its zero values.
    map->readRedirectAreas(ini("[River0]\nArea = 1, 2, 3, 4\nCenter = 5, 6, 7, 8\nEndPos = 9, 10\n"
                               "[River1]\nArea = 70000, 0, 0, 0\n"
                               "[River2]\nArea = 0, 0, 0, 0\n"
                               "[River4]\nArea = 1, 1, 1, 1\n"));
    ASSERT_EQ(map->redirectAreas.size(), 3u);
    // The file gives two corners as x, y, x, y, while the structure holds both x values before
    // both y values, so 1, 2, 3, 4 is kept as 1, 3, 2, 4.
    EXPECT_EQ(map->redirectAreas[0], (Shared::NavRedirectArea{1, 3, 2, 4, 5, 7, 6, 8, 9, 10}));
    // Coordinates are cut to 16 bits, so 70000 becomes 4464. Keys missing from a section that has
    // an Area leave zeros.
    EXPECT_EQ(map->redirectAreas[1].areaX0, 70000 - 65536);
    EXPECT_EQ(map->redirectAreas[1].endX, 0);

    auto none = built({"N"});
    // The first section already lacks an Area, so River1 is not reached although it has one.
    none->readRedirectAreas(ini("[River0]\nCenter = 1, 1, 1, 1\n[River1]\nArea = 1, 1, 1, 1\n"));
    EXPECT_TRUE(none->redirectAreas.empty());
}

TEST_F(NavMapTest, LanePointsInATriggerAreBlocked)
{
    auto map = built({"L.L.L"});
    // Area covers all three lane points, Center only those at x = 2 and x = 4. The point at x = 0
    // staying open shows that Center is what blocks. The areas must be read before the marking.
    map->readRedirectAreas(ini("[River0]\nArea = 0, 0, 4, 0\nCenter = 2, 0, 4, 0\n"));
    map->markBlockedLanePoints();
    EXPECT_FALSE(map->isLanePointBlocked(0));
    EXPECT_TRUE(map->isLanePointBlocked(1));
    EXPECT_TRUE(map->isLanePointBlocked(2));
    // The count is of words, not of points: both new marks fall in the same word.
    EXPECT_EQ(map->changedBlockedWords, 1);
}

TEST_F(NavMapTest, ShortOrEmptyImagesBuildNothing)
{
    NavMapCreator map;
    // One byte less than the 54-byte header.
    const std::vector<std::uint8_t> bytes(53, 0);
    // A build returns null on success and something else on failure.
    EXPECT_NE(map.buildFromBitmap(bytes.data(), bytes.size()), nullptr);
    EXPECT_TRUE(map.nodes.empty());
    std::vector<std::uint8_t> shortPixels = SharedTest::bitmapBytes(SharedTest::drawnImage({"N.", ".N"}), false);
    // The whole file is 54 + 4 * 3 = 66 bytes, so with 65 the header is complete and only the last
    // pixel is cut.
    shortPixels.pop_back();
    EXPECT_NE(map.buildFromBitmap(shortPixels.data(), shortPixels.size()), nullptr);
    EXPECT_TRUE(map.nodes.empty());
    EXPECT_EQ(map.waterGrid.width, 0);

    // The same object is used again, which shows that failed builds do not stop a later good one.
    const std::vector<std::uint8_t> good = SharedTest::bitmapBytes(SharedTest::drawnImage({"N.", ".N"}), true);
    EXPECT_EQ(map.buildFromBitmap(good.data(), good.size()), nullptr);
    EXPECT_EQ(map.nodes.size(), 2u);
}

TEST_F(NavMapTest, TheCacheReadsBackWhatWasBuilt)
{
    auto map = built({"N...N.L", "####.##", "L###N..", "#######"});
    map->readRedirectAreas(ini("[River0]\nArea = 1, 2, 3, 4\nCenter = 5, 6, 7, 8\nEndPos = 9, 10\n"));
    const std::vector<std::uint8_t> cache = map->saveCache();
    // marker, then the nodes: marker, count, and per node a marker and x, y
    ASSERT_GT(cache.size(), 7u);
    EXPECT_EQ(cache[0], 0);
    EXPECT_EQ(cache[2], 3);

    auto read = Core::RefPtr<NavMap>::adopt(new NavMap());
    read->loadCache(cache.data(), cache.size(), NavMap::kCachePath);
    EXPECT_EQ(read->nodes, map->nodes);
    EXPECT_EQ(read->lanePoints, map->lanePoints);
    EXPECT_EQ(read->routeTable.size, map->routeTable.size);
    EXPECT_EQ(read->waterGrid.bits, map->waterGrid.bits);
    EXPECT_EQ(read->sightBlocks.bits, map->sightBlocks.bits);
    EXPECT_EQ(read->redirectAreas, map->redirectAreas);
    // Saving again must give the same bytes, which also covers the fields not compared above.
    EXPECT_EQ(read->saveCache(), cache);

    // The registered type "NavMap" carries the same body behind its reference.
    Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());
    std::vector<std::uint8_t> object;
    Serialization::saveObjectToBytes(object, read.get());
    // The object's bytes are 9 bytes of head and then the cache without its leading marker, hence
    // the - 1 in the size and the + 1 in the comparison.
    const std::size_t head = 4 + 1 + 4;
    ASSERT_EQ(object.size(), head + cache.size() - 1);
    EXPECT_EQ(std::vector<std::uint8_t>(object.begin() + head, object.end()),
              std::vector<std::uint8_t>(cache.begin() + 1, cache.end()));
    Core::RefPtr<NavMap> loaded;
    ASSERT_TRUE(Serialization::loadCheckedObjectFromBytes(object.data(), static_cast<int>(object.size()), loaded).ok());
    EXPECT_EQ(loaded->saveCache(), cache);
}

TEST_F(NavMapTest, DamagedOrNodelessCachesAreFatal)
{
    const std::vector<std::uint8_t> cache = built({"N..N"})->saveCache();
    // EXPECT_EXIT runs this in a child process, so the fatal exit does not end the test run. If
    // loading returned normally, the expectation would fail.
    auto load = [](const std::vector<std::uint8_t>& bytes) {
        NavMap map;
        map.loadCache(bytes.data(), bytes.size(), NavMap::kCachePath);
    };
    // Both nodes end at byte 16, so 20 bytes keep them whole and break off in the data that
    // follows.
    const std::vector<std::uint8_t> cut(cache.begin(), cache.begin() + 20);
    EXPECT_EXIT(load(cut), ::testing::ExitedWithCode(os::kFatalExitCode), "navmapdata.dat is damaged");
    // An image without nodes builds and saves without complaint; it is the loading that refuses
    // it.
    const std::vector<std::uint8_t> nodeless = built({"...."})->saveCache();
    EXPECT_EXIT(load(nodeless), ::testing::ExitedWithCode(os::kFatalExitCode), "navmapdata.dat holds no navigation nodes");
    std::vector<std::uint8_t> wrongSize = cache;
    // Offset 22: two markers, the 4-byte node count, two nodes of 5 bytes (a marker and two 16-bit
    // coordinates), then 6 more bytes. The change gives a table for 3 nodes beside a list of 2.
    // Any change to the cache's layout before the table moves this offset.
    wrongSize[2 + 4 + 2 * 5 + 1 + 4 + 1] = 3; // the route table's size
    EXPECT_EXIT(load(wrongSize), ::testing::ExitedWithCode(os::kFatalExitCode), "do not match");
}

TEST_F(NavMapTest, TheHandleBuildsTheCacheFromTheImageAndTheRiverFile)
{
    const std::vector<std::uint8_t> image = SharedTest::bitmapBytes(SharedTest::drawnImage({"N..L", "#..N"}), false);
    const std::string river = "[River0]\nArea = 0, 0, 3, 1\nCenter = 3, 0, 3, 0\nEndPos = 1, 1\n";
    const std::vector<std::uint8_t> cache =
        Shared::NavMapHandle::buildCache(image.data(), image.size(), river.data(), river.size());
    NavMap map;
    map.loadCache(cache.data(), cache.size(), NavMap::kCachePath);
    // The bitmap is stored bottom-up, so these positions also prove that the rows are turned back;
    // left unturned, the nodes would be (3, 0) and (0, 1).
    EXPECT_EQ(map.nodes, (std::vector<MapPoint>{{0, 0}, {3, 1}}));
    ASSERT_EQ(map.redirectAreas.size(), 1u);
    EXPECT_EQ(map.redirectAreas[0].endX, 1);
    EXPECT_EQ(map.routeTable.at(0, 1).direct, 1);

    // An image cut inside its header gives an empty cache instead of a fatal exit.
    EXPECT_TRUE(Shared::NavMapHandle::buildCache(image.data(), 53, nullptr, 0).empty());
}

} // namespace
