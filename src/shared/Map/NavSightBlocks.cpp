#include "shared/Map/NavSightBlocks.h"

#include "shared/Map/NavMap.h"

#include <algorithm>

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

// The water cells of a block, rows then columns.
std::vector<MapPoint> waterCells(const NavMap& map, std::uint32_t block, std::uint32_t blocksX, std::uint32_t width,
                                 std::uint32_t height)
{
    const std::uint32_t x0 = block % blocksX * NavSightBlocks::kBlockSize;
    const std::uint32_t y0 = block / blocksX * NavSightBlocks::kBlockSize;
    std::vector<MapPoint> cells;
    for (std::uint32_t y = y0; y < std::min(y0 + NavSightBlocks::kBlockSize, height); ++y) {
        for (std::uint32_t x = x0; x < std::min(x0 + NavSightBlocks::kBlockSize, width); ++x) {
            if (map.isWaterCell(x, y)) {
                cells.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
            }
        }
    }
    return cells;
}

bool anySight(const NavMap& map, const std::vector<MapPoint>& from, const std::vector<MapPoint>& to)
{
    for (const MapPoint cellA : from) {
        for (const MapPoint cellB : to) {
            if (map.hasLineOfSight(cellA, cellB)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool NavSightBlocks::computePair(const NavMap& map, std::uint32_t a, std::uint32_t b) const
{
    return anySight(map, waterCells(map, a, blocksX, width, height), waterCells(map, b, blocksX, width, height));
}

void NavSightBlocks::compute(const NavMap& map)
{
    const std::uint32_t count = blockCount();
    std::vector<std::vector<MapPoint>> cells(count);
    for (std::uint32_t block = 0; block < count; ++block) {
        cells[block] = waterCells(map, block, blocksX, width, height);
    }
    for (std::uint32_t a = 0; a < count; ++a) {
        for (std::uint32_t b = 0; b < count; ++b) {
            set(a, b, anySight(map, cells[a], cells[b]));
        }
    }
}

} // namespace Shared
