// The navigation build against straightforward builds of the same answers on generated images:
// the sight blocks by walking every cell pair, the striding walk against the plain cell walk, and
// the route table by relaxing every pair through every node, pass after pass, in row order. The
// sight of block pairs of the bundled map that only a search decides, against answers kept from
// an earlier build that walked cell pairs by quarters of blocks, and the bits of all its pairs
// against a hash of an earlier build's.
#include "../SharedFixture.h"
#include "NavMapImages.h"
#include "core/RefPtr.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/NavSightWalk.h"
#include "shared/Map/ReadBitmap24.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Shared::MapPoint;
using Shared::NavMapCreator;
using Shared::NavRouteEntry;
using Shared::NavSightBlocks;

// A generated image: open water with land dropped at random (as single cells or as square blots),
// optional walls from edge to edge, and nodes on water at random.
struct GeneratedImage {
    const char* name;
    int width;
    int height;
    unsigned seed;
    int landPercent; // of the blots' centres (or cells when the blot is 1 wide)
    int blot;        // side of a land square
    int wallEvery;   // a wall of land every n columns, with one gap row; 0: none
    int nodes;
    bool peninsula = false; // a tongue of land from the bottom edge, slanting, with an island off its tip
};

std::vector<std::string> generate(const GeneratedImage& drawn)
{
    std::mt19937 random(drawn.seed);
    std::vector<std::string> rows(static_cast<std::size_t>(drawn.height), std::string(static_cast<std::size_t>(drawn.width), '.'));
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            if (static_cast<int>(random() % 100) >= drawn.landPercent) {
                continue;
            }
            for (int by = y; by < std::min(y + drawn.blot, drawn.height); ++by) {
                for (int bx = x; bx < std::min(x + drawn.blot, drawn.width); ++bx) {
                    rows[static_cast<std::size_t>(by)][static_cast<std::size_t>(bx)] = '#';
                }
            }
        }
    }
    if (drawn.wallEvery > 0) {
        for (int x = drawn.wallEvery; x < drawn.width; x += drawn.wallEvery) {
            const int gap = static_cast<int>(random() % static_cast<unsigned>(drawn.height));
            for (int y = 0; y < drawn.height; ++y) {
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = y == gap ? '.' : '#';
            }
        }
    }
    if (drawn.peninsula) {
        // Seen past the tip some cells see round it and others do not: the case that cuts across
        // a hull decide.
        for (int y = drawn.height / 4; y < drawn.height; ++y) {
            const int middle = drawn.width / 2 + (drawn.height - y) / 3;
            for (int x = middle - 3; x <= middle + 3; ++x) {
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
            }
        }
        for (int y = 2; y < 6; ++y) {
            for (int x = drawn.width / 2 + 8; x < drawn.width / 2 + 14; ++x) {
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
            }
        }
    }
    for (int placed = 0, tries = 0; placed < drawn.nodes && tries < 100000; ++tries) {
        char& cell = rows[random() % rows.size()][random() % static_cast<unsigned>(drawn.width)];
        if (cell == '.') {
            cell = 'N';
            ++placed;
        }
    }
    return rows;
}

const GeneratedImage kImages[] = {
    {"open water, odd size", 75, 41, 1, 0, 1, 0, 12},
    {"scattered rocks", 70, 40, 2, 8, 1, 0, 20},
    {"blots", 96, 64, 3, 2, 5, 0, 30},
    {"dense land", 64, 40, 4, 45, 1, 0, 25},
    {"walls with gaps", 90, 33, 5, 1, 1, 23, 30},
    {"land almost everywhere", 50, 70, 6, 70, 3, 0, 6},
    {"block-aligned open water", 64, 64, 7, 0, 1, 0, 16},
    {"a slanting peninsula and an island", 96, 64, 8, 1, 2, 0, 20, true},
    // Blocks two and more apart, which the search by bands of lines decides: lakes in land that
    // see some cells of far blocks and not others.
    {"lakes in land", 170, 100, 10, 30, 3, 0, 0},
};

class NavBuildTest : public SharedTest::SharedFixture {
protected:
    Core::RefPtr<NavMapCreator> built(const std::vector<std::string>& rows)
    {
        auto map = Core::makeRef<NavMapCreator>();
        SharedTest::buildDrawn(*map, rows);
        return map;
    }
};

