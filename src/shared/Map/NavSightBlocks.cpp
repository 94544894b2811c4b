#include "shared/Map/NavSightBlocks.h"

#include "shared/Map/NavMap.h"
#include "shared/Map/NavSightWalk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <limits>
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

// Whether some cell of `from` sees some cell of `to` among the cells facing each other and cells
// spread over both blocks: in open water this settles the answer with a walk or a few.
bool quickSight(const NavSightWalk& walk, const std::vector<MapPoint>& from, const std::vector<MapPoint>& to,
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
    return false;
}

// A square of cells within a block: its first column and row and its side.
struct Square {
    std::uint32_t x0;
    std::uint32_t y0;
    std::uint32_t side;
};

// Proves that two squares of cells cannot see each other without walking their cell pairs. A
// sight walk steps from cell to neighbouring cell, and every cell it stands on is water or land
// with water beside it (the corner it passes by). Its cells touch the straight line between the
// centres of its two cells, so they lie among the cells that touch the hull of the two squares.
// When no chain of such cells within that hull joins the water of one square to the water of the
// other, no cell of either square sees any cell of the other, in either direction. The chain is
// looked for first among 4 x 4-cell tiles (a tile counts when any of its cells does), which is
// cheap and settles most pairs, then among the cells.
class WalkReach {
public:
    WalkReach(const NavMap& map, std::uint32_t width, std::uint32_t height)
        : m_tiles(map, width, height, kTile), m_cells(map, width, height, 1)
    {
    }

    bool mayJoin(Square a, Square b) { return m_tiles.mayJoin(a, b) && m_cells.mayJoin(a, b); }

private:
    static constexpr std::uint32_t kTile = 4;

    // The flood over units of scale x scale cells.
    class Level {
    public:
        Level(const NavMap& map, std::uint32_t width, std::uint32_t height, std::uint32_t scale)
            : m_scale(scale), m_cellWidth(width), m_cellHeight(height), m_width((width + scale - 1) / scale),
              m_height((height + scale - 1) / scale), m_stand(static_cast<std::size_t>(m_width) * m_height, 0),
              m_water(m_stand.size(), 0), m_seen(m_stand.size(), 0), m_unitFirst(m_height, 0), m_unitLast(m_height, -1)
        {
            for (std::uint32_t y = 0; y < height; ++y) {
                for (std::uint32_t x = 0; x < width; ++x) {
                    if (!map.isWaterCell(x, y)) {
                        continue;
                    }
                    m_water[unit(x, y)] = 1;
                    for (std::uint32_t ny = y == 0 ? 0 : y - 1; ny <= std::min(y + 1, height - 1); ++ny) {
                        for (std::uint32_t nx = x == 0 ? 0 : x - 1; nx <= std::min(x + 1, width - 1); ++nx) {
                            m_stand[unit(nx, ny)] = 1;
                        }
                    }
                }
            }
        }

        bool mayJoin(Square a, Square b)
        {
            if (++m_stamp == 0) {
                std::fill(m_seen.begin(), m_seen.end(), 0);
                m_stamp = 1;
            }
            hullRows(a, b);
            m_open.clear();
            for (std::uint32_t y = a.y0; y < std::min(a.y0 + a.side, m_cellHeight); y += m_scale) {
                for (std::uint32_t x = a.x0; x < std::min(a.x0 + a.side, m_cellWidth); x += m_scale) {
                    const std::size_t at = unit(x, y);
                    if (m_water[at] != 0 && m_seen[at] != m_stamp) {
                        m_seen[at] = m_stamp;
                        m_open.push_back(static_cast<std::uint32_t>(at));
                    }
                }
            }
            // The units holding water of b (a unit that b covers only in part counts too).
            const std::uint32_t bx0 = b.x0 / m_scale;
            const std::uint32_t by0 = b.y0 / m_scale;
            const std::uint32_t bx1 = (b.x0 + b.side - 1) / m_scale;
            const std::uint32_t by1 = (b.y0 + b.side - 1) / m_scale;
            while (!m_open.empty()) {
                const std::uint32_t at = m_open.back();
                m_open.pop_back();
                const std::uint32_t x = at % m_width;
                const std::uint32_t y = at / m_width;
                if (x >= bx0 && x <= bx1 && y >= by0 && y <= by1 && m_water[at] != 0) {
                    return true;
                }
                for (std::uint32_t ny = y == 0 ? 0 : y - 1; ny <= std::min(y + 1, m_height - 1); ++ny) {
                    const std::int64_t first = std::max<std::int64_t>(m_unitFirst[ny], static_cast<std::int64_t>(x) - 1);
                    const std::int64_t last = std::min<std::int64_t>(m_unitLast[ny], static_cast<std::int64_t>(x) + 1);
                    for (std::int64_t nx = first; nx <= last; ++nx) {
                        const std::size_t next = static_cast<std::size_t>(ny) * m_width + static_cast<std::size_t>(nx);
                        if (m_stand[next] != 0 && m_seen[next] != m_stamp) {
                            m_seen[next] = m_stamp;
                            m_open.push_back(static_cast<std::uint32_t>(next));
                        }
                    }
                }
            }
            return false;
        }

