#include "shared/Map/NavSightBlocks.h"

#include "shared/Map/NavMap.h"
#include "shared/Map/NavSightWalk.h"
#include "platform/kit/JobQueue.h"
#include "platform/kit/JobThreadPool.h"
#include "platform/os/SystemInfo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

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
// The most threads that work out the pairs.
constexpr unsigned kMostThreads = 8;
static_assert(kSide == 32, "a block's row is one 32-bit word");

// The water of one block: a word per row (bit b: column x0 + b) and the cells in row order.
struct BlockWater {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::array<std::uint32_t, kSide> rows{};
    std::vector<MapPoint> cells;
};

// Word `word` of row y of the water grid, holding only the cells within the first `width` columns
// and `height` rows of the grid; clear outside them.
std::uint32_t gridWord(const NavBitGrid& grid, std::uint32_t y, std::uint32_t word, std::uint32_t width,
                       std::uint32_t height)
{
    const std::uint32_t columns = std::min<std::uint32_t>(width, grid.width);
    if (y >= std::min<std::uint32_t>(height, grid.height) || word * 32 >= columns) {
        return 0;
    }
    const std::uint32_t bits = grid.bits[static_cast<std::size_t>(y) * grid.wordsPerRow + word];
    const std::uint32_t inWord = columns - word * 32;
    return inWord >= 32 ? bits : bits & ((1u << inWord) - 1u);
}

