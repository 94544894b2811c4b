#pragma once
#include <cstdint>
#include <vector>

namespace Shared {

// A decoded image, row 0 at the top; each pixel is 0x00RRGGBB.
struct PixelImage {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint32_t> pixels; // width x height, row-major

    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool empty() const { return width == 0 || height == 0; }
};

} // namespace Shared