std::vector<MapPoint> blockWater(const NavMapCreator& map, std::uint32_t block)
{
    const NavSightBlocks& blocks = map.sightBlocks;
    const std::uint32_t x0 = block % blocks.blocksX * NavSightBlocks::kBlockSize;
    const std::uint32_t y0 = block / blocks.blocksX * NavSightBlocks::kBlockSize;
    std::vector<MapPoint> cells;
    for (std::uint32_t y = y0; y < y0 + NavSightBlocks::kBlockSize && y < blocks.height; ++y) {
        for (std::uint32_t x = x0; x < x0 + NavSightBlocks::kBlockSize && x < blocks.width; ++x) {
            if (map.isWaterCell(x, y)) {
                cells.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
            }
        }
    }
    return cells;
}

TEST_F(NavBuildTest, SightBlocksMatchWalkingEveryCellPair)
{
    for (const GeneratedImage& drawn : kImages) {
        SCOPED_TRACE(drawn.name);
        const auto map = built(generate(drawn));
        const NavSightBlocks& blocks = map->sightBlocks;
        std::size_t hidden = 0;
        for (std::uint32_t a = 0; a < blocks.blockCount(); ++a) {
            const std::vector<MapPoint> from = blockWater(*map, a);
            for (std::uint32_t b = 0; b < blocks.blockCount(); ++b) {
                const std::vector<MapPoint> to = blockWater(*map, b);
                bool sees = false;
                for (std::size_t i = 0; i < from.size() && !sees; ++i) {
                    for (std::size_t j = 0; j < to.size() && !sees; ++j) {
                        sees = map->hasLineOfSight(from[i], to[j]);
                    }
                }
                EXPECT_EQ(blocks.test(a, b), sees) << "blocks " << a << " and " << b;
                EXPECT_EQ(blocks.computePair(*map, a, b), sees) << "blocks " << a << " and " << b;
                hidden += sees ? 0 : 1;
            }
        }
        if (drawn.wallEvery > 0 || drawn.peninsula) {
            EXPECT_GT(hidden, 0u) << "the land hides some blocks from others";
        }
    }
}

TEST_F(NavBuildTest, ALandColumnIsCrossedOnlyPastTheCornersOfItsCells)
{
    // Open water with one column of land from edge to edge: a walk steeper than a diagonal steps
    // into the column past a water corner in the column before and out again, so blocks far apart
    // across it see each other; blocks level with each other do not.
    std::vector<std::string> rows(96, std::string(96, '.'));
    for (std::string& row : rows) {
        row[40] = '#';
    }
    const auto map = built(rows);
    const NavSightBlocks& blocks = map->sightBlocks;
    ASSERT_EQ(blocks.blocksX, 3);
    const auto seen = [&](std::uint32_t a, std::uint32_t b) {
        const std::vector<MapPoint> from = blockWater(*map, a);
        const std::vector<MapPoint> to = blockWater(*map, b);
        for (const MapPoint p : from) {
            for (const MapPoint q : to) {
                if (map->hasLineOfSight(p, q)) {
                    return true;
                }
            }
        }
        return false;
    };
    // Blocks (0, 0) and (2, 2), both ways.
    ASSERT_TRUE(seen(0, 8));
    ASSERT_TRUE(seen(8, 0));
    EXPECT_TRUE(blocks.test(0, 8));
    EXPECT_TRUE(blocks.test(8, 0));
    EXPECT_TRUE(blocks.computePair(*map, 0, 8));
    // Blocks (0, 0) and (2, 0): every walk between them runs along the rows and meets the column
    // with land at its corner.
    EXPECT_FALSE(blocks.test(0, 2));
    EXPECT_FALSE(blocks.test(2, 0));
    EXPECT_FALSE(blocks.computePair(*map, 2, 0));
}

Shared::PixelImage bundledMap()
{
    std::ifstream in(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "ini" / "map.bmp", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Shared::BitmapReadResult read = Shared::readBitmap24(bytes.data(), bytes.size());
    EXPECT_TRUE(read.ok());
    return read.image;
}

TEST_F(NavBuildTest, TheBundledMapsSightBlocksStayAsBuilt)
{
    // Every pair of the bundled map's blocks, against the answers of an earlier build: the hidden
    // pairs' count and a hash (FNV-1a over the words' bytes, lowest byte first) of all the bits.
    auto map = Core::makeRef<NavMapCreator>();
    ASSERT_EQ(map->classify(bundledMap()), nullptr);
    NavSightBlocks& blocks = map->sightBlocks;
    blocks.compute(*map);
    std::size_t hidden = 0;
    for (std::uint32_t a = 0; a < blocks.blockCount(); ++a) {
        for (std::uint32_t b = 0; b < blocks.blockCount(); ++b) {
            hidden += blocks.test(a, b) ? 0 : 1;
        }
    }
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint32_t word : blocks.bits) {
        for (int byte = 0; byte < 4; ++byte) {
            hash = (hash ^ (word >> (8 * byte) & 0xFFu)) * 0x100000001b3ull;
        }
    }
    EXPECT_EQ(blocks.bits.size(), 8192u);
    EXPECT_EQ(hidden, 231317u);
    EXPECT_EQ(hash, 0xca002cb1cab60f48ull);
}

