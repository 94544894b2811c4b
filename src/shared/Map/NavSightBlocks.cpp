#include "shared/Map/NavSightBlocks.h"

#include "shared/Map/NavMap.h"
#include "shared/Map/NavSightWalk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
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

// Whether some cell of `from` sees some cell of `to` among cells spread over both blocks: in open
// water this settles most answers with a few walks.
bool spreadSight(const NavSightWalk& walk, const std::vector<MapPoint>& from, const std::vector<MapPoint>& to)
{
    constexpr std::size_t kSpread = 9;
    for (std::size_t i = 0; i < kSpread; ++i) {
        for (std::size_t j = 0; j < kSpread; ++j) {
            if (walk.sees(from[i * (from.size() - 1) / (kSpread - 1)], to[j * (to.size() - 1) / (kSpread - 1)])) {
                return true;
            }
        }
    }
    return false;
}

// A square of cells within a block: its first column and row and its side.
struct Square {
    std::uint32_t x0;
    std::uint32_t y0;
    std::uint32_t side;
};

// The cell range [first, last] of the cells that touch the hull of the two squares (square `a`
// swept along t x (b - a), t from 0 to 1, with a small margin for the walk's fixed-point
// drift) in one line across the hull: a row (`across` false: the range is of columns) or a
// column. Empty when last < first.
std::pair<std::int64_t, std::int64_t> hullLine(Square a, Square b, std::uint32_t line, bool across,
                                                      std::int64_t limit)
{
    constexpr double kMargin = 0.05;
    const double side = a.side;
    const double v = across ? static_cast<double>(b.x0) - a.x0 : static_cast<double>(b.y0) - a.y0;
    const double w = across ? static_cast<double>(b.y0) - a.y0 : static_cast<double>(b.x0) - a.x0;
    const double offset = static_cast<double>(line) - (across ? a.x0 : a.y0);
    const double low = offset - side - kMargin;
    const double high = offset + 1.0 + kMargin;
    double t0 = 0.0;
    double t1 = 1.0;
    if (v == 0.0) {
        if (low > 0.0 || high < 0.0) {
            return {0, -1};
        }
    } else {
        t0 = std::max(0.0, std::min(low / v, high / v));
        t1 = std::min(1.0, std::max(low / v, high / v));
        if (t0 > t1) {
            return {0, -1};
        }
    }
    const double start = across ? a.y0 : a.x0;
    const double first = start + std::min(t0 * w, t1 * w) - 1.0 - kMargin;
    const double last = start + side + std::max(t0 * w, t1 * w) + kMargin;
    return {std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(first))),
            std::min<std::int64_t>(limit - 1, static_cast<std::int64_t>(std::floor(last)))};
}

// Proves that two squares of cells cannot see each other without walking their cell pairs. A
// sight walk steps from cell to neighbouring cell, and every cell it stands on is water or land
// with water beside it (the corner it passes by). Its cells touch the straight line between the
// centres of its two cells, so they lie among the cells that touch the hull of the two squares,
// and it crosses every column between the squares' columns and every row between their rows. A
// column or row whose cells within the hull are all land away from water therefore cuts the two
// squares apart: no cell of either sees any cell of the other, in either direction.
class SightCuts {
public:
    SightCuts(const NavMap& map, std::uint32_t width, std::uint32_t height)
        : m_width(width), m_height(height), m_columns(static_cast<std::size_t>(width) * (height + 1), 0),
          m_rows(static_cast<std::size_t>(height) * (width + 1), 0)
    {
        std::vector<std::uint8_t> stand(static_cast<std::size_t>(width) * height, 0);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                if (!map.isWaterCell(x, y)) {
                    continue;
                }
                for (std::uint32_t ny = y == 0 ? 0 : y - 1; ny <= std::min(y + 1, height - 1); ++ny) {
                    for (std::uint32_t nx = x == 0 ? 0 : x - 1; nx <= std::min(x + 1, width - 1); ++nx) {
                        stand[static_cast<std::size_t>(ny) * width + nx] = 1;
                    }
                }
            }
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t y = 0; y < height; ++y) {
                m_columns[static_cast<std::size_t>(x) * (height + 1) + y + 1] =
                    m_columns[static_cast<std::size_t>(x) * (height + 1) + y] + stand[static_cast<std::size_t>(y) * width + x];
            }
        }
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                m_rows[static_cast<std::size_t>(y) * (width + 1) + x + 1] =
                    m_rows[static_cast<std::size_t>(y) * (width + 1) + x] + stand[static_cast<std::size_t>(y) * width + x];
            }
        }
    }

    // True when no cell of either square can see any cell of the other.
    bool apart(Square a, Square b) const { return !crossable(a, b, true) || !crossable(a, b, false); }