BlockWater blockWater(const NavMap& map, std::uint32_t block, std::uint32_t blocksX, std::uint32_t width,
                      std::uint32_t height)
{
    BlockWater water;
    water.x0 = block % blocksX * kSide;
    water.y0 = block / blocksX * kSide;
    std::size_t count = 0;
    for (std::uint32_t r = 0; r < kSide; ++r) {
        water.rows[r] = gridWord(map.waterGrid, water.y0 + r, water.x0 / 32, width, height);
        count += static_cast<std::size_t>(std::popcount(water.rows[r]));
    }
    water.cells.reserve(count);
    for (std::uint32_t r = 0; r < kSide; ++r) {
        for (std::uint32_t row = water.rows[r]; row != 0; row &= row - 1) {
            const auto column = static_cast<std::uint32_t>(std::countr_zero(row));
            water.cells.push_back(
                {static_cast<std::uint16_t>(water.x0 + column), static_cast<std::uint16_t>(water.y0 + r)});
        }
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

// The sight walk, keeping the last two cells it found to see each other and where the last walk
// that did not see was stopped.
class SeenWalk {
public:
    explicit SeenWalk(const NavSightWalk& walk) : m_walk(walk) {}

    bool sees(MapPoint from, MapPoint to) const
    {
        if (!m_walk.sees(from, to, m_stop)) {
            return false;
        }
        m_from = from;
        m_to = to;
        return true;
    }
    MapPoint lastFrom() const { return m_from; }
    MapPoint lastTo() const { return m_to; }

private:
    const NavSightWalk& m_walk;
    mutable MapPoint m_from{};
    mutable MapPoint m_to{};
    // Where the last walk stopped that did not see, tried first by the next.
    mutable MapPoint m_stop{NavSightWalk::kNoCell, NavSightWalk::kNoCell};
};

// Whether some cell of `from` sees some cell of `to` among cells spread over both blocks: in open
// water this settles most answers with a few walks.
template <std::size_t kSpread = 9>
bool spreadSight(const SeenWalk& walk, const std::vector<MapPoint>& from, const std::vector<MapPoint>& to)
{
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

// The most a walk's fixed-point position strays from the straight line between its cells' centres
// (under one 65536th of a cell a step), with room to spare.
double walkDrift(std::uint32_t width, std::uint32_t height)
{
    return 0.01 + static_cast<double>(std::max(width, height)) / 65536.0;
}

// Whole parts of values, for the first and last cells of ranges: a value shifted to be positive
// is truncated, one a billionth or so lower or higher, so that the answer is never above (or
// below) the whole part. It is one further out only when the value lies that near a whole number,
// which widens a range of cells by one. Values below minus a million or so come out negative
// either way, which the ranges clamp to their first cell.
constexpr double kWholeShift = 1048576.0;
constexpr double kWholeNudge = 1.0 / 1073741824.0;
constexpr std::int64_t kWholeShiftCells = 1048576;

std::int64_t floorAtMost(double value)
{
    return static_cast<std::int64_t>(value + (kWholeShift - kWholeNudge)) - kWholeShiftCells;
}

std::int64_t floorAtLeast(double value)
{
    return static_cast<std::int64_t>(value + (kWholeShift + kWholeNudge)) - kWholeShiftCells;
}

std::int64_t ceilAtMost(double value) { return -floorAtLeast(-value); }

// The cell range [first, last] of the cells that touch the hull of the two squares (square `a`
// swept along t x (b - a), t from 0 to 1, widened by `margin` for the walk's drift) in each line
// across the hull: a row (`across` false: the range is of columns) or a column. Empty when
// last < first.
class HullLines {
public:
    HullLines(Square a, Square b, bool across, std::int64_t limit, double margin)
        : m_majorStart(across ? a.x0 : a.y0), m_limit(limit)
    {
        const double side = a.side;
        const double v = across ? static_cast<double>(b.x0) - a.x0 : static_cast<double>(b.y0) - a.y0;
        const double w = across ? static_cast<double>(b.y0) - a.y0 : static_cast<double>(b.x0) - a.x0;
        const double minorStart = across ? a.y0 : a.x0;
        // The line at offset o from the first line of `a` is covered by the swept square, widened
        // by the margin, for t from (o + lowOffset) / v to (o + highOffset) / v (the other way
        // round when v < 0), the room kRoom added both ways; within the hull, its cells run from
        // firstAt0 + w t to lastAt0 + w t over those t within [0, 1].
        const double lowOffset = -side - margin;
        const double highOffset = 1.0 + margin;
        constexpr double kRoom = 1e-12;
        const double firstAt0 = minorStart - 1.0 - margin;
        const double lastAt0 = minorStart + side + margin;
        if (v == 0.0) {
            m_lineFirst = ceilAtMost(-highOffset);
            m_lineLast = floorAtLeast(-lowOffset);
            m_firstLeast = m_firstBase = firstAt0 + std::min(0.0, w);
            m_lastMost = m_lastBase = lastAt0 + std::max(0.0, w);
            return;
        }
        // t runs from tMin(o) = (o + minOffset) / v to tMax(o) = (o + maxOffset) / v, both within
        // [0, 1] where they are not clamped to it; the line is touched while tMax(o) >= 0 and
        // tMin(o) <= 1.
        const double minOffset = v > 0.0 ? lowOffset : highOffset;
        const double maxOffset = v > 0.0 ? highOffset : lowOffset;
        m_lineFirst = ceilAtMost(v > 0.0 ? -maxOffset - kRoom * v : v * (1.0 + kRoom) - minOffset);
        m_lineLast = floorAtLeast(v > 0.0 ? v * (1.0 + kRoom) - minOffset : -kRoom * v - maxOffset);
        const double slope = w / v;
        const double atMin = w * (minOffset / v - kRoom); // w tMin(o) - slope o
        const double atMax = w * (maxOffset / v + kRoom); // w tMax(o) - slope o
        m_firstSlope = slope;
        m_lastSlope = slope;
        if (w >= 0.0) {
            // The first cell with the least t, the last with the most.
            m_firstLeast = firstAt0;
            m_firstBase = firstAt0 + atMin;
            m_lastMost = lastAt0 + w;
            m_lastBase = lastAt0 + atMax;
        } else {
            m_firstLeast = firstAt0 + w;
            m_firstBase = firstAt0 + atMax;
            m_lastMost = lastAt0;
            m_lastBase = lastAt0 + atMin;
        }
    }

    std::int64_t limit() const { return m_limit; }

    std::pair<std::int64_t, std::int64_t> at(std::int64_t line) const
    {
        const std::int64_t offset = line - m_majorStart;
        if (offset < m_lineFirst || offset > m_lineLast) {
            return {0, -1};
        }
        const auto along = static_cast<double>(offset);
        const double first = std::max(m_firstLeast, m_firstBase + m_firstSlope * along);
        const double last = std::min(m_lastMost, m_lastBase + m_lastSlope * along);
        return {std::max<std::int64_t>(0, ceilAtMost(first)), std::min<std::int64_t>(m_limit - 1, floorAtLeast(last))};
    }

private:
    std::int64_t m_majorStart;
    std::int64_t m_limit;
    // The offsets of the lines the hull touches.
    std::int64_t m_lineFirst = 0;
    std::int64_t m_lineLast = -1;
    // first(o) = max(m_firstLeast, m_firstBase + m_firstSlope o); last(o) = min(m_lastMost,
    // m_lastBase + m_lastSlope o).
    double m_firstLeast = 0.0;
    double m_firstBase = 0.0;
    double m_firstSlope = 0.0;
    double m_lastMost = 0.0;
    double m_lastBase = 0.0;
    double m_lastSlope = 0.0;
};

// The straight lines through [p0, p1] across the line at major coordinate m1 and through
// [q0, q1] across the line at m2 (m1 != m2; a cell spans [k, k + 1) on both axes).
struct LineBand {
    double m1;
    double m2;
    double p0;
    double p1;
    double q0;
    double q1;

    bool narrow() const { return p1 - p0 <= 8.0 && q1 - q0 <= 8.0; }

    // The least and the most across at major coordinate `at`.
    std::pair<double, double> across(double at) const
    {
        const double t = (at - m1) / (m2 - m1);
        if (t < 0.0) {
            return {p0 * (1.0 - t) + q1 * t, p1 * (1.0 - t) + q0 * t};
        }
        if (t > 1.0) {
            return {p1 * (1.0 - t) + q0 * t, p0 * (1.0 - t) + q1 * t};
        }
        return {p0 * (1.0 - t) + q0 * t, p1 * (1.0 - t) + q1 * t};
    }
};

// Cells of the map along lines of one axis: line i (a column or a row) as 64-bit words over the
// cells across it, bit k of word j for cell 64 j + k. Each line has a clear word before its first
// and after its last, so that words -1 and `words` of a line read as clear.
struct WaterLines {
    std::uint32_t count = 0;
    std::uint32_t words = 0;
    std::vector<std::uint64_t> bits;

    WaterLines() = default;
    WaterLines(std::uint32_t lines, std::uint32_t cells)
        : count(lines), words((cells + 63) / 64), bits(static_cast<std::size_t>(lines) * (words + 2), 0)
    {
    }

    const std::uint64_t* line(std::uint32_t i) const { return bits.data() + offset(i); }
    std::uint64_t* line(std::uint32_t i) { return bits.data() + offset(i); }
    // Whether line i holds a cell in [first, last].
    bool any(std::uint32_t i, std::int64_t first, std::int64_t last) const;
    // The same cells along the lines of the other axis (`cells` across each of those), 64 x 64
    // cells at a time.
    WaterLines crossed(std::uint32_t cells) const
    {
        WaterLines other(cells, count);
        std::array<std::uint64_t, 64> square{};
        for (std::uint32_t first = 0; first < count; first += 64) {
            for (std::uint32_t w = 0; w < words; ++w) {
                for (std::uint32_t i = 0; i < 64; ++i) {
                    square[i] = first + i < count ? line(first + i)[w] : 0;
                }
                transposeBits(square);
                for (std::uint32_t k = 0; k < 64 && w * 64 + k < cells; ++k) {
                    other.line(w * 64 + k)[first / 64] = square[k];
                }
            }
        }
        return other;
    }

private:
    // Line i's first word, after the clear word before it.
    std::size_t offset(std::uint32_t i) const { return static_cast<std::size_t>(i) * (words + 2) + 1; }

    // Bit k of word i becomes bit i of word k.
    static void transposeBits(std::array<std::uint64_t, 64>& square)
    {
        std::uint64_t mask = 0x00000000FFFFFFFFull;
        for (std::size_t half = 32; half != 0; half >>= 1, mask ^= mask << half) {
            for (std::size_t k = 0; k < 64; k = (k + half + 1) & ~half) {
                const std::uint64_t swapped = ((square[k] >> half) ^ square[k + half]) & mask;
                square[k + half] ^= swapped;
                square[k] ^= swapped << half;
            }
        }
    }
};

// The words of a line a sweep most often holds (the cells the hull and the band leave in a line
// span one to three): they are cleared at once, past the last too, which the buffers leave room
// for.
constexpr std::int64_t kFewWords = 3;

// Clears words [low, high] of a sweep's buffer (see SightReach::m_reach).
void clearWords(std::uint64_t* words, std::int64_t low, std::int64_t high)
{
    if (high - low < kFewWords) {
        for (std::int64_t j = 0; j < kFewWords; ++j) {
            words[low + j] = 0;
        }
        return;
    }
    std::fill(words + low, words + high + 1, 0);
}

// The word of a line that holds cell `cell` (cells are never negative).
constexpr std::int64_t wordOf(std::int64_t cell) { return cell >> 6; }

// The bits of cells [first, last] (0 <= first <= last) within word `word` of a line, one of the
// words that hold them.
std::uint64_t wordRange(std::int64_t word, std::int64_t first, std::int64_t last)
{
    const std::uint64_t from = word == wordOf(first) ? ~0ull << (first & 63) : ~0ull;
    const std::uint64_t to = word == wordOf(last) ? ~0ull >> (63 - (last & 63)) : ~0ull;
    return from & to;
}

bool WaterLines::any(std::uint32_t i, std::int64_t first, std::int64_t last) const
{
    const std::uint64_t* bitsOf = line(i);
    for (std::int64_t w = wordOf(first); w <= wordOf(last); ++w) {
        if ((bitsOf[w] & wordRange(w, first, last)) != 0) {
            return true;
        }
    }
    return false;
}

// The cells of the map by columns and by rows: the water, and the cells a walk may stand on (water,
// or land with water next to it in its row or column: the corner a step passes by lies across
// the walk's major axis from its cell). Made once and shared by every thread.
struct SightLines {
    WaterLines waterColumns; // line x: column x
    WaterLines waterRows;    // line y: row y
    WaterLines standColumns;
    WaterLines standRows;
    // The water of each line and of the line before it, for sweeps towards higher lines ([1]) and
    // lower ones ([0]). A step of a walk passes onto water or past a water corner in the line it
    // steps to; a walk the other way between the same cells passes them with the corners in the
    // line before. Swept through these, every step either walk takes passes onto water.
    std::array<WaterLines, 2> eitherWayColumns;
    std::array<WaterLines, 2> eitherWayRows;

    SightLines(const NavMap& map, std::uint32_t width, std::uint32_t height)
        : waterRows(height, width), standRows(height, width)
    {
        const std::uint32_t words = waterRows.words;
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint64_t* row = waterRows.line(y);
            for (std::uint32_t w = 0; w < words; ++w) {
                row[w] = gridWord(map.waterGrid, y, 2 * w, width, height) |
                         static_cast<std::uint64_t>(gridWord(map.waterGrid, y, 2 * w + 1, width, height)) << 32;
            }
        }
        // A row's water widened by a cell both ways, within the map; the rows above and below add
        // their water as it is.
        const std::uint64_t lastWord = width % 64 == 0 ? ~0ull : (1ull << (width % 64)) - 1u;
        const auto widened = [&](std::uint32_t y, std::uint32_t w) {
            const std::uint64_t* row = waterRows.line(y);
            const std::uint64_t wide = row[w] | row[w] << 1 | row[w] >> 1 | (w > 0 ? row[w - 1] >> 63 : 0) |
                                       (w + 1 < words ? row[w + 1] << 63 : 0);
            return w + 1 == words ? wide & lastWord : wide;
        };
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint64_t* stand = standRows.line(y);
            for (std::uint32_t w = 0; w < words; ++w) {
                const std::uint64_t above = y > 0 ? waterRows.line(y - 1)[w] : 0;
                const std::uint64_t below = y + 1 < height ? waterRows.line(y + 1)[w] : 0;
                stand[w] = widened(y, w) | above | below;
            }
        }
        waterColumns = waterRows.crossed(width);
        standColumns = standRows.crossed(width);
        eitherWayColumns = {withLineBefore(waterColumns, -1), withLineBefore(waterColumns, 1)};
        eitherWayRows = {withLineBefore(waterRows, -1), withLineBefore(waterRows, 1)};
    }

private:
    // Each line with the line before it along `sign` added.
    static WaterLines withLineBefore(const WaterLines& water, int sign)
    {
        WaterLines both = water;
        for (std::uint32_t i = 0; i < water.count; ++i) {
            const std::int64_t before = static_cast<std::int64_t>(i) - sign;
            if (before < 0 || before >= static_cast<std::int64_t>(water.count)) {
                continue;
            }
            const std::uint64_t* extra = water.line(static_cast<std::uint32_t>(before));
            std::uint64_t* line = both.line(i);
            for (std::uint32_t w = 0; w < water.words; ++w) {
                line[w] |= extra[w];
            }
        }
        return both;
    }
};

// The lines a band's ways may follow, as convex polygons of (p, q): one for each way across.
struct LineShapes {
    // Room for the rounding of the cuts.
    static constexpr double kRoom = 1e-6;

    std::vector<std::pair<double, double>> points;
    std::vector<std::size_t> starts{0}; // polygon s: points [starts[s], starts[s + 1])
    std::size_t count = 0;

    void clear()
    {
        points.clear();
        starts.resize(1);
        count = 0;
    }
    void add(const std::vector<std::pair<double, double>>& polygon)
    {
        points.insert(points.end(), polygon.begin(), polygon.end());
        starts.push_back(points.size());
        ++count;
    }

    // Narrows `part`, a part of the band the shapes were found for, to the bounds of the shapes
    // within it; false when none lies within it.
    bool narrow(LineBand& part) const
    {
        double p0 = 1.0;
        double p1 = -1.0;
        double q0 = 1.0;
        double q1 = -1.0;
        std::vector<std::pair<double, double>> shape;
        std::vector<std::pair<double, double>> clipped;
        for (std::size_t s = 0; s < count; ++s) {
            shape.assign(points.begin() + static_cast<std::ptrdiff_t>(starts[s]),
                         points.begin() + static_cast<std::ptrdiff_t>(starts[s + 1]));
            // a p + b q <= c for each side of the part.
            const std::array<std::array<double, 3>, 4> sides{{{-1.0, 0.0, -part.p0},
                                                              {1.0, 0.0, part.p1},
                                                              {0.0, -1.0, -part.q0},
                                                              {0.0, 1.0, part.q1}}};
            for (const auto& [a, b, c] : sides) {
                clipped.clear();
                for (std::size_t i = 0; i < shape.size(); ++i) {
                    const auto [p, q] = shape[i];
                    const auto [np, nq] = shape[i + 1 < shape.size() ? i + 1 : 0];
                    const double here = a * p + b * q - c;
                    const double there = a * np + b * nq - c;
                    if (here <= 0.0) {
                        clipped.emplace_back(p, q);
                    }
                    if ((here < 0.0 && there > 0.0) || (here > 0.0 && there < 0.0)) {
                        const double f = here / (here - there);
                        clipped.emplace_back(p + (np - p) * f, q + (nq - q) * f);
                    }
                }
                std::swap(shape, clipped);
            }
            for (const auto& [p, q] : shape) {
                const bool first = p0 > p1;
                p0 = first ? p : std::min(p0, p);
                p1 = first ? p : std::max(p1, p);
                q0 = first ? q : std::min(q0, q);
                q1 = first ? q : std::max(q1, q);
            }
        }
        if (p0 > p1) {
            return false;
        }
        part.p0 = std::max(part.p0, p0 - kRoom);
        part.p1 = std::min(part.p1, p1 + kRoom);
        part.q0 = std::max(part.q0, q0 - kRoom);
        part.q1 = std::min(part.q1, q1 + kRoom);
        return part.p0 <= part.p1 && part.q0 <= part.q1;
    }
};

// Proves that two squares of cells cannot see each other without walking their cell pairs. A
// sight walk steps from cell to neighbouring cell, and every cell it stands on is water or land
// with water beside it in its row or column (the corner it passes by). Its cells touch the
// straight line between the centres of its two cells, so they lie among the cells that touch the
// hull of the two squares, and it crosses every column between the squares' columns and every
// row between their rows. A column or row whose cells within the hull are all land away from
// water therefore cuts the two squares apart: no cell of either sees any cell of the other, in
// either direction.
class SightCuts {
public:
    SightCuts(const SightLines& lines, std::uint32_t width, std::uint32_t height)
        : m_width(width), m_height(height), m_drift(walkDrift(width, height)), m_lines(lines)
    {
    }

    // True when no cell of either square can see any cell of the other; with `everyLine` false,
    // only every kStride-th line is tried.
    bool apart(Square a, Square b, bool everyLine = true) const
    {
        const Lines columns(*this, a, b, true);
        const Lines rows(*this, a, b, false);
        // Every kStride-th line of both first: land that cuts is most often many lines wide.
        for (std::uint32_t phase = 0; phase < (everyLine ? kStride : 1); ++phase) {
            if (columns.cutAt(phase) || rows.cutAt(phase)) {
                return true;
            }
        }
        return false;
    }

private:
    // The columns (`across` true) or rows between the two squares.
    class Lines {
    public:
        Lines(const SightCuts& cuts, Square a, Square b, bool across)
            : m_hull(a, b, across, across ? cuts.m_height : cuts.m_width, cuts.m_drift),
              m_stand(across ? cuts.m_lines.standColumns : cuts.m_lines.standRows)
        {
            const std::uint32_t aStart = across ? a.x0 : a.y0;
            const std::uint32_t bStart = across ? b.x0 : b.y0;
            m_from = std::min(aStart, bStart) + a.side;
            m_to = std::min(std::max(aStart, bStart), across ? cuts.m_width : cuts.m_height);
        }

        // Whether one of the lines from + phase, from + phase + kStride, ... holds no cell a walk
        // may stand on within the hull.
        bool cutAt(std::uint32_t phase) const
        {
            for (std::uint32_t line = m_from + phase; line < m_to; line += kStride) {
                const auto [first, last] = m_hull.at(line);
                if (last < first || !m_stand.any(line, first, last)) {
                    return true;
                }
            }
            return false;
        }

    private:
        HullLines m_hull;
        const WaterLines& m_stand;
        std::uint32_t m_from = 0;
        std::uint32_t m_to = 0;
    };

    static constexpr std::uint32_t kStride = 16;

    std::uint32_t m_width;
    std::uint32_t m_height;
    double m_drift;
    const SightLines& m_lines;
};

// Proves that no cell of one square sees any cell of another without walking their cell pairs.
// A sight walk whose major axis is x visits each column between its two cells once, moving by at
// most one row a step and always the same way; a cell it stands on is water, or land with water
// beside it in the row it comes from. Its cells touch the straight line between the centres of
// its two cells, so they lie among the cells that touch the hull of the two squares (and of any
// band of lines that holds that line). Sweeping the columns from the first square towards the
// second, the cells any such walk may stand on follow from those of the column before; when none
// of them is a step from a water cell of the second square, and the same holds for the rows of
// walks whose major axis is y, no cell of the first square sees a cell of the second.
class SightReach {
public:
    SightReach(const SightLines& lines, std::uint32_t width, std::uint32_t height)
        : m_width(width), m_height(height), m_drift(walkDrift(width, height)), m_columns(lines.waterColumns),
          m_rows(lines.waterRows), m_lines(lines)
    {
        const std::size_t most = std::max(m_columns.words, m_rows.words);
        m_reach.assign(most + kFewWords + 1, 0);
        m_next.assign(most + kFewWords + 1, 0);
        const std::size_t longest = std::max(width, height);
        m_kept.assign(longest * most, 0);
        m_keptLow.assign(longest, 0);
        m_keptHigh.assign(longest, -1);
        m_upperHull.resize(2 * longest + 2);
        m_lowerHull.resize(2 * longest + 2);
    }

    double drift() const { return m_drift; }

    // False when no cell of `from` can see any cell of `to` (squares of one side).
    bool mayReach(Square from, Square to) const
    {
        if (overlap(from, to)) {
            return true;
        }
        for (const bool across : {true, false}) {
            for (const int majorSign : {1, -1}) {
                if (walksAlong(from, to, across, majorSign) && bandReach(from, to, across, majorSign, nullptr)) {
                    return true;
                }
            }
        }
        return false;
    }

    // Whether some walk from `from` to `to` may have its major axis x (`across`) or y and go the
    // way of `majorSign` along it.
    static bool walksAlong(Square from, Square to, bool across, int majorSign)
    {
        const std::int64_t side = from.side;
        const std::int64_t major = across ? static_cast<std::int64_t>(to.x0) - from.x0 : static_cast<std::int64_t>(to.y0) - from.y0;
        const std::int64_t minor = across ? static_cast<std::int64_t>(to.y0) - from.y0 : static_cast<std::int64_t>(to.x0) - from.x0;
        // The longest offset that way along the major axis; the offset across is at most that
        // (less for y, which loses ties).
        const std::int64_t longest = majorSign > 0 ? major + side - 1 : -(major - side + 1);
        const std::int64_t most = across ? longest : longest - 1;
        return longest >= 1 && minor - side + 1 <= most && minor + side - 1 >= -most;
    }

    static bool overlap(Square a, Square b)
    {
        return a.x0 < b.x0 + b.side && b.x0 < a.x0 + a.side && a.y0 < b.y0 + b.side && b.y0 < a.y0 + a.side;
    }

    // The walks of one major axis and way, within the hull and, when given, the band.
    bool bandReach(Square from, Square to, bool across, int majorSign, const LineBand* band) const
    {
        const std::int64_t minorOffset = across ? static_cast<std::int64_t>(to.y0) - from.y0 : static_cast<std::int64_t>(to.x0) - from.x0;
        const std::int64_t side = from.side;
        bool up = minorOffset + side - 1 >= 0;
        bool down = minorOffset - side + 1 <= 0;
        if (band != nullptr) {
            up = up && band->q1 >= band->p0;
            down = down && band->q0 <= band->p1;
        }
        const WaterLines& lines = across ? m_columns : m_rows;
        return (up && sweep(lines, across, from, to, majorSign, 1, band)) ||
               (down && sweep(lines, across, from, to, majorSign, -1, band));
    }

    // Narrows `band` to the lines that walks of one major axis and way may follow (see wayLines);
    // false when there are none.
    // With `shapes`, the polygons of the lines are kept there. With `eitherWay`, the lines are
    // those that walks of this way or walks from `to` to `from` the other way may follow (swept
    // through SightLines' eitherWay lines, as from one block to the other: a walk of either is
    // then a walk of cells on those lines, and both keep within the drift of the same line).
    bool bandLines(Square from, Square to, bool across, int majorSign, LineBand& band,
                   LineShapes* shapes = nullptr, bool eitherWay = false) const
    {
        if (shapes != nullptr) {
            shapes->clear();
        }
        const std::int64_t minorOffset = across ? static_cast<std::int64_t>(to.y0) - from.y0 : static_cast<std::int64_t>(to.x0) - from.x0;
        const std::int64_t side = from.side;
        const bool up = minorOffset + side - 1 >= 0 && band.q1 >= band.p0;
        const bool down = minorOffset - side + 1 <= 0 && band.q0 <= band.p1;
        const std::size_t towards = majorSign > 0 ? 1 : 0;
        const WaterLines& lines = eitherWay ? (across ? m_lines.eitherWayColumns : m_lines.eitherWayRows)[towards]
                                            : (across ? m_columns : m_rows);
        LineBounds bounds;
        if (up) {
            wayLines<1>(lines, across, from, to, majorSign, band, bounds, shapes);
        }
        if (down) {
            wayLines<-1>(lines, across, from, to, majorSign, band, bounds, shapes);
        }
        if (bounds.empty()) {
            return false;
        }
        band.p0 = std::max(band.p0, bounds.p0);
        band.p1 = std::min(band.p1, bounds.p1);
        band.q0 = std::max(band.q0, bounds.q0);
        band.q1 = std::min(band.q1, bounds.q1);
        return band.p0 <= band.p1 && band.q0 <= band.q1;
    }

private:
    // The least and most p and q of some lines; empty until a line is taken in.
    struct LineBounds {
        double p0 = 1.0;
        double p1 = -1.0;
        double q0 = 1.0;
        double q1 = -1.0;

        bool empty() const { return p0 > p1; }
        void take(double p, double q)
        {
            if (empty()) {
                p0 = p1 = p;
                q0 = q1 = q;
                return;
            }
            p0 = std::min(p0, p);
            p1 = std::max(p1, p);
            q0 = std::min(q0, q);
            q1 = std::max(q1, q);
        }
    };

    // Cuts the convex polygon m_polygon down to its part where a p + b q <= c.
    void clipPolygon(double a, double b, double c) const
    {
        // The corner of the polygon's bounds furthest that way first: most cuts leave it whole.
        const double furthest = (a > 0.0 ? a * m_polygonBounds.p1 : a * m_polygonBounds.p0) +
                                (b > 0.0 ? b * m_polygonBounds.q1 : b * m_polygonBounds.q0);
        if (furthest <= c) {
            return;
        }
        const std::size_t count = m_polygon.size();
        bool inside = true;
        for (const auto& [p, q] : m_polygon) {
            inside = inside && a * p + b * q <= c;
        }
        if (inside) {
            return;
        }
        m_clipped.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const auto [p, q] = m_polygon[i];
            const auto [np, nq] = m_polygon[i + 1 < count ? i + 1 : 0];
            const double here = a * p + b * q - c;
            const double there = a * np + b * nq - c;
            if (here <= 0.0) {
                m_clipped.emplace_back(p, q);
            }
            if ((here < 0.0 && there > 0.0) || (here > 0.0 && there < 0.0)) {
                const double f = here / (here - there);
                m_clipped.emplace_back(p + (np - p) * f, q + (nq - q) * f);
            }
        }
        std::swap(m_polygon, m_clipped);
        m_polygonBounds = {};
        for (const auto& [p, q] : m_polygon) {
            m_polygonBounds.take(p, q);
        }
    }

    // The lines of the band that walks going this way across may follow, taken into `bounds`.
    // The sweep keeps the cells walks from `from` may stand on in each line up to the first line
    // of `to`; swept back from there, only those cells are kept from which a walk may still go
    // on. A walk stands on one of them in every line between the blocks, and its fixed-point
    // position there is within the drift of its straight line's, so that line passes within
    // [first - drift, last + 1 + drift] at the line's middle, first and last the least and most
    // of those cells across. Those bounds cut the band, a polygon of (p, q), down to the lines
    // that may be walked: the straight line the sweeps' winding ways lack.
    template <int kMinorSign>
    void wayLines(const WaterLines& lines, bool across, Square from, Square to, int majorSign, const LineBand& band,
                  LineBounds& bounds, LineShapes* shapes) const
    {
        if (!sweepWay<kMinorSign, true>(lines, across, from, to, majorSign, &band)) {
            return;
        }
        const std::int64_t side = from.side;
        const std::int64_t fromMajor = across ? from.x0 : from.y0;
        const std::int64_t toMajor = across ? to.x0 : to.y0;
        const std::int64_t lastLine = static_cast<std::int64_t>(lines.count) - 1;
        const std::int64_t first = majorSign > 0 ? fromMajor : std::min(fromMajor + side - 1, lastLine);
        const std::int64_t words = lines.words;
        const auto inFrom = [&](std::int64_t line) { return line >= fromMajor && line < fromMajor + side; };
        const auto inTo = [&](std::int64_t line) { return line >= toMajor && line < toMajor + side; };

        m_polygon.clear();
        m_polygon.emplace_back(band.p0, band.q0);
        m_polygon.emplace_back(band.p1, band.q0);
        m_polygon.emplace_back(band.p1, band.q1);
        m_polygon.emplace_back(band.p0, band.q1);
        m_polygonBounds = {band.p0, band.p1, band.q0, band.q1};
        // Room for the rounding of the bounds and of the cuts.
        constexpr double kRoom = 1e-6;
        constexpr std::size_t kCutEvery = 4;
        // Each line between the blocks holds (1 - t) p + t q within [firstCell - drift, lastCell
        // + 1 + drift], t its place between the middle lines. Over lines of one bound the bound
        // holds between them when it holds at the first and the last (the value is linear in t),
        // so only those cut. And as (1 - t) p + t q is linear in t, it lies below every upper
        // bound when it lies below the lower convex hull of the points (t, bound), which holds
        // when it holds at the hull's corners (above the upper hull of the lower bounds alike):
        // only those cut. The lines come with t falling; the hull is kept as they come and cuts
        // the polygon every few corners, so that a polygon cut away ends the sweep early.
        struct BoundRun {
            const SightReach& reach;
            bool upper;
            std::pair<double, double>* hull; // (t, bound), t falling: room for two a line
            std::size_t size = 0;
            std::size_t cutUpTo = 0; // the corners that have cut the polygon
            std::int64_t cell = -1;
            double first = 0.0;
            double last = 0.0;

            double bound() const
            {
                return upper ? static_cast<double>(cell) + 1.0 + reach.m_drift + kRoom
                             : static_cast<double>(cell) - reach.m_drift - kRoom;
            }
            void add(double t, double value)
            {
                // With u = -t rising, a corner stays while the turn to the new point is
                // anticlockwise (upper bounds) or clockwise (lower bounds). A corner dropped by
                // rounding only leaves the polygon larger.
                while (size >= 2) {
                    const auto [t1, v1] = hull[size - 2];
                    const auto [t2, v2] = hull[size - 1];
                    const double turn = (t1 - t2) * (value - v1) - (v2 - v1) * (t1 - t);
                    if (upper ? turn > 0.0 : turn < 0.0) {
                        break;
                    }
                    --size;
                }
                cutUpTo = std::min(cutUpTo, size);
                hull[size++] = {t, value};
            }
            void flush()
            {
                if (cell >= 0) {
                    add(first, bound());
                    if (last != first) {
                        add(last, bound());
                    }
                }
            }
            void take(std::int64_t lineCell, double t)
            {
                if (lineCell == cell) {
                    last = t;
                    return;
                }
                flush();
                cell = lineCell;
                first = last = t;
            }
            // Cuts the polygon by the corners that have not cut it yet; with `all` false, only
            // once a few have come.
            void cut(bool all)
            {
                if (!all && size < cutUpTo + kCutEvery) {
                    return;
                }
                for (std::size_t i = cutUpTo; i < size; ++i) {
                    const auto [t, value] = hull[i];
                    if (upper) {
                        reach.clipPolygon(1.0 - t, t, value);
                    } else {
                        reach.clipPolygon(t - 1.0, -t, -value);
                    }
                }
                cutUpTo = size;
            }
        };
        BoundRun upper{*this, true, m_upperHull.data()};
        BoundRun lower{*this, false, m_lowerHull.data()};

        // The cells of line `line + majorSign` from which a walk may go on: words [aheadLow,
        // aheadHigh] of `ahead`, the others read as clear. In the first line of `to`, every cell
        // walks from `from` may stand on is taken to go on.
        const std::int64_t toFirstLine = majorSign > 0 ? toMajor : std::min(toMajor + side - 1, lastLine);
        const auto toFirstKept = static_cast<std::size_t>((toFirstLine - first) * majorSign);
        std::uint64_t* ahead = m_reach.data() + 1;
        std::uint64_t* here = m_next.data() + 1;
        std::int64_t aheadLow = m_keptLow[toFirstKept];
        std::int64_t aheadHigh = m_keptHigh[toFirstKept];
        for (std::int64_t w = aheadLow; w <= aheadHigh; ++w) {
            ahead[w] = m_kept[toFirstKept * static_cast<std::size_t>(words) + static_cast<std::size_t>(w)];
        }
        // The buffers are left clear (see m_reach).
        const auto clearAhead = [&] { clearWords(ahead, aheadLow, aheadHigh); };
        for (std::int64_t line = toFirstLine - majorSign; line != first - majorSign && !inFrom(line); line -= majorSign) {
            const std::uint64_t* water = lines.line(static_cast<std::uint32_t>(line + majorSign));
            // The cells of the next line one may step onto from a cell one across (none in the
            // words before the first and after the last, where `ahead` is clear).
            const auto onto = [&](std::int64_t w) {
                const std::uint64_t beside = kMinorSign > 0 ? water[w] | water[w] << 1 | water[w - 1] >> 63
                                                            : water[w] | water[w] >> 1 | water[w + 1] << 63;
                return ahead[w] & beside;
            };
            // Only the cells walks from `from` may stand on (all within the line's range) can
            // lie on a walk between the blocks.
            const auto k = static_cast<std::size_t>((line - first) * majorSign);
            const std::int64_t low = k < m_keptLines ? m_keptLow[k] : 0;
            const std::int64_t high = k < m_keptLines ? m_keptHigh[k] : -1;
            const std::uint64_t* kept = m_kept.data() + k * static_cast<std::size_t>(words);
            std::int64_t firstCell = -1;
            std::int64_t lastCell = -1;
            // Staying in the cell's row, or stepping one across onto the next cell the way goes
            // (w + 1's low bit or w - 1's high bit beyond the word's edge).
            std::uint64_t beyond = onto(kMinorSign > 0 ? low : low - 1);
            for (std::int64_t w = low; w <= high; ++w) {
                std::uint64_t step = 0;
                if constexpr (kMinorSign > 0) {
                    const std::uint64_t after = onto(w + 1);
                    step = beyond >> 1 | after << 63;
                    beyond = after;
                } else {
                    const std::uint64_t at = onto(w);
                    step = at << 1 | beyond >> 63;
                    beyond = at;
                }
                here[w] = ((ahead[w] & water[w]) | step) & kept[w];
                if (here[w] != 0) {
                    firstCell = firstCell < 0 ? w * 64 + std::countr_zero(here[w]) : firstCell;
                    lastCell = w * 64 + 63 - std::countl_zero(here[w]);
                }
            }
            clearAhead();
            std::swap(ahead, here);
            aheadLow = low;
            aheadHigh = high;
            if (inTo(line)) {
                continue;
            }
            // A line between the blocks: every walk stands on one of these cells.
            if (firstCell < 0) {
                clearAhead();
                return;
            }
            const double t = (static_cast<double>(line) + 0.5 - band.m1) / (band.m2 - band.m1);
            upper.take(lastCell, t);
            lower.take(firstCell, t);
            upper.cut(false);
            lower.cut(false);
            if (m_polygon.empty()) {
                clearAhead();
                return;
            }
        }
        clearAhead();
        upper.flush();
        lower.flush();
        upper.cut(true);
        lower.cut(true);
        if (m_polygon.empty()) {
            return;
        }
        for (const auto& [p, q] : m_polygon) {
            bounds.take(p - kRoom, q - kRoom);
            bounds.take(p + kRoom, q + kRoom);
        }
        if (shapes != nullptr) {
            shapes->add(m_polygon);
        }
    }

    // The cells a walk may stand on in each line: within the hull and the band.
    class LineRanges {
    public:
        LineRanges(const HullLines& hull, const LineBand* band, double drift)
            : m_hull(hull), m_band(band != nullptr), m_narrow(band != nullptr && band->narrow()), m_drift(drift)
        {
            if (band != nullptr) {
                m_m1 = band->m1;
                m_perMajor = 1.0 / (band->m2 - band->m1);
                m_p0 = band->p0;
                m_p1 = band->p1;
                m_q0 = band->q0;
                m_q1 = band->q1;
            }
        }

        std::pair<std::int64_t, std::int64_t> at(std::int64_t line) const
        {
            // A narrow band lies within the hull where it holds walks of the two squares.
            auto range = m_narrow ? std::pair<std::int64_t, std::int64_t>{0, m_hull.limit() - 1} : m_hull.at(line);
            if (m_band) {
                // The band's least and most across at the line's middle (see LineBand::across); the
                // drift leaves room for the rounding of the product.
                const double t = (static_cast<double>(line) + 0.5 - m_m1) * m_perMajor;
                const double low = t < 0.0   ? m_p0 + (m_q1 - m_p0) * t
                                   : t > 1.0 ? m_p1 + (m_q0 - m_p1) * t
                                             : m_p0 + (m_q0 - m_p0) * t;
                const double high = t < 0.0   ? m_p1 + (m_q0 - m_p1) * t
                                    : t > 1.0 ? m_p0 + (m_q1 - m_p0) * t
                                              : m_p1 + (m_q1 - m_p1) * t;
                range.first = std::max(range.first, std::max<std::int64_t>(0, floorAtMost(low - m_drift)));
                range.second = std::min(range.second, floorAtLeast(high + m_drift));
            }
            return range;
        }

    private:
        const HullLines& m_hull;
        bool m_band;
        bool m_narrow;
        double m_drift;
        double m_m1 = 0.0;
        double m_perMajor = 0.0;
        double m_p0 = 0.0;
        double m_p1 = 0.0;
        double m_q0 = 0.0;
        double m_q1 = 0.0;
    };

    bool sweep(const WaterLines& lines, bool across, Square from, Square to, int majorSign, int minorSign,
               const LineBand* band) const
    {
        return minorSign > 0 ? sweepWay<1>(lines, across, from, to, majorSign, band)
                             : sweepWay<-1>(lines, across, from, to, majorSign, band);
    }

    // With kKeep, the cells of every line are kept in m_kept and the sweep runs on to the last
    // line of `to` once it has found a cell of it.
    template <int kMinorSign, bool kKeep = false>
    bool sweepWay(const WaterLines& lines, bool across, Square from, Square to, int majorSign, const LineBand* band) const
    {
        const std::int64_t side = from.side;
        const std::int64_t fromMajor = across ? from.x0 : from.y0;
        const std::int64_t fromMinor = across ? from.y0 : from.x0;
        const std::int64_t toMajor = across ? to.x0 : to.y0;
        const std::int64_t toMinor = across ? to.y0 : to.x0;
        // Blocks at the map's far edges reach past it; the walks between their cells do not.
        const std::int64_t lastLine = static_cast<std::int64_t>(lines.count) - 1;
        const std::int64_t first = majorSign > 0 ? fromMajor : std::min(fromMajor + side - 1, lastLine);
        const std::int64_t last = majorSign > 0 ? std::min(toMajor + side - 1, lastLine) : toMajor;
        if (majorSign > 0 ? last <= first : last >= first) {
            return false;
        }
        const std::int64_t fromLast = fromMinor + side - 1;
        const std::int64_t toLast = toMinor + side - 1;
        const std::int64_t toFirstLine = majorSign > 0 ? toMajor : std::min(toMajor + side - 1, lastLine);
        const std::int64_t words = lines.words;
        const std::int64_t limit = across ? m_height : m_width;
        const HullLines hull(from, to, across, limit, m_drift);
        const LineRanges ranges(hull, band, m_drift);
        // The cells the walks may stand on: words [low, high] of `reach`, every other word clear
        // (see m_reach).
        std::uint64_t* reach = m_reach.data() + 1;
        std::uint64_t* next = m_next.data() + 1;
        std::int64_t low = 0;
        std::int64_t high = -1;
        bool found = false;
        m_keptLines = 0;
        const auto clearReach = [&] { clearWords(reach, low, high); };
        // The cells one step on across from those of word w.
        const auto shifted = [&](std::int64_t w) {
            return kMinorSign > 0 ? (reach[w] << 1 | reach[w - 1] >> 63) : (reach[w] >> 1 | reach[w + 1] << 63);
        };
        // The lines' ranges a few lines ahead: worked out apart from the sweep, they need not wait
        // for it.
        constexpr std::int64_t kAhead = 32;
        std::array<std::pair<std::int64_t, std::int64_t>, kAhead> ahead{};
        for (std::int64_t line = first, index = kAhead;; line += majorSign, ++index) {
            if (index == kAhead) {
                for (std::int64_t k = 0; k < kAhead; ++k) {
                    ahead[static_cast<std::size_t>(k)] = ranges.at(line + k * majorSign);
                }
                index = 0;
            }
            const std::uint64_t* water = lines.line(static_cast<std::uint32_t>(line));
            const auto [rangeFirst, rangeLast] = ahead[static_cast<std::size_t>(index)];
            std::int64_t nextLow = 0;
            std::int64_t nextHigh = -1;
            if (high >= low && rangeFirst <= rangeLast) {
                if (line >= toMajor && line < toMajor + side) {
                    // A water cell of `to` one step on from a cell the walks may stand on.
                    const std::int64_t targetFirst = std::max(toMinor, rangeFirst);
                    const std::int64_t targetLast = std::min(toLast, rangeLast);
                    for (std::int64_t w = wordOf(targetFirst); w <= wordOf(targetLast) && targetFirst <= targetLast;
                         ++w) {
                        if (((reach[w] | shifted(w)) & water[w] & wordRange(w, targetFirst, targetLast)) != 0) {
                            // Kept lines go on to the first line of `to`, which is kept too.
                            if (!kKeep || line != toFirstLine) {
                                clearReach();
                                return true;
                            }
                            found = true;
                        }
                    }
                }
                nextLow = std::max(wordOf(rangeFirst), low - 1);
                nextHigh = std::min(wordOf(rangeLast), high + 1);
                for (std::int64_t w = nextLow; w <= nextHigh; ++w) {
                    const std::uint64_t here = water[w];
                    const std::uint64_t beside = kMinorSign > 0 ? here | here << 1 | water[w - 1] >> 63
                                                                : here | here >> 1 | water[w + 1] << 63;
                    next[w] = (reach[w] & here) | (shifted(w) & beside);
                }
                // Only the cells of the range: the first and last words cut to it.
                if (nextLow <= nextHigh) {
                    if (nextLow == wordOf(rangeFirst)) {
                        next[nextLow] &= ~0ull << (rangeFirst & 63);
                    }
                    if (nextHigh == wordOf(rangeLast)) {
                        next[nextHigh] &= ~0ull >> (63 - (rangeLast & 63));
                    }
                }
            }
            clearReach();
            std::swap(reach, next);
            low = nextLow;
            high = nextHigh;
            if (line >= fromMajor && line < fromMajor + side) {
                // The walks start on the water of `from`.
                const std::int64_t startFirst = std::max(fromMinor, rangeFirst);
                const std::int64_t startLast = std::min(fromLast, rangeLast);
                if (startFirst <= startLast) {
                    // The words newly taken into the range are clear.
                    const bool empty = high < low;
                    low = empty ? wordOf(startFirst) : std::min(low, wordOf(startFirst));
                    high = empty ? wordOf(startLast) : std::max(high, wordOf(startLast));
                    for (std::int64_t w = wordOf(startFirst); w <= wordOf(startLast); ++w) {
                        reach[w] |= water[w] & wordRange(w, startFirst, startLast);
                    }
                }
            }
            while (low <= high && reach[low] == 0) {
                ++low;
            }
            while (high >= low && reach[high] == 0) {
                --high;
            }
            if (kKeep) {
                const auto k = static_cast<std::size_t>((line - first) * majorSign);
                m_keptLines = k + 1;
                m_keptLow[k] = low;
                m_keptHigh[k] = high;
                std::uint64_t* kept = m_kept.data() + k * static_cast<std::size_t>(words);
                for (std::int64_t w = low; w <= high; ++w) {
                    kept[w] = reach[w];
                }
                if (found) {
                    clearReach();
                    return true;
                }
            }
            const bool startsLater = majorSign > 0 ? line + 1 < fromMajor + side : line - 1 >= fromMajor;
            if (line == last || (high < low && !startsLater)) {
                clearReach();
                return found;
            }
        }
    }

    std::uint32_t m_width;
    std::uint32_t m_height;
    double m_drift;
    const WaterLines& m_columns; // line x: the water of column x
    const WaterLines& m_rows;    // line y: the water of row y
    const SightLines& m_lines;
    // Two buffers of one line for the sweeps, from word -1 to word `words` + kFewWords - 1 (the
    // first and the last ones never set): clear between sweeps, a sweep keeping every word clear
    // but those of the cells it holds.
    mutable std::vector<std::uint64_t> m_reach;
    mutable std::vector<std::uint64_t> m_next;
    // The cells of every line of the last sweep that kept them: line k's words [m_keptLow[k],
    // m_keptHigh[k]] from k x words.
    mutable std::vector<std::uint64_t> m_kept;
    mutable std::vector<std::int64_t> m_keptLow;
    mutable std::vector<std::int64_t> m_keptHigh;
    mutable std::size_t m_keptLines = 0;
    // The lines a way may follow, and a buffer to cut them with.
    mutable std::vector<std::pair<double, double>> m_polygon;
    mutable std::vector<std::pair<double, double>> m_clipped;
    // The corners of the bounds that cut it, upper and lower (two for each line at most).
    mutable std::vector<std::pair<double, double>> m_upperHull;
    mutable std::vector<std::pair<double, double>> m_lowerHull;
    mutable LineBounds m_polygonBounds;
};