TEST_F(NavBuildTest, TheBundledMapsHardBlockPairsKeepTheirSight)
{
    auto map = Core::makeRef<NavMapCreator>();
    ASSERT_EQ(map->classify(bundledMap()), nullptr);
    ASSERT_EQ(map->sightBlocks.blocksX, 32);
    // Blocks (column, row) whose facing cells do not see each other and that no row or column of
    // land cuts apart: far pairs round islands and capes, and blocks side by side.
    struct Pair {
        std::uint32_t fromX, fromY, toX, toY;
        bool sees;
    };
    const Pair kPairs[] = {
        {20, 11, 9, 4, true},  {24, 1, 13, 10, true}, {6, 9, 9, 0, true},   {20, 11, 8, 3, true},
        {26, 1, 12, 11, true}, {8, 3, 7, 2, true},    {12, 10, 11, 9, true}, {1, 15, 11, 5, false},
        {21, 11, 9, 4, false}, {2, 15, 11, 5, false}, {21, 11, 3, 1, false}, {14, 10, 23, 1, false},
        {20, 3, 21, 4, false}, {21, 4, 20, 3, false},
    };
    for (const Pair& pair : kPairs) {
        const std::uint32_t from = pair.fromX + pair.fromY * 32;
        const std::uint32_t to = pair.toX + pair.toY * 32;
        EXPECT_EQ(map->sightBlocks.computePair(*map, from, to), pair.sees)
            << "(" << pair.fromX << ", " << pair.fromY << ") to (" << pair.toX << ", " << pair.toY << ")";
    }
}

TEST_F(NavBuildTest, TheStridingWalkAnswersAsTheCellWalk)
{
    // Wide enough for squares of water, with land the walks meet at every angle.
    const GeneratedImage kWide[] = {
        {"open water", 160, 96, 11, 0, 1, 0, 0},
        {"sparse blots", 160, 96, 12, 1, 6, 0, 0},
        {"many rocks", 130, 100, 13, 4, 1, 0, 0},
        {"walls", 150, 80, 14, 0, 1, 37, 0},
        // Squares of water larger than the walk keeps.
        {"open water wider than the largest square", 600, 280, 15, 0, 1, 0, 0},
        {"rocks in wide water", 600, 280, 16, 1, 1, 0, 0},
    };
    for (const GeneratedImage& drawn : kWide) {
        SCOPED_TRACE(drawn.name);
        auto map = Core::makeRef<NavMapCreator>();
        ASSERT_EQ(map->classify(SharedTest::drawnImage(generate(drawn))), nullptr); // the water alone
        const Shared::NavSightWalk walk(*map);
        std::mt19937 random(drawn.seed);
        const auto anyCell = [&] {
            return MapPoint{static_cast<std::uint16_t>(random() % static_cast<unsigned>(drawn.width)),
                            static_cast<std::uint16_t>(random() % static_cast<unsigned>(drawn.height))};
        };
        std::size_t seen = 0;
        // The probe carried from walk to walk, as a search walks cells near each other: every
        // other pair is the one before with its far cell moved a cell.
        MapPoint probe{Shared::NavSightWalk::kNoCell, Shared::NavSightWalk::kNoCell};
        MapPoint from{};
        MapPoint to{};
        for (int pair = 0; pair < 20000; ++pair) {
            if (pair % 2 == 0) {
                from = anyCell();
                to = anyCell();
            } else {
                const auto moved = [](std::uint16_t at, unsigned step, int size) {
                    const int shifted = at + static_cast<int>(step % 3) - 1;
                    return static_cast<std::uint16_t>(std::clamp(shifted, 0, size - 1));
                };
                to = {moved(to.x, random(), drawn.width), moved(to.y, random(), drawn.height)};
            }
            const bool expected = map->hasLineOfSight(from, to);
            ASSERT_EQ(walk.sees(from, to), expected) << from.x << "," << from.y << " to " << to.x << "," << to.y;
            ASSERT_EQ(walk.sees(from, to, probe), expected) << from.x << "," << from.y << " to " << to.x << "," << to.y;
            seen += expected ? 1 : 0;
        }
        EXPECT_GT(seen, 0u);
        // Corners and edges of the grid, both ways.
        const auto w = static_cast<std::uint16_t>(drawn.width - 1);
        const auto h = static_cast<std::uint16_t>(drawn.height - 1);
        const MapPoint corners[] = {{0, 0}, {w, 0}, {0, h}, {w, h}, {w, 1}, {1, h}, {static_cast<std::uint16_t>(w / 2), h}};
        for (const MapPoint a : corners) {
            for (const MapPoint b : corners) {
                EXPECT_EQ(walk.sees(a, b), map->hasLineOfSight(a, b));
            }
        }
    }
}

