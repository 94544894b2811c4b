#include "shared/Map/NavSightBlocks.h"

#include "shared/Map/NavMap.h"
#include "shared/Map/NavSightWalk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdlib>

namespace Shared {

void NavSightBlocks::resize(std::uint16_t newWidth, std::uint16_t newHeight)
{
    width = newWidth;
    height = newHeight;
    blocksX = static_cast<std::uint16_t>((newWidth + kBlockSize - 1) / kBlockSize);
    blocksY = static_cast<std::uint16_t>((newHeight + kBlockSize - 1) / kBlockSize);
    wordsPerRow = static_cast<std::uint16_t>((blockCount() + 31) / 32);
    bits.assign(static_cast<std::size_t>(blockCount()) * wordsPerRow, 0xFFFFFFFFu);
}

void NavSightBlocks::set(std::uint32_t a, std::uint32_t b, bool visible)
{
    std::uint32_t& word = bits[static_cast<std::size_t>(a) * wordsPerRow + b / 32];
    const std::uint32_t mask = 1u << (b % 32);
    word = visible ? (word | mask) : (word & ~mask);
}

bool NavSightBlocks::maySee(MapPoint p, MapPoint q) const
{
    const std::uint32_t px = p.x / kBlockSize, py = p.y / kBlockSize;
    const std::uint32_t qx = q.x / kBlockSize, qy = q.y / kBlockSize;
    if (px >= blocksX || qx >= blocksX || py >= blocksY || qy >= blocksY) {
        return false;
    }
    return test(px + py * blocksX, qx + qy * blocksX);
}

namespace {

constexpr std::uint32_t kSide = NavSightBlocks::kBlockSize;
static_assert(kSide == 32, "a block's row is one 32-bit word");

// The water cells of a block, rows then columns.
std::vector<MapPoint> waterCells(const NavMap& map, std::uint32_t block, std::uint32_t blocksX, std::uint32_t width,
                                 std::uint32_t height)
{
    const std::uint32_t x0 = block % blocksX * kSide;
    const std::uint32_t y0 = block / blocksX * kSide;
    std::vector<MapPoint> cells;
    for (std::uint32_t y = y0; y < std::min(y0 + kSide, height); ++y) {
        for (std::uint32_t x = x0; x < std::min(x0 + kSide, width); ++x) {
            if (map.isWaterCell(x, y)) {
                cells.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
            }
        }
    }
    return cells;
}

// The water of one block: a word per row (bit b: column x0 + b) and the cells in row order.
struct BlockWater {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::array<std::uint32_t, kSide> rows{};
    std::vector<MapPoint> cells;
};

BlockWater blockWater(const NavMap& map, std::uint32_t block, std::uint32_t blocksX, std::uint32_t width,
                      std::uint32_t height)
{
    BlockWater water;
    water.x0 = block % blocksX * kSide;
    water.y0 = block / blocksX * kSide;
    water.cells = waterCells(map, block, blocksX, width, height);
    for (const MapPoint cell : water.cells) {
        water.rows[cell.y - water.y0] |= 1u << (cell.x - water.x0);
    }
    return water;
}

// The water cell of the block nearest to the point (doubled coordinates: centres of blocks); the
// first in row order among equals. Each row offers its nearest cell at or left of the point and
// its nearest at or right of it, the left one winning a tie.
MapPoint nearestTo(const BlockWater& block, std::int64_t x2, std::int64_t y2)
{
    if (block.cells.size() == kSide * kSide) {
        // All water: the nearest column and the nearest row, the lower one where two are as near.
        const auto nearest = [](std::uint32_t first, std::int64_t to2) {
            const std::int64_t lo = 2 * static_cast<std::int64_t>(first);
            const std::int64_t hi = lo + 2 * (kSide - 1);
            const std::int64_t at = to2 <= lo ? first : to2 >= hi ? first + kSide - 1 : (to2 - 1) / 2 + (to2 % 2 == 0 ? 1 : 0);
            return static_cast<std::uint16_t>(at);
        };
        return {nearest(block.x0, x2), nearest(block.y0, y2)};
    }
    MapPoint best = block.cells.front();
    std::int64_t bestDistance = INT64_MAX;
    const std::int64_t along = x2 - 2 * static_cast<std::int64_t>(block.x0); // doubled, from the first column
    for (std::uint32_t r = 0; r < kSide; ++r) {
        const std::uint32_t row = block.rows[r];
        if (row == 0) {
            continue;
        }
        int left = -1;
        if (along >= 0) {
            const std::int64_t last = along / 2;
            const std::uint32_t upTo = last >= 31 ? row : row & ((2u << last) - 1u);
            left = upTo != 0 ? 31 - std::countl_zero(upTo) : -1;
        }
        int right = -1;
        const std::int64_t first = along <= 0 ? 0 : (along + 1) / 2;
        if (first <= 31) {
            const std::uint32_t from = row & ~((1u << first) - 1u);
            right = from != 0 ? std::countr_zero(from) : -1;
        }
        const auto offset = [&](int bit) { return 2 * (static_cast<std::int64_t>(block.x0) + bit) - x2; };
        const int bit = right < 0 || (left >= 0 && std::llabs(offset(left)) <= std::llabs(offset(right))) ? left : right;
        const std::int64_t dx = offset(bit);
        const std::int64_t dy = 2 * static_cast<std::int64_t>(block.y0 + r) - y2;
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = {static_cast<std::uint16_t>(block.x0 + static_cast<std::uint32_t>(bit)),
                    static_cast<std::uint16_t>(block.y0 + r)};
        }
    }
    return best;
}

// Whether some cell of `from` sees some cell of `to`, given the cells facing each other. Those
// are tried first: in open water they settle the answer with one walk; then cells spread over
// both blocks; only when all of those fail is every pair walked.
bool anySight(const NavSightWalk& walk, const std::vector<MapPoint>& from, const std::vector<MapPoint>& to,
              MapPoint fromFacing, MapPoint toFacing)
{
    if (walk.sees(fromFacing, toFacing)) {
        return true;
    }
    constexpr std::size_t kSpread = 9;
    for (std::size_t i = 0; i < kSpread; ++i) {
        for (std::size_t j = 0; j < kSpread; ++j) {
            if (walk.sees(from[i * (from.size() - 1) / (kSpread - 1)], to[j * (to.size() - 1) / (kSpread - 1)])) {
                return true;
            }
        }
    }
    for (const MapPoint cellA : from) {
        for (const MapPoint cellB : to) {
            if (walk.sees(cellA, cellB)) {
                return true;
            }
        }
    }
    return false;
}

std::int64_t centre2(std::uint32_t firstCell) { return static_cast<std::int64_t>(firstCell) * 2 + 31; }

} // namespace

