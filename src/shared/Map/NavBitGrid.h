#pragma once
#include <cstdint>
#include <vector>

namespace Shared {

// One bit per sea-map cell: set for water.
struct NavBitGrid {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t wordsPerRow = 0; // ceil(width / 32)
    std::vector<std::uint32_t> bits; // wordsPerRow x height

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.width, self.height, self.wordsPerRow, self.bits);
    }

    void resize(std::uint16_t newWidth, std::uint16_t newHeight);
    // False outside width x height.
    bool test(std::uint32_t x, std::uint32_t y) const
    {
        if (x >= width || y >= height) {
            return false;
        }
        return (bits[static_cast<std::size_t>(y) * wordsPerRow + x / 32] >> (x % 32) & 1) != 0;
    }
    void set(std::uint32_t x, std::uint32_t y, bool water);
};

} // namespace Shared