// The route table as relaxation passes over every (i, j, k) in row order, each pair taking a way
// through k when it is shorter, until a pass changes nothing and reaches every pair.
std::vector<NavRouteEntry> relaxedTable(const NavMapCreator& map)
{
    const std::size_t n = map.nodes.size();
    std::vector<NavRouteEntry> table(n * n);
    for (std::size_t u = 0; u < n; ++u) {
        for (std::size_t j = 0; j < n; ++j) {
            if (map.hasLineOfSight(map.nodes[u], map.nodes[j])) {
                const float dx = static_cast<float>(static_cast<int>(map.nodes[j].x) - map.nodes[u].x);
                const float dy = static_cast<float>(static_cast<int>(map.nodes[j].y) - map.nodes[u].y);
                table[u * n + j] = {std::sqrt(dx * dx + dy * dy), static_cast<std::uint16_t>(j), 1};
            }
        }
    }
    for (std::size_t pass = 0; pass < n; ++pass) {
        std::size_t changes = 0;
        std::size_t unreached = 0;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i) {
                    continue;
                }
                NavRouteEntry& entry = table[i * n + j];
                for (std::size_t k = 0; k < n; ++k) {
                    const NavRouteEntry& first = table[i * n + k];
                    const NavRouteEntry& second = table[k * n + j];
                    if (k == i || k == j || first.next >= n || second.next >= n) {
                        continue;
                    }
                    const float total = second.distance + first.distance;
                    if (entry.next >= n || entry.distance > total) {
                        entry = {total, first.next, 0};
                        ++changes;
                    }
                }
                unreached += entry.next >= n ? 1 : 0;
            }
        }
        if (changes == 0 && unreached == 0) {
            break;
        }
    }
    return table;
}

void expectSameTable(const NavMapCreator& map)
{
    const std::vector<NavRouteEntry> expected = relaxedTable(map);
    ASSERT_EQ(map.routeTable.entries.size(), expected.size());
    for (std::size_t e = 0; e < expected.size(); ++e) {
        const NavRouteEntry& entry = map.routeTable.entries[e];
        // Bit for bit: the lengths are sums in one order.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(entry.distance), std::bit_cast<std::uint32_t>(expected[e].distance))
            << "entry " << e;
        EXPECT_EQ(entry.next, expected[e].next) << "entry " << e;
        EXPECT_EQ(entry.direct, expected[e].direct) << "entry " << e;
    }
}

TEST_F(NavBuildTest, TheRouteTableMatchesRelaxingEveryPairInRowOrder)
{
    for (const GeneratedImage& drawn : kImages) {
        SCOPED_TRACE(drawn.name);
        expectSameTable(*built(generate(drawn)));
    }
    // Nodes on a lattice behind pillars: many ways of equal length, so the choice among them shows.
    std::vector<std::string> lattice(31, std::string(31, '.'));
    for (std::size_t y = 0; y < lattice.size(); y += 5) {
        for (std::size_t x = 0; x < lattice.size(); x += 5) {
            lattice[y][x] = 'N';
            if (y + 2 < lattice.size() && x + 2 < lattice.size()) {
                lattice[y + 2][x + 2] = '#';
                lattice[y + 3][x + 2] = '#';
                lattice[y + 2][x + 3] = '#';
                lattice[y + 3][x + 3] = '#';
            }
        }
    }
    const auto map = built(lattice);
    ASSERT_EQ(map->nodes.size(), 49u);
    expectSameTable(*map);
}

} // namespace
