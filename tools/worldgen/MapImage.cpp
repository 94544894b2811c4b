/*
 * Paints the world into a grid of colours, one pixel per map cell, and encodes that grid as PNG
 * bytes in memory. worldMapPng reads the shared Geography for terrain, ways, skerries and towns,
 * and takes the sea graph's nodes from the given SeaMap, whose nodes must therefore be filled
 * before. Canvas does the drawing and, at the end, the encoding. There is no blending: a later
 * stroke replaces what lies under it, so the order of the drawing loops decides what stays
 * visible.
 */
#include "MapImage.h"

#include "Geography.h"
#include "SeaMap.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Worldgen {

namespace {

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

constexpr Rgb kSea{44, 84, 130};
constexpr Rgb kShallows{70, 118, 160};
constexpr Rgb kLand{176, 168, 120};
constexpr Rgb kHighland{150, 142, 98};
constexpr Rgb kWay{120, 60, 30};
constexpr Rgb kTown{200, 30, 30};
constexpr Rgb kHarbour{255, 255, 255};
constexpr Rgb kNode{150, 200, 240};
constexpr Rgb kHideout{10, 10, 10};
constexpr Rgb kLabel{255, 255, 255};

// Digits 0-9 in three columns by five rows, a row per three bits (left bit first).
constexpr std::array<std::array<std::uint8_t, 5>, 10> kDigits = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

class Canvas {
public:
    // The pixels start out black, as the vector zeroes them; worldMapPng then gives each one a
    // terrain colour.
    Canvas(int width, int height) : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width * height)) {}

    void put(int x, int y, Rgb colour)
    {
        // Drawing off the edge is dropped here, so boxes, lines and labels near the border need no
        // clipping of their own.
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) {
            m_pixels[static_cast<std::size_t>(y * m_width + x)] = colour;
        }
    }
    void box(int x, int y, int radius, Rgb colour)
    {
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                put(x + dx, y + dy, colour);
            }
        }
    }
    // Steps along the longer axis, so the line has no gaps; the other coordinate is scaled by
    // integer division. From (0,0) to (4,2), n is 4 and y runs 0, 0, 1, 1, 2. Equal ends give n =
    // 0 and one pixel, with the division skipped.
    void line(Cell a, Cell b, Rgb colour)
    {
        const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        for (int i = 0; i <= n; ++i) {
            put(a.x + (n == 0 ? 0 : (b.x - a.x) * i / n), a.y + (n == 0 ? 0 : (b.y - a.y) * i / n), colour);
        }
    }
    // The value must not be negative, as a minus sign has no glyph in kDigits. Digits stand four
    // pixels apart: three columns and a gap.
    void number(int x, int y, int value, Rgb colour)
    {
        const std::string text = std::to_string(value);
        for (std::size_t c = 0; c < text.size(); ++c) {
            const auto& glyph = kDigits[static_cast<std::size_t>(text[c] - '0')];
            for (int row = 0; row < 5; ++row) {
                for (int column = 0; column < 3; ++column) {
                    // Bit 2 is the left column. A row of 6 (binary 110) lights columns 0 and 1.
                    if ((glyph[static_cast<std::size_t>(row)] >> (2 - column) & 1) != 0) {
                        put(x + static_cast<int>(c) * 4 + column, y + row, colour);
                    }
                }
            }
        }
    }

    // The image as a PNG: 8-bit RGB, every row with filter 0, compressed as one stream.
    std::string png() const
    {
        std::vector<std::uint8_t> raw;
        // Each row takes one filter byte and three bytes per pixel.
        raw.reserve(static_cast<std::size_t>(m_height) * (1 + 3 * static_cast<std::size_t>(m_width)));
        for (int y = 0; y < m_height; ++y) {
            raw.push_back(0);
            for (int x = 0; x < m_width; ++x) {
                const Rgb& p = m_pixels[static_cast<std::size_t>(y * m_width + x)];
                raw.insert(raw.end(), {p.r, p.g, p.b});
            }
        }
        // packedSize goes into compress2 as the room available and comes back as the length used,
        // so the buffer is cut to it afterwards; the spare bytes would otherwise end up in the
        // IDAT chunk.
        uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
        std::vector<std::uint8_t> packed(packedSize);
        compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
        packed.resize(packedSize);

        std::string out("\x89PNG\r\n\x1A\n", 8);
        // A chunk is length, type, data and checksum, with numbers high byte first. The length
        // counts the data alone, while the checksum covers type and data, which is why both are
        // joined in body first.
        const auto chunk = [&out](const char* type, const std::vector<std::uint8_t>& data) {
            const auto size = static_cast<std::uint32_t>(data.size());
            for (int shift = 24; shift >= 0; shift -= 8) {
                out.push_back(static_cast<char>(size >> shift & 0xFF));
            }
            std::string body(type, 4);
            body.append(data.begin(), data.end());
            const auto crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
            out += body;
            for (int shift = 24; shift >= 0; shift -= 8) {
                out.push_back(static_cast<char>(crc >> shift & 0xFF));
            }
        };
        std::vector<std::uint8_t> header;
        for (const int value : {m_width, m_height}) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                header.push_back(static_cast<std::uint8_t>(value >> shift & 0xFF));
            }
        }
        // Eight bits per channel, colour type 2 (RGB without a palette), then the standard
        // compression and filter methods and no interlacing.
        header.insert(header.end(), {8, 2, 0, 0, 0});
        chunk("IHDR", header);
        chunk("IDAT", packed);
        chunk("IEND", {});
        return out;
    }