bool NavSightBlocks::computePair(const NavMap& map, std::uint32_t a, std::uint32_t b) const
{
    const BlockWater from = blockWater(map, a, blocksX, width, height);
    const BlockWater to = blockWater(map, b, blocksX, width, height);
    if (from.cells.empty() || to.cells.empty()) {
        return false;
    }
    const NavSightWalk walk(map);
    return anySight(walk, from.cells, to.cells, nearestTo(from, centre2(to.x0), centre2(to.y0)),
                    nearestTo(to, centre2(from.x0), centre2(from.y0)));
}

void NavSightBlocks::compute(const NavMap& map)
{
    const std::uint32_t count = blockCount();
    std::vector<BlockWater> water(count);
    for (std::uint32_t block = 0; block < count; ++block) {
        water[block] = blockWater(map, block, blocksX, width, height);
    }
    const NavSightWalk walk(map);
    // Each pair of blocks once: the cells facing each other serve both ways.
    for (std::uint32_t a = 0; a < count; ++a) {
        const BlockWater& first = water[a];
        for (std::uint32_t b = a; b < count; ++b) {
            const BlockWater& second = water[b];
            if (first.cells.empty() || second.cells.empty()) {
                set(a, b, false);
                set(b, a, false);
                continue;
            }
            const MapPoint firstFacing = nearestTo(first, centre2(second.x0), centre2(second.y0));
            const MapPoint secondFacing = nearestTo(second, centre2(first.x0), centre2(first.y0));
            set(a, b, anySight(walk, first.cells, second.cells, firstFacing, secondFacing));
            if (b != a) {
                set(b, a, anySight(walk, second.cells, first.cells, secondFacing, firstFacing));
            }
        }
    }
}

} // namespace Shared