private:
    // Columns (`across` true) or rows between the two squares.
    bool crossable(Square a, Square b, bool across) const
    {
        const std::uint32_t aStart = across ? a.x0 : a.y0;
        const std::uint32_t bStart = across ? b.x0 : b.y0;
        const std::uint32_t lineEnd = across ? m_width : m_height;
        const std::uint32_t from = std::min(aStart, bStart) + a.side;
        const std::uint32_t to = std::min(std::max(aStart, bStart), lineEnd);
        const std::int64_t limit = across ? m_height : m_width;
        for (std::uint32_t line = from; line < to; ++line) {
            const auto [first, last] = hullLine(a, b, line, across, limit);
            if (last < first) {
                return false;
            }
            const std::vector<std::uint32_t>& counts = across ? m_columns : m_rows;
            const std::size_t base = static_cast<std::size_t>(line) * static_cast<std::size_t>(limit + 1);
            if (counts[base + static_cast<std::size_t>(last) + 1] == counts[base + static_cast<std::size_t>(first)]) {
                return false;
            }
        }
        return true;
    }

    std::uint32_t m_width;
    std::uint32_t m_height;
    std::vector<std::uint32_t> m_columns; // per column, the cells one may stand on above each row
    std::vector<std::uint32_t> m_rows;    // per row, those left of each column
};

// Whether some water cell of square `from` sees some water cell of square `to` (squares of one
// side). Squares cut apart are dropped whole; the others are split into quarters down to 2 x 2
// cells, whose pairs are walked.
bool squareSight(const NavMap& map, const NavSightWalk& walk, const SightCuts& cuts, Square from, Square to)
{
    const auto water = [&map](Square square) {
        std::vector<MapPoint> cells;
        for (std::uint32_t y = square.y0; y < square.y0 + square.side; ++y) {
            for (std::uint32_t x = square.x0; x < square.x0 + square.side; ++x) {
                if (map.isWaterCell(x, y)) {
                    cells.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
                }
            }
        }
        return cells;
    };
    const std::vector<MapPoint> fromCells = water(from);
    const std::vector<MapPoint> toCells = water(to);
    if (fromCells.empty() || toCells.empty()) {
        return false;
    }
    if (from.side <= 2) {
        for (const MapPoint a : fromCells) {
            for (const MapPoint b : toCells) {
                if (walk.sees(a, b)) {
                    return true;
                }
            }
        }
        return false;
    }
    if (walk.sees(fromCells[fromCells.size() / 2], toCells[toCells.size() / 2])) {
        return true;
    }
    if (cuts.apart(from, to)) {
        return false;
    }
    const std::uint32_t half = from.side / 2;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const Square part{from.x0 + i % 2 * half, from.y0 + i / 2 * half, half};
        for (std::uint32_t j = 0; j < 4; ++j) {
            if (squareSight(map, walk, cuts, part, {to.x0 + j % 2 * half, to.y0 + j / 2 * half, half})) {
                return true;
            }
        }
    }
    return false;
}

Square blockSquare(const BlockWater& block) { return {block.x0, block.y0, kSide}; }

std::int64_t centre2(std::uint32_t firstCell) { return static_cast<std::int64_t>(firstCell) * 2 + 31; }

// Whether some cell of `from` sees some cell of `to`, given the cells facing each other: the cheap
// answers first (the facing cells, a line that cuts the two apart, cells spread over both), then
// the search by quarters.
bool blockSight(const NavMap& map, const NavSightWalk& walk, const SightCuts& cuts, const BlockWater& from,
                const BlockWater& to, MapPoint fromFacing, MapPoint toFacing)
{
    if (walk.sees(fromFacing, toFacing)) {
        return true;
    }
    if (cuts.apart(blockSquare(from), blockSquare(to))) {
        return false;
    }
    return spreadSight(walk, from.cells, to.cells) || squareSight(map, walk, cuts, blockSquare(from), blockSquare(to));
}

} // namespace

bool NavSightBlocks::computePair(const NavMap& map, std::uint32_t a, std::uint32_t b) const
{
    const BlockWater from = blockWater(map, a, blocksX, width, height);
    const BlockWater to = blockWater(map, b, blocksX, width, height);
    if (from.cells.empty() || to.cells.empty()) {
        return false;
    }
    const NavSightWalk walk(map);
    const SightCuts cuts(map, width, height);
    return blockSight(map, walk, cuts, from, to, nearestTo(from, centre2(to.x0), centre2(to.y0)),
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
    const SightCuts cuts(map, width, height);
    for (std::uint32_t a = 0; a < count; ++a) {
        const BlockWater& first = water[a];
        for (std::uint32_t b = a; b < count; ++b) {
            const BlockWater& second = water[b];
            if (first.cells.empty() || second.cells.empty()) {
                set(a, b, false);
                set(b, a, false);
                continue;
            }
            // Each pair of blocks once: the cells facing each other serve both ways.
            const MapPoint firstFacing = nearestTo(first, centre2(second.x0), centre2(second.y0));
            const MapPoint secondFacing = nearestTo(second, centre2(first.x0), centre2(first.y0));
            set(a, b, blockSight(map, walk, cuts, first, second, firstFacing, secondFacing));
            if (b != a) {
                set(b, a, blockSight(map, walk, cuts, second, first, secondFacing, firstFacing));
            }
        }
    }
}

} // namespace Shared
