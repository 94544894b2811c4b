#pragma once
#include "shared/Map/MapPoint.h"

#include <cstdint>
#include <vector>

namespace Shared {

class NavMap;

// Block-to-block sight over 32 x 32-cell blocks: bit (A, B) is set when some cell of block A sees
// some cell of block B, so a clear bit answers a whole block pair without walking cells.
struct NavSightBlocks {
    static constexpr std::uint32_t kBlockSize = 32;

    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t blocksX = 0;
    std::uint16_t blocksY = 0;
    std::uint16_t wordsPerRow = 0; // ceil(blocksX x blocksY / 32)
    std::vector<std::uint32_t> bits; // (blocksX x blocksY) x wordsPerRow

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.width, self.height, self.blocksX, self.blocksY, self.wordsPerRow, self.bits);
    }

    // Sized to the grid with every bit set.
    void resize(std::uint16_t newWidth, std::uint16_t newHeight);
    std::uint32_t blockCount() const { return static_cast<std::uint32_t>(blocksX) * blocksY; }
    bool test(std::uint32_t a, std::uint32_t b) const
    {
        return (bits[static_cast<std::size_t>(a) * wordsPerRow + b / 32] >> (b % 32) & 1) != 0;
    }
    void set(std::uint32_t a, std::uint32_t b, bool visible);
    // False when either point lies outside the blocks.
    bool maySee(MapPoint p, MapPoint q) const;

    // Every pair of blocks; the water cells are read from the map.
    void compute(const NavMap& map);
    // Only water cells are tried: a land cell sees nothing.
    bool computePair(const NavMap& map, std::uint32_t a, std::uint32_t b) const;
};

} // namespace Shared