private:
    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
};

} // namespace

std::string worldMapPng(const SeaMap& seaMap)
{
    const Geography& world = Geography::world();
    Canvas canvas(Geography::kWidth, Geography::kHeight);
    for (int y = 0; y < Geography::kHeight; ++y) {
        for (int x = 0; x < Geography::kWidth; ++x) {
            // Looks at the 7 by 7 cells around this one. Land with water among them is drawn as
            // coast, other land as highland; water with land among them is drawn as shallows.
            bool nearWater = false;
            bool nearLand = false;
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    (world.isWater(x + dx, y + dy) ? nearWater : nearLand) = true;
                }
            }
            if (world.isLand(x, y)) {
                canvas.put(x, y, nearWater ? kLand : kHighland);
            } else {
                canvas.put(x, y, nearLand ? kShallows : kSea);
            }
        }
    }
    for (const SeaMap::Point node : seaMap.nodes()) {
        canvas.put(node.x, node.y, kNode);
    }
    for (const LandWay& way : world.ways()) {
        // Starts at the second point, joining each to the one before; a way with fewer than two
        // points draws nothing.
        for (std::size_t i = 1; i < way.points.size(); ++i) {
            canvas.line(way.points[i - 1], way.points[i], kWay);
        }
    }
    for (const Skerry& skerry : world.skerries()) {
        const Cell c = skerry.site;
        for (int d = -2; d <= 2; ++d) {
            canvas.put(c.x + d, c.y + d, kHideout);
            canvas.put(c.x + d, c.y - d, kHideout);
        }
    }
    const auto& towns = world.towns();
    // The label is the town's index in towns(), the same number SeaMap::check() gives in its
    // messages.
    for (std::size_t i = 0; i < towns.size(); ++i) {
        canvas.box(towns[i].site.x, towns[i].site.y, 2, kTown);
        // Drawn after the box, so the harbour pixel still shows when it lies within two cells of
        // the site.
        canvas.put(towns[i].approach.x, towns[i].approach.y, kHarbour);
        canvas.number(towns[i].site.x + 4, towns[i].site.y - 8, static_cast<int>(i), kLabel);
    }
    return canvas.png();
}

} // namespace Worldgen