    private:
        std::size_t unit(std::uint32_t x, std::uint32_t y) const
        {
            return static_cast<std::size_t>(y / m_scale) * m_width + x / m_scale;
        }

        // Per cell row, the columns of the cells that touch the hull of the two squares (with a
        // small margin for the walk's fixed-point drift): square `a` swept along t x (b - a), t
        // from 0 to 1; then per row of units, the units holding any of those cells.
        void hullRows(Square a, Square b)
        {
            constexpr double kMargin = 0.05;
            const double side = a.side;
            const double vx = static_cast<double>(b.x0) - a.x0;
            const double vy = static_cast<double>(b.y0) - a.y0;
            const auto along = [](double v, double low, double high, double& t0, double& t1) {
                if (v == 0.0) {
                    t0 = 0.0;
                    t1 = low <= 0.0 && 0.0 <= high ? 1.0 : -1.0;
                    return;
                }
                t0 = std::max(0.0, std::min(low / v, high / v));
                t1 = std::min(1.0, std::max(low / v, high / v));
            };
            std::fill(m_unitFirst.begin(), m_unitFirst.end(), std::numeric_limits<std::int64_t>::max());
            std::fill(m_unitLast.begin(), m_unitLast.end(), -1);
            for (std::uint32_t y = 0; y < m_cellHeight; ++y) {
                double t0 = 0.0;
                double t1 = 0.0;
                const double row = static_cast<double>(y) - a.y0;
                along(vy, row - side - kMargin, row + 1.0 + kMargin, t0, t1);
                if (t0 > t1) {
                    continue;
                }
                const double low = a.x0 + std::min(t0 * vx, t1 * vx) - 1.0 - kMargin;
                const double high = a.x0 + side + std::max(t0 * vx, t1 * vx) + kMargin;
                const std::int64_t first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(low)));
                const std::int64_t last =
                    std::min<std::int64_t>(m_cellWidth - 1, static_cast<std::int64_t>(std::floor(high)));
                if (first > last) {
                    continue;
                }
                const std::uint32_t unitRow = y / m_scale;
                m_unitFirst[unitRow] = std::min(m_unitFirst[unitRow], first / m_scale);
                m_unitLast[unitRow] = std::max(m_unitLast[unitRow], last / m_scale);
            }
        }

        std::uint32_t m_scale;
        std::uint32_t m_cellWidth;
        std::uint32_t m_cellHeight;
        std::uint32_t m_width;
        std::uint32_t m_height;
        std::vector<std::uint8_t> m_stand; // a unit holding a cell a walk may stand on
        std::vector<std::uint8_t> m_water; // a unit holding water
        std::vector<std::uint32_t> m_seen;
        std::uint32_t m_stamp = 0;
        std::vector<std::int64_t> m_unitFirst;
        std::vector<std::int64_t> m_unitLast;
        std::vector<std::uint32_t> m_open;
    };

    Level m_tiles;
    Level m_cells;
};

// Whether some water cell of square `from` sees some water cell of square `to` (squares of one
// side). Squares that cannot reach each other are dropped whole; the others are split into
// quarters down to 4 x 4 cells, whose pairs are walked.
bool squareSight(const NavMap& map, const NavSightWalk& walk, WalkReach& reach, Square from, Square to)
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
    if (!reach.mayJoin(from, to)) {
        return false;
    }
    const std::uint32_t half = from.side / 2;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const Square part{from.x0 + i % 2 * half, from.y0 + i / 2 * half, half};
        for (std::uint32_t j = 0; j < 4; ++j) {
            if (squareSight(map, walk, reach, part, {to.x0 + j % 2 * half, to.y0 + j / 2 * half, half})) {
                return true;
            }
        }
    }
    return false;
}

Square blockSquare(const BlockWater& block) { return {block.x0, block.y0, kSide}; }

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
    if (quickSight(walk, from.cells, to.cells, nearestTo(from, centre2(to.x0), centre2(to.y0)),
                   nearestTo(to, centre2(from.x0), centre2(from.y0)))) {
        return true;
    }
    WalkReach reach(map, width, height);
    return squareSight(map, walk, reach, blockSquare(from), blockSquare(to));
}

void NavSightBlocks::compute(const NavMap& map)
{
    const std::uint32_t count = blockCount();
    std::vector<BlockWater> water(count);
    for (std::uint32_t block = 0; block < count; ++block) {
        water[block] = blockWater(map, block, blocksX, width, height);
    }
    const NavSightWalk walk(map);
    WalkReach reach(map, width, height);
    // Each pair of blocks once: the cells facing each other serve both ways, and so does a proof
    // that the two cannot see each other.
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
            bool forward = quickSight(walk, first.cells, second.cells, firstFacing, secondFacing);
            bool backward = b == a ? forward : quickSight(walk, second.cells, first.cells, secondFacing, firstFacing);
            if ((!forward || !backward) && !reach.mayJoin(blockSquare(first), blockSquare(second))) {
                forward = false;
                backward = false;
            } else {
                forward = forward || squareSight(map, walk, reach, blockSquare(first), blockSquare(second));
                backward = b == a ? forward
                                  : backward || squareSight(map, walk, reach, blockSquare(second), blockSquare(first));
            }
            set(a, b, forward);
            if (b != a) {
                set(b, a, backward);
            }
        }
    }
}

} // namespace Shared
