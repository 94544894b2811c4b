#include "shared/Map/NavSightBlocks.h"

#include "shared/Map/NavMap.h"

#include <algorithm>
#include <array>
#include <climits>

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

// The water cell of the list nearest to the point (doubled coordinates: centres of blocks).
MapPoint nearestTo(const std::vector<MapPoint>& cells, std::int64_t x2, std::int64_t y2)
{
    MapPoint best = cells.front();
    std::int64_t bestDistance = INT64_MAX;
    for (const MapPoint cell : cells) {
        const std::int64_t dx = 2 * cell.x - x2;
        const std::int64_t dy = 2 * cell.y - y2;
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = cell;
        }
    }
    return best;
}

// Whether some cell of `from` sees some cell of `to`. The cells facing each other are tried first:
// in open water they settle the answer with one walk; then cells spread over both blocks; only
// when all of those fail is every pair walked.
bool anySight(const NavMap& map, const std::vector<MapPoint>& from, const std::vector<MapPoint>& to)
{
    if (from.empty() || to.empty()) {
        return false;
    }
    const auto centre = [](const std::vector<MapPoint>& cells) {
        const MapPoint first = cells.front();
        return std::array<std::int64_t, 2>{first.x / NavSightBlocks::kBlockSize * 64 + 31,
                                           first.y / NavSightBlocks::kBlockSize * 64 + 31};
    };
    const auto fromCentre = centre(from);
    const auto toCentre = centre(to);
    if (map.hasLineOfSight(nearestTo(from, toCentre[0], toCentre[1]), nearestTo(to, fromCentre[0], fromCentre[1]))) {
        return true;
    }
    constexpr std::size_t kSpread = 9;
    for (std::size_t i = 0; i < kSpread; ++i) {
        for (std::size_t j = 0; j < kSpread; ++j) {
            if (map.hasLineOfSight(from[i * (from.size() - 1) / (kSpread - 1)], to[j * (to.size() - 1) / (kSpread - 1)])) {
                return true;
            }
        }
    }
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
