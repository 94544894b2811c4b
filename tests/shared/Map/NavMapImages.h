/*
 * Turns rows of characters into pixel images, so that a test can show its map in its own source. A
 * drawing either goes straight into a map creator as an image, or is first encoded as bitmap bytes
 * for tests that also go through the bitmap reader. Every row must be as long as the first, since
 * pixels are appended without padding and the width comes from the first row alone.
 */
#pragma once
// Navigation images drawn as text: '.' water, 'r' red water, 'N' a node, 'L' a lane point, '#' land.
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/PixelImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SharedTest {

inline Shared::PixelImage drawnImage(const std::vector<std::string>& rows)
{
    Shared::PixelImage image;
    image.width = static_cast<std::uint16_t>(rows.empty() ? 0 : rows[0].size());
    image.height = static_cast<std::uint16_t>(rows.size());
    for (const std::string& row : rows) {
        for (const char cell : row) {
            switch (cell) {
            case '.': image.pixels.push_back(Shared::NavMapCreator::kWaterBlack); break;
            case 'r': image.pixels.push_back(Shared::NavMapCreator::kWaterRed); break;
            case 'N': image.pixels.push_back(Shared::NavMapCreator::kNodeGreen); break;
            case 'L': image.pixels.push_back(Shared::NavMapCreator::kLaneBlue); break;
            // Any character without a case of its own becomes land, so a mistyped letter silently
            // draws land.
            default: image.pixels.push_back(0x808080); break;
            }
        }
    }
    return image;
}

// The image as a 24-bit bitmap: 54 header bytes, then the rows (bottom-up unless topDown).
inline std::vector<std::uint8_t> bitmapBytes(const Shared::PixelImage& image, bool topDown)
{
    std::vector<std::uint8_t> bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // A negative height marks rows stored from the top: 2 rows give -2, written as the bytes FE FF
    // FF FF.
    const std::int32_t height = topDown ? -static_cast<std::int32_t>(image.height) : image.height;
    for (int i = 0; i < 4; ++i) {
        bytes[18 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(image.width) >> (8 * i));
        bytes[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
    }
    bytes[10] = 54;
    bytes[28] = 24;
    for (int stored = 0; stored < image.height; ++stored) {
        // Bottom-up with height 2, the first row stored is image row 1 and the second is row 0.
        const int row = topDown ? stored : image.height - 1 - stored;
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t pixel = image.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(row));
            // Lowest byte first, which is the blue, green, red order of a 24-bit bitmap.
            bytes.push_back(static_cast<std::uint8_t>(pixel));
            bytes.push_back(static_cast<std::uint8_t>(pixel >> 8));
            bytes.push_back(static_cast<std::uint8_t>(pixel >> 16));
        }
    }
    return bytes;
}

inline void buildDrawn(Shared::NavMapCreator& map, const std::vector<std::string>& rows)
{
    map.buildFromImage(drawnImage(rows));
}

} // namespace SharedTest
