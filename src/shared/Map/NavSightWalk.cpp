#include "shared/Map/NavSightWalk.h"

#include "shared/Map/NavMap.h"
#include "shared/Map/NavSightLine.h"

#include <algorithm>
#include <bit>

namespace Shared {

namespace {

// The first cell of row `bits` at or after `from` that is water (`water`) or not, or `width`
// when there is none. The bits past the grid's width are clear.
std::uint32_t nextCell(const std::uint32_t* bits, std::uint32_t from, std::uint32_t width, bool water)
{
    for (std::uint32_t at = from; at < width; at = (at / 32 + 1) * 32) {
        const std::uint32_t word = (water ? bits[at / 32] : ~bits[at / 32]) >> (at % 32);
        if (word != 0) {
            return std::min(width, at + static_cast<std::uint32_t>(std::countr_zero(word)));
        }
    }
    return width;
}

// The water cells from each cell of the row towards higher x (`rising`) and towards lower x
// (`falling`), the cell itself counted, up to NavSightWalk::kMostSide; 0 on land.
void rowRuns(const NavBitGrid& grid, std::uint32_t y, std::vector<std::uint8_t>& rising,
             std::vector<std::uint8_t>& falling)
{
    const std::uint32_t width = grid.width;
    const std::uint32_t* bits = grid.bits.data() + static_cast<std::size_t>(y) * grid.wordsPerRow;
    std::fill(rising.begin(), rising.end(), 0);
    std::fill(falling.begin(), falling.end(), 0);
    for (std::uint32_t start = nextCell(bits, 0, width, true); start < width;) {
        const std::uint32_t end = nextCell(bits, start, width, false);
        for (std::uint32_t x = start; x < end; ++x) {
            rising[x] = static_cast<std::uint8_t>(std::min(end - x, NavSightWalk::kMostSide));
            falling[x] = static_cast<std::uint8_t>(std::min(x - start + 1, NavSightWalk::kMostSide));
        }
        start = nextCell(bits, end, width, true);
    }
}

} // namespace

NavSightWalk::NavSightWalk(const NavMap& map)
    : m_map(map), m_width(map.waterGrid.width), m_height(map.waterGrid.height)
{
    const std::size_t width = m_width;
    while ((std::size_t{1} << m_rowShift) < width) {
        ++m_rowShift;
    }
    const std::size_t stride = std::size_t{1} << m_rowShift;
    for (std::vector<std::uint8_t>& squares : m_squares) {
        squares.assign(stride * m_height, 0);
    }
    if (width == 0) {
        return;
    }
    // The largest square from a cell is the least of the water along its row, the water along
    // its column and one more than the square from the cell diagonally on. The rows are worked
    // from the far side of the way the squares reach on y, two ways on x at a time.
    std::vector<std::uint8_t> rising(width);
    std::vector<std::uint8_t> falling(width);
    std::vector<std::uint8_t> column(width);
    constexpr auto kMost = static_cast<std::uint8_t>(kMostSide);
    for (const bool yRising : {false, true}) {
        std::fill(column.begin(), column.end(), 0);
        std::uint8_t* xFalling = m_squares[yRising ? 2 : 0].data();
        std::uint8_t* xRising = m_squares[yRising ? 3 : 1].data();
        const std::uint8_t* fallingBefore = nullptr; // the squares of the row worked before
        const std::uint8_t* risingBefore = nullptr;
        for (std::uint32_t k = 0; k < m_height; ++k) {
            const std::uint32_t y = yRising ? m_height - 1 - k : k;
            rowRuns(map.waterGrid, y, rising, falling);
            for (std::size_t x = 0; x < width; ++x) {
                column[x] = rising[x] == 0 ? 0 : static_cast<std::uint8_t>(column[x] == kMost ? kMost : column[x] + 1);
            }
            std::uint8_t* fallingRow = xFalling + y * stride;
            std::uint8_t* risingRow = xRising + y * stride;
            if (fallingBefore == nullptr) {
                // The first row: squares of one cell.
                for (std::size_t x = 0; x < width; ++x) {
                    fallingRow[x] = std::min<std::uint8_t>(column[x], 1);
                    risingRow[x] = std::min<std::uint8_t>(column[x], 1);
                }
            } else {
                fallingRow[0] = std::min<std::uint8_t>(column[0], 1);
                risingRow[width - 1] = std::min<std::uint8_t>(column[width - 1], 1);
                for (std::size_t x = 1; x < width; ++x) {
                    const std::uint8_t before = std::min<std::uint8_t>(fallingBefore[x - 1], kMost - 1);
                    const auto diagonal = static_cast<std::uint8_t>(before + 1);
                    fallingRow[x] = std::min({falling[x], column[x], diagonal});
                }
                for (std::size_t x = 0; x + 1 < width; ++x) {
                    const std::uint8_t before = std::min<std::uint8_t>(risingBefore[x + 1], kMost - 1);
                    const auto diagonal = static_cast<std::uint8_t>(before + 1);
                    risingRow[x] = std::min({rising[x], column[x], diagonal});
                }
            }
            fallingBefore = fallingRow;
            risingBefore = risingRow;
        }
    }
}

bool NavSightWalk::sees(MapPoint from, MapPoint to) const
{
    MapPoint none{kNoCell, kNoCell};
    return sees(from, to, none);
}

bool NavSightWalk::sees(MapPoint from, MapPoint to, MapPoint& probe) const
{
    if (!m_map.isWater(from) || !m_map.isWater(to)) {
        return false;
    }
    const NavSightLine line(from, to);
    // The step across the probe's line on the major axis (one cell along it a step).
    const std::int64_t probeStep = line.xMajor ? (static_cast<std::int64_t>(probe.x) - from.x) * line.majorSign
                                               : (static_cast<std::int64_t>(probe.y) - from.y) * line.majorSign;
    if (probeStep > 0 && probeStep < line.steps && !line.passes(m_map, probeStep)) {
        return false;
    }
    const std::uint8_t* squares = m_squares[(to.x > from.x ? 1 : 0) + (to.y > from.y ? 2 : 0)].data();
    // Steps 1 to steps - 1; from a water cell, the steps within its square all pass.
    for (std::int64_t i = 1; i < line.steps;) {
        const std::uint32_t x = NavSightLine::cell(line.xAt(i));
        const std::uint32_t y = NavSightLine::cell(line.yAt(i));
        const std::uint32_t side = squares[static_cast<std::size_t>(y) << m_rowShift | x];
        if (side != 0) {
            i += side;
            continue;
        }
        if (!line.passes(m_map, i)) {
            probe = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
            return false;
        }
        ++i;
    }
    return true;
}

} // namespace Shared
