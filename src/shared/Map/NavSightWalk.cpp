#include "shared/Map/NavSightWalk.h"

#include "shared/Map/NavMap.h"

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
    const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
    const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
    const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    if (n <= 1) {
        return true;
    }
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    // 16.16 fixed point from the cell's centre; the major axis moves one whole cell a step.
    const std::int64_t stepX = dx * 65536 / n;
    const std::int64_t stepY = dy * 65536 / n;
    const std::int64_t startX = static_cast<std::int64_t>(from.x) * 65536 + 32768;
    const std::int64_t startY = static_cast<std::int64_t>(from.y) * 65536 + 32768;
    const std::int64_t majorSign = (xMajor ? dx : dy) > 0 ? 1 : -1;
    // Span by span, a span ending at a tile's edge on the major axis: the cells of its steps lie
    // in the tiles spanned by its first and last cell (the walk is monotone on both axes). When
    // those tiles are all water, so is every one of its steps; the spans grow while that holds
    // and shrink back to one tile when it does not, whose cells are then tested one by one.
    std::int64_t tiles = 1;
    std::int64_t i = 1;
    while (i < n) {
        std::int64_t fx = startX + i * stepX;
        std::int64_t fy = startY + i * stepY;
        const auto major = static_cast<std::uint32_t>((xMajor ? fx : fy) >> 16);
        const std::int64_t inTile = majorSign > 0 ? kTile - 1 - major % kTile : major % kTile;
        const std::int64_t last = std::min(i + inTile + (tiles - 1) * kTile, n - 1);
        if (allFull(static_cast<std::uint32_t>(fx >> 16), static_cast<std::uint32_t>(fy >> 16),
                    static_cast<std::uint32_t>((startX + last * stepX) >> 16),
                    static_cast<std::uint32_t>((startY + last * stepY) >> 16))) {
            i = last + 1;
            tiles *= 2;
            continue;
        }
        if (tiles > 1) {
            tiles /= 2;
            continue;
        }
        const std::int64_t end = std::min(i + inTile, n - 1);
        for (; i <= end; ++i, fx += stepX, fy += stepY) {
            const auto cellX = static_cast<std::uint32_t>(fx >> 16);
            const auto cellY = static_cast<std::uint32_t>(fy >> 16);
            if (m_map.isWaterCell(cellX, cellY)) {
                continue;
            }
            const auto previousX = static_cast<std::uint32_t>((fx - stepX) >> 16);
            const auto previousY = static_cast<std::uint32_t>((fy - stepY) >> 16);
            const bool cornerWater = xMajor ? m_map.isWaterCell(cellX, previousY) : m_map.isWaterCell(previousX, cellY);
            if (!cornerWater) {
                return false;
            }
        }
    }
    return true;
}

} // namespace Shared