// The water cells of a square: a word per row (bit b: column x0 + b) and their count.
struct SquareWater {
    std::uint32_t count = 0;
    std::array<std::uint32_t, kSide> rows{};
};

SquareWater squareWater(const NavMap& map, Square square)
{
    SquareWater water;
    const NavBitGrid& grid = map.waterGrid;
    // A square lies in one word of each row of the grid: blocks are aligned to 32 cells.
    const std::uint32_t mask = square.side >= 32 ? 0xFFFFFFFFu : (1u << square.side) - 1u;
    for (std::uint32_t r = 0; r < square.side && square.y0 + r < grid.height; ++r) {
        const std::uint32_t word = grid.bits[static_cast<std::size_t>(square.y0 + r) * grid.wordsPerRow + square.x0 / 32];
        water.rows[r] = word >> (square.x0 % 32) & mask;
        water.count += static_cast<std::uint32_t>(std::popcount(water.rows[r]));
    }
    return water;
}

// The water cell at position `index` in row order.
MapPoint nthCell(const SquareWater& water, Square square, std::uint32_t index)
{
    for (std::uint32_t r = 0;; ++r) {
        const auto count = static_cast<std::uint32_t>(std::popcount(water.rows[r]));
        if (index < count) {
            std::uint32_t row = water.rows[r];
            for (std::uint32_t k = 0; k < index; ++k) {
                row &= row - 1;
            }
            return {static_cast<std::uint16_t>(square.x0 + static_cast<std::uint32_t>(std::countr_zero(row))),
                    static_cast<std::uint16_t>(square.y0 + r)};
        }
        index -= count;
    }
}

