/*
 * Sizes and fills a bit grid whose rows start on whole 32-bit words.
 */
#include "shared/Map/NavBitGrid.h"

namespace Shared {

void NavBitGrid::resize(std::uint16_t newWidth, std::uint16_t newHeight)
{
    width = newWidth;
    height = newHeight;
    // Rounded up: a width of 33 needs 2 words.
    wordsPerRow = static_cast<std::uint16_t>((newWidth + 31u) / 32u);
    // Old cells are dropped, and the new grid starts without water.
    bits.assign(static_cast<std::size_t>(wordsPerRow) * newHeight, 0);
}

void NavBitGrid::set(std::uint32_t x, std::uint32_t y, bool water)
{
    if (x >= width || y >= height) {
        return;
    }
    // Cell x = 35 is bit 3 of the row's second word.
    std::uint32_t& word = bits[static_cast<std::size_t>(y) * wordsPerRow + x / 32];
    const std::uint32_t mask = 1u << (x % 32);
    word = water ? (word | mask) : (word & ~mask);
}

} // namespace Shared
