#include "shared/Map/NavSightWalk.h"

#include "shared/Map/NavMap.h"
#include "shared/Map/NavSightLine.h"

#include <algorithm>
#include <cstdlib>

namespace Shared {

NavSightWalk::NavSightWalk(const NavMap& map)
    : m_map(map)
{
    const NavBitGrid& grid = map.waterGrid;
    m_tilesX = (grid.wordsPerRow * 32u) / kTile;
    m_tilesY = (grid.height + kTile - 1) / kTile;
    std::vector<std::uint8_t> full(static_cast<std::size_t>(m_tilesX) * m_tilesY, 0);
    // A tile's row is kTile bits of one word of the grid; the bits past the grid's width are clear.
    constexpr std::uint32_t kRowBits = (1u << kTile) - 1u;
    for (std::uint32_t ty = 0; ty < m_tilesY; ++ty) {
        const std::uint32_t y0 = ty * kTile;
        if (y0 + kTile > grid.height) {
            break;
        }
        for (std::uint32_t tx = 0; tx < m_tilesX; ++tx) {
            const std::uint32_t word = tx * kTile / 32;
            const std::uint32_t shift = tx * kTile % 32;
            std::uint32_t all = kRowBits;
            for (std::uint32_t y = y0; y < y0 + kTile; ++y) {
                all &= grid.bits[static_cast<std::size_t>(y) * grid.wordsPerRow + word] >> shift;
            }
            full[tx + ty * m_tilesX] = (all & kRowBits) == kRowBits ? 1 : 0;
        }
    }
    const std::size_t stride = m_tilesX + 1;
    m_fullBefore.assign(stride * (m_tilesY + 1), 0);
    for (std::uint32_t ty = 0; ty < m_tilesY; ++ty) {
        for (std::uint32_t tx = 0; tx < m_tilesX; ++tx) {
            m_fullBefore[(ty + 1) * stride + tx + 1] = m_fullBefore[ty * stride + tx + 1] +
                                                       m_fullBefore[(ty + 1) * stride + tx] -
                                                       m_fullBefore[ty * stride + tx] + full[tx + ty * m_tilesX];
        }
    }
}

bool NavSightWalk::allFull(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const
{
    const std::uint32_t left = std::min(x0, x1) / kTile;
    const std::uint32_t right = std::max(x0, x1) / kTile + 1;
    const std::uint32_t top = std::min(y0, y1) / kTile;
    const std::uint32_t bottom = std::max(y0, y1) / kTile + 1;
    if (right > m_tilesX || bottom > m_tilesY) {
        return false;
    }
    const std::size_t stride = m_tilesX + 1;
    const std::uint32_t full = m_fullBefore[bottom * stride + right] - m_fullBefore[top * stride + right] -
                               m_fullBefore[bottom * stride + left] + m_fullBefore[top * stride + left];
    return full == (right - left) * (bottom - top);
}

bool NavSightWalk::sees(MapPoint from, MapPoint to) const
{
    if (!m_map.isWater(from) || !m_map.isWater(to)) {
        return false;
    }
    const NavSightLine line(from, to);
    const std::int64_t n = line.steps;
    if (n <= 1) {
        return true;
    }
    // Span by span, a span ending at a tile's edge on the major axis: the cells of its steps lie
    // in the tiles spanned by its first and last cell (the walk is monotone on both axes). When
    // those tiles are all water, so is every one of its steps; the spans grow while that holds
    // (not right after a span that did not hold) and shrink back to one tile when it does not,
    // whose cells are then tested one by one.
    std::int64_t tiles = 1;
    bool grow = true;
    std::int64_t i = 1;
    while (i < n) {
        const std::int64_t fx = line.xAt(i);
        const std::int64_t fy = line.yAt(i);
        const std::uint32_t major = NavSightLine::cell(line.xMajor ? fx : fy);
        const std::int64_t inTile = line.majorSign > 0 ? kTile - 1 - major % kTile : major % kTile;
        const std::int64_t last = std::min(i + inTile + (tiles - 1) * kTile, n - 1);
        if (allFull(NavSightLine::cell(fx), NavSightLine::cell(fy), NavSightLine::cell(line.xAt(last)),
                    NavSightLine::cell(line.yAt(last)))) {
            i = last + 1;
            tiles *= grow ? 2 : 1;
            grow = true;
            continue;
        }
        grow = false;
        if (tiles > 1) {
            tiles /= 2;
            continue;
        }
        for (const std::int64_t end = std::min(i + inTile, n - 1); i <= end; ++i) {
            if (!line.passes(m_map, i)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace Shared