// Whether some water cell of square `from` sees some water cell of square `to` (squares of one
// side). Squares that cannot reach each other are dropped whole; the others are split into
// quarters down to 2 x 2 cells, whose pairs are walked.
bool squareSight(const NavMap& map, const SeenWalk& walk, const SightReach& reach, Square from, Square to)
{
    const SquareWater fromWater = squareWater(map, from);
    const SquareWater toWater = squareWater(map, to);
    if (fromWater.count == 0 || toWater.count == 0) {
        return false;
    }
    if (from.side <= 2) {
        for (std::uint32_t i = 0; i < fromWater.count; ++i) {
            for (std::uint32_t j = 0; j < toWater.count; ++j) {
                if (walk.sees(nthCell(fromWater, from, i), nthCell(toWater, to, j))) {
                    return true;
                }
            }
        }
        return false;
    }
    if (walk.sees(nthCell(fromWater, from, fromWater.count / 2), nthCell(toWater, to, toWater.count / 2))) {
        return true;
    }
    if (!reach.mayReach(from, to)) {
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

// The walks of one major axis and way between two blocks whose spans along that axis are apart,
// searched by bands of straight lines: a line is known by where it crosses the middle line of
// each block. Each band is first narrowed to the lines walks may follow through the cells the
// sweeps leave (SightReach::bandLines); a band left with none is dropped whole, the others are
// halved both ways down to narrow bands, whose cell pairs are walked.
class BandSearch {
public:
    BandSearch(const NavMap& map, const SeenWalk& walk, const SightReach& reach, Square from, Square to,
               bool across, int majorSign)
        : m_map(map), m_walk(walk), m_reach(reach), m_from(from), m_to(to), m_across(across), m_majorSign(majorSign)
    {
    }

    // Whether some walk of the band's lines sees from one block to the other, the band already
    // narrowed to the lines walks may follow (SightReach::bandLines).
    bool run(const LineBand& band, const LineShapes& shapes) const { return searchNarrowed(band, shapes); }

    // Whether some cell of `from` sees some cell of `to` among kSpread x kSpread cells spread over
    // both blocks (as spreadSight), walking only the pairs of this axis and way whose line lies in
    // the band: the others cannot see each other this way.
    template <std::size_t kSpread = 9>
    bool spreadInBand(const LineBand& band, const std::vector<MapPoint>& from, const std::vector<MapPoint>& to) const
    {
        for (std::size_t i = 0; i < kSpread; ++i) {
            const MapPoint a = from[i * (from.size() - 1) / (kSpread - 1)];
            for (std::size_t j = 0; j < kSpread; ++j) {
                const MapPoint b = to[j * (to.size() - 1) / (kSpread - 1)];
                const auto major = [&](MapPoint cell) { return static_cast<std::int64_t>(m_across ? cell.x : cell.y); };
                const auto minor = [&](MapPoint cell) { return static_cast<std::int64_t>(m_across ? cell.y : cell.x); };
                if (inBand(band, major(a), minor(a), major(b), minor(b)) && m_walk.sees(a, b)) {
                    return true;
                }
            }
        }
        return false;
    }

    // Every line a walk of this axis and way may follow.
    LineBand allLines() const
    {
        const double side = m_from.side;
        const double fromMajor = m_across ? m_from.x0 : m_from.y0;
        const double fromMinor = m_across ? m_from.y0 : m_from.x0;
        const double toMajor = m_across ? m_to.x0 : m_to.y0;
        const double toMinor = m_across ? m_to.y0 : m_to.x0;
        // A walk's line moves at most one cell across a cell along, and its cells' centres are
        // less than half a side along from the middle line of their block.
        return {fromMajor + side / 2, toMajor + side / 2, fromMinor - side / 2, fromMinor + side * 3 / 2,
                toMinor - side / 2, toMinor + side * 3 / 2};
    }

private:
    // Bands this narrow at both blocks have their cell pairs walked: the lines walks may follow
    // are few by then, and walking them costs less than halving the band further.
    static constexpr double kNarrow = 6.0;

    bool search(LineBand band) const
    {
        LineShapes shapes;
        return m_reach.bandLines(m_from, m_to, m_across, m_majorSign, band, &shapes) && searchNarrowed(band, shapes);
    }

    static bool narrow(const LineBand& band) { return band.p1 - band.p0 <= kNarrow && band.q1 - band.q0 <= kNarrow; }

    // The parts of the band are first narrowed to the lines of `shapes` within them: a part none
    // lies in is dropped without a sweep, and a part left narrow has its cell pairs walked
    // without one.
    bool searchNarrowed(const LineBand& band, const LineShapes& shapes) const
    {
        if (narrow(band)) {
            return narrowSight(band);
        }
        const double p = (band.p0 + band.p1) / 2;
        const double q = (band.q0 + band.q1) / 2;
        if (middleSight(band, p, q)) {
            return true;
        }
        const bool splitP = band.p1 - band.p0 > kNarrow;
        const bool splitQ = band.q1 - band.q0 > kNarrow;
        for (int i = 0; i < (splitP ? 2 : 1); ++i) {
            for (int j = 0; j < (splitQ ? 2 : 1); ++j) {
                LineBand part = band;
                if (splitP) {
                    (i == 0 ? part.p1 : part.p0) = p;
                }
                if (splitQ) {
                    (j == 0 ? part.q1 : part.q0) = q;
                }
                if (shapes.narrow(part) && (narrow(part) ? narrowSight(part) : search(part))) {
                    return true;
                }
            }
        }
        return false;
    }

    MapPoint point(std::int64_t major, std::int64_t minor) const
    {
        return m_across ? MapPoint{static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor)}
                        : MapPoint{static_cast<std::uint16_t>(minor), static_cast<std::uint16_t>(major)};
    }

    // The walk between the cells the band's middle line crosses at the middle of each block.
    bool middleSight(const LineBand& band, double p, double q) const
    {
        const auto fromMajor = static_cast<std::int64_t>(std::floor(band.m1));
        const auto toMajor = static_cast<std::int64_t>(std::floor(band.m2));
        const auto fromMinor = static_cast<std::int64_t>(std::floor(p));
        const auto toMinor = static_cast<std::int64_t>(std::floor(q));
        const Square from = m_from;
        const Square to = m_to;
        const std::int64_t f0 = m_across ? from.y0 : from.x0;
        const std::int64_t t0 = m_across ? to.y0 : to.x0;
        if (fromMinor < f0 || fromMinor >= f0 + from.side || toMinor < t0 || toMinor >= t0 + to.side) {
            return false;
        }
        return m_walk.sees(point(fromMajor, fromMinor), point(toMajor, toMinor));
    }

    // Whether the walk from cell (am, an) to cell (bm, bn) (major and minor coordinates) is of this
    // axis and way and its line lies in the band.
    bool inBand(const LineBand& band, std::int64_t am, std::int64_t an, std::int64_t bm, std::int64_t bn) const
    {
        const std::int64_t dMajor = bm - am;
        if ((m_majorSign > 0 ? dMajor <= 0 : dMajor >= 0)) {
            return false;
        }
        const std::int64_t dMinor = bn - an;
        const bool major =
            m_across ? std::llabs(dMajor) >= std::llabs(dMinor) : std::llabs(dMajor) > std::llabs(dMinor);
        if (!major) {
            return false;
        }
        const double slope = static_cast<double>(dMinor) / static_cast<double>(dMajor);
        const double aMinor = static_cast<double>(an) + 0.5;
        const double aMajor = static_cast<double>(am) + 0.5;
        const double p = aMinor + slope * (band.m1 - aMajor);
        const double q = aMinor + slope * (band.m2 - aMajor);
        constexpr double kEdge = 1e-9;
        return p >= band.p0 - kEdge && p <= band.p1 + kEdge && q >= band.q0 - kEdge && q <= band.q1 + kEdge;
    }

    // Every pair of water cells whose line lies in the band (of this axis and way), walked.
    bool narrowSight(const LineBand& band) const
    {
        const std::int64_t side = m_from.side;
        const std::int64_t fromMajor = m_across ? m_from.x0 : m_from.y0;
        const std::int64_t fromMinor = m_across ? m_from.y0 : m_from.x0;
        const std::int64_t toMajor = m_across ? m_to.x0 : m_to.y0;
        const std::int64_t toMinor = m_across ? m_to.y0 : m_to.x0;
        const double slack = m_reach.drift();
        const auto cellsAt = [&](std::int64_t major, std::int64_t minor0) {
            const auto [low, high] = band.across(static_cast<double>(major) + 0.5);
            return std::pair{std::max(minor0, static_cast<std::int64_t>(std::ceil(low - 0.5 - slack))),
                             std::min(minor0 + side - 1, static_cast<std::int64_t>(std::floor(high - 0.5 + slack)))};
        };
        std::array<std::pair<std::int64_t, std::int64_t>, kSide> toCells{};
        for (std::int64_t bm = toMajor; bm < toMajor + side; ++bm) {
            toCells[static_cast<std::size_t>(bm - toMajor)] = cellsAt(bm, toMinor);
        }
        for (std::int64_t am = fromMajor; am < fromMajor + side; ++am) {
            const auto [aFirst, aLast] = cellsAt(am, fromMinor);
            for (std::int64_t an = aFirst; an <= aLast; ++an) {
                const MapPoint a = point(am, an);
                if (!m_map.isWater(a)) {
                    continue;
                }
                for (std::int64_t bm = toMajor; bm < toMajor + side; ++bm) {
                    const std::int64_t dMajor = bm - am;
                    if ((m_majorSign > 0 ? dMajor <= 0 : dMajor >= 0)) {
                        continue;
                    }
                    const auto [bFirst, bLast] = toCells[static_cast<std::size_t>(bm - toMajor)];
                    for (std::int64_t bn = bFirst; bn <= bLast; ++bn) {
                        if (!inBand(band, am, an, bm, bn)) {
                            continue;
                        }
                        const MapPoint b = point(bm, bn);
                        if (m_map.isWater(b) && m_walk.sees(a, b)) {
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    }

    const NavMap& m_map;
    const SeenWalk& m_walk;
    const SightReach& m_reach;
    Square m_from;
    Square m_to;
    bool m_across;
    int m_majorSign;
};

// Whether the cells the walk last found to see each other (from a cell of `from` to one of `to`),
// or one of them and a water cell near the other within its block, see each other the other way.
bool seesBack(const SeenWalk& walk, const BlockWater& from, const BlockWater& to)
{
    const MapPoint there = walk.lastTo();
    const MapPoint here = walk.lastFrom();
    if (walk.sees(there, here)) {
        return true;
    }
    // A water cell of the block.
    const auto within = [](const BlockWater& block, int x, int y) {
        const int column = x - static_cast<int>(block.x0);
        const int row = y - static_cast<int>(block.y0);
        return column >= 0 && column < static_cast<int>(kSide) && row >= 0 && row < static_cast<int>(kSide) &&
               (block.rows[static_cast<std::size_t>(row)] >> column & 1u) != 0;
    };
    const auto cell = [](int x, int y) {
        return MapPoint{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
    };
    // Cells up to two away: the other way's walk strays from this one's by less than a cell, but
    // the corners it passes by differ.
    constexpr int kNear = 2;
    for (int dy = -kNear; dy <= kNear; ++dy) {
        for (int dx = -kNear; dx <= kNear; ++dx) {
            if (dx == 0 && dy == 0) {
                continue;
            }
            const int tx = there.x + dx;
            const int ty = there.y + dy;
            if (within(to, tx, ty) && walk.sees(cell(tx, ty), here)) {
                return true;
            }
            const int hx = here.x + dx;
            const int hy = here.y + dy;
            if (within(from, hx, hy) && walk.sees(there, cell(hx, hy))) {
                return true;
            }
        }
    }
    return false;
}

// The least and most coordinate across (y when `across`, else x) of the block's water cells.
std::pair<double, double> waterAcross(const BlockWater& block, bool across)
{
    if (across) {
        std::uint32_t first = kSide;
        std::uint32_t last = 0;
        for (std::uint32_t r = 0; r < kSide; ++r) {
            if (block.rows[r] != 0) {
                first = std::min(first, r);
                last = r;
            }
        }
        return {static_cast<double>(block.y0 + first), static_cast<double>(block.y0 + last)};
    }
    std::uint32_t columns = 0;
    for (const std::uint32_t row : block.rows) {
        columns |= row;
    }
    return {static_cast<double>(block.x0 + static_cast<std::uint32_t>(std::countr_zero(columns))),
            static_cast<double>(block.x0 + 31u - static_cast<std::uint32_t>(std::countl_zero(columns)))};
}

Square blockSquare(const BlockWater& block) { return {block.x0, block.y0, kSide}; }

std::int64_t centre2(std::uint32_t firstCell) { return static_cast<std::int64_t>(firstCell) * 2 + 31; }

// Whether the blocks are cut apart (Open: none of the lines tried cuts them), worked out once for
// both ways.
enum class Cut { Unknown, Apart, Open };

// What a pair's first answer (from the first block to the second) leaves to the answer the other
// way: whether the blocks are cut apart, and the ways whose lines were ruled out for walks either
// way (bit: 2 for a major axis x, 1 for walks of the first answer towards higher lines).
struct PairKnown {
    Cut cut = Cut::Unknown;
    std::uint8_t hiddenWays = 0;
};

// Whether some cell of `from` sees some cell of `to`, given the cells facing each other: the cheap
// answers first (the facing cells, a line that cuts the two apart, no walk reaching across the
// hull, cells spread over both), then the search by bands of lines, or by quarters for blocks
// side by side.
bool blockSight(const NavMap& map, const SeenWalk& walk, const SightCuts& cuts, const SightReach& reach,
                const BlockWater& from, const BlockWater& to, MapPoint fromFacing, MapPoint toFacing, PairKnown& known,
                bool otherWay)
{
    Cut& cut = known.cut;
    // Blocks found cut apart the other way need no walk.
    if (cut == Cut::Apart) {
        return false;
    }
    if (walk.sees(fromFacing, toFacing)) {
        return true;
    }
    const Square a = blockSquare(from);
    const Square b = blockSquare(to);
    bool beside = SightReach::overlap(a, b);
    for (const bool across : {true, false}) {
        const bool apart = across ? a.x0 != b.x0 : a.y0 != b.y0;
        for (const int majorSign : {1, -1}) {
            beside = beside || (!apart && SightReach::walksAlong(a, b, across, majorSign));
        }
    }
    // Far blocks try every kStride-th line only: land that cuts is most often many lines wide,
    // the sweeps of the lines walks may follow rule out the few pairs cut by narrower land, and
    // trying every line costs each pair that is not cut a test of every line between them.
    if (cut == Cut::Unknown) {
        cut = cuts.apart(a, b, beside) ? Cut::Apart : Cut::Open;
    }
    if (cut == Cut::Apart) {
        return false;
    }
    // A few cells spread over both blocks before the sweeps, which cost more than a walk.
    if (spreadSight<3>(walk, from.cells, to.cells)) {
        return true;
    }
    if (beside) {
        return reach.mayReach(a, b) && (spreadSight(walk, from.cells, to.cells) || squareSight(map, walk, reach, a, b));
    }
    // Far blocks: the lines walks of each major axis and way may follow; with none, no cell sees
    // across. A band search from each of the others, after more cells spread over both whose
    // lines lie in the band. Each way's lines are worked out when its turn comes: a search of an
    // earlier way that finds sight leaves them unneeded.
    for (const bool across : {true, false}) {
        for (const int majorSign : {1, -1}) {
            const bool rising = (otherWay ? -majorSign : majorSign) > 0;
            const auto wayBit = static_cast<std::uint8_t>(1u << ((across ? 2 : 0) + (rising ? 1 : 0)));
            if (!SightReach::walksAlong(a, b, across, majorSign) || (known.hiddenWays & wayBit) != 0) {
                continue;
            }
            const BandSearch search(map, walk, reach, a, b, across, majorSign);
            LineBand band = search.allLines();
            // Only lines from water cells: their centres lie within the water's extent across
            // and less than half a side along from the middle lines.
            const auto [fromLeast, fromMost] = waterAcross(from, across);
            const auto [toLeast, toMost] = waterAcross(to, across);
            constexpr double kHalf = kSide / 2.0;
            band.p0 = std::max(band.p0, fromLeast - kHalf);
            band.p1 = std::min(band.p1, fromMost + 1.0 + kHalf);
            band.q0 = std::max(band.q0, toLeast - kHalf);
            band.q1 = std::min(band.q1, toMost + 1.0 + kHalf);
            // The first answer rules out the lines of walks either way first (most far pairs hidden
            // one way are hidden the other way too), then walks the cells spread over both blocks
            // whose lines lie in what is left, before the lines of this way's walks alone are
            // worked out, which the search starts from.
            if (!otherWay) {
                if (!reach.bandLines(a, b, across, majorSign, band, nullptr, true)) {
                    known.hiddenWays |= wayBit;
                    continue;
                }
                if (search.spreadInBand(band, from.cells, to.cells)) {
                    return true;
                }
            }
            LineShapes shapes;
            if (!reach.bandLines(a, b, across, majorSign, band, &shapes)) {
                continue;
            }
            if ((otherWay && search.spreadInBand(band, from.cells, to.cells)) || search.run(band, shapes)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool NavSightBlocks::computePair(const NavMap& map, std::uint32_t a, std::uint32_t b) const
{
    const BlockWater from = blockWater(map, a, blocksX, width, height);
    const BlockWater to = blockWater(map, b, blocksX, width, height);
    if (from.cells.empty() || to.cells.empty()) {
        return false;
    }
    const NavSightWalk cellWalk(map);
    const SeenWalk walk(cellWalk);
    const SightLines lines(map, width, height);
    const SightCuts cuts(lines, width, height);
    const SightReach reach(lines, width, height);
    PairKnown known;
    return blockSight(map, walk, cuts, reach, from, to, nearestTo(from, centre2(to.x0), centre2(to.y0)),
                      nearestTo(to, centre2(from.x0), centre2(from.y0)), known, false);
}

void NavSightBlocks::compute(const NavMap& map)
{
    const std::uint32_t count = blockCount();
    // The blocks' bits cleared (the bits past the last block keep what they held); the pairs that
    // see each other set theirs.
    for (std::uint32_t a = 0; a < count; ++a) {
        for (std::uint32_t word = 0; word * 32 < count; ++word) {
            const std::uint32_t inWord = std::min<std::uint32_t>(32, count - word * 32);
            const std::uint32_t mask = inWord == 32 ? ~0u : (1u << inWord) - 1u;
            bits[static_cast<std::size_t>(a) * wordsPerRow + word] &= ~mask;
        }
    }
    // Made first, side by side on the job threads: the walk's squares, the lines and the blocks'
    // water (in two halves).
    constexpr unsigned kParts = 4;
    std::optional<NavSightWalk> cellWalk;
    std::optional<SightLines> lines;
    std::vector<BlockWater> water(count);
    std::atomic<unsigned> prepared{0};
    const auto prepare = [&](unsigned part) {
        if (part == 0) {
            cellWalk.emplace(map);
        } else if (part == 1) {
            lines.emplace(map, width, height);
        } else {
            for (std::uint32_t block = part - 2; block < count; block += 2) {
                water[block] = blockWater(map, block, blocksX, width, height);
            }
        }
        if (prepared.fetch_add(1) + 1 == kParts) {
            prepared.notify_all();
        }
    };
    // What a thread works with: the sweeps' buffers, and the walk with the cells it last found.
    struct Worker {
        SightCuts cuts;
        SightReach reach;
        SeenWalk walk;
    };
    // Each pair of blocks once, the rows of pairs shared out among the job threads; an answer
    // that sees sets its bit, so the bits come out the same whatever thread works out which pair.
    const auto sees = [&](std::uint32_t a, std::uint32_t b) {
        std::atomic_ref<std::uint32_t>(bits[static_cast<std::size_t>(a) * wordsPerRow + b / 32])
            .fetch_or(1u << (b % 32), std::memory_order_relaxed);
    };
    const auto row = [&](const Worker& worker, std::uint32_t a) {
        const BlockWater& first = water[a];
        if (first.cells.empty()) {
            return;
        }
        for (std::uint32_t b = a; b < count; ++b) {
            const BlockWater& second = water[b];
            if (second.cells.empty()) {
                continue;
            }
            // The cells facing each other serve both ways.
            const MapPoint firstFacing = nearestTo(first, centre2(second.x0), centre2(second.y0));
            const MapPoint secondFacing = nearestTo(second, centre2(first.x0), centre2(first.y0));
            PairKnown known;
            const bool forth = blockSight(map, worker.walk, worker.cuts, worker.reach, first, second, firstFacing,
                                          secondFacing, known, false);
            if (forth) {
                sees(a, b);
            }
            if (b == a) {
                continue;
            }
            // The cells found to see one way, or cells near them, most often see each other the other way too.
            const bool back = (forth && seesBack(worker.walk, first, second)) ||
                              blockSight(map, worker.walk, worker.cuts, worker.reach, second, first, secondFacing,
                                         firstFacing, known, true);
            if (back) {
                sees(b, a);
            }
        }
    };
    const unsigned threads = std::clamp(os::processorCount(), 1u, kMostThreads);
    std::atomic<std::uint32_t> nextRow{0};
    // Each thread makes its own buffers once the parts made first are there.
    const auto work = [&] {
        for (unsigned done = prepared.load(); done < kParts; done = prepared.load()) {
            prepared.wait(done);
        }
        const Worker worker{SightCuts(*lines, width, height), SightReach(*lines, width, height), SeenWalk(*cellWalk)};
        for (std::uint32_t a = nextRow++; a < count; a = nextRow++) {
            row(worker, a);
        }
    };
    if (threads == 1 || count < 2) {
        for (unsigned part = 0; part < kParts; ++part) {
            prepare(part);
        }
        work();
        return;
    }
    kit::JobQueue queue(static_cast<int>(threads), 1);
    kit::JobThreadPool pool(queue, static_cast<int>(threads - 1));
    // The parts first: every thread that takes a pair job finds them taken.
    for (unsigned part = 0; part < kParts; ++part) {
        queue.addJob([&prepare, part] { prepare(part); });
    }
    for (unsigned t = 0; t < threads; ++t) {
        queue.addJob([&work] { work(); });
    }
    // The calling thread helps; the pool's end waits for the jobs the others took.
    queue.processJobs();
}

} // namespace Shared
