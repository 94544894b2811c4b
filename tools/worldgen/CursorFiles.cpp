// "/ui/cursors/*.png": the four mouse cursors, 32 x 32 pixels with alpha. Each is drawn from a
// few shapes: a dark outline around a light fill on a transparent ground. The client's cursor
// manager names them by path and gives each its hot spot (arrow tip, hourglass waist, finger tip,
// corner).
#include "Files.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Worldgen {

namespace {

constexpr int kSize = 32;

// The PNG of RGBA pixels (8 bits each), every row with filter 0.
std::string rgbaPng(const std::vector<std::uint8_t>& pixels)
{
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < kSize; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + y * kSize * 4, pixels.begin() + (y + 1) * kSize * 4);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);

    std::string out("\x89PNG\r\n\x1A\n", 8);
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
    chunk("IHDR", {0, 0, 0, kSize, 0, 0, 0, kSize, 8, 6, 0, 0, 0});
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

// The cursor of a shape: inside pixels next to an outside pixel are the outline.
std::string cursorPng(const std::function<bool(int, int)>& inside, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const auto in = [&inside](int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize && inside(x, y); };
    std::vector<std::uint8_t> pixels(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (!in(x, y)) {
                continue;
            }
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            std::uint8_t* p = &pixels[static_cast<std::size_t>((y * kSize + x) * 4)];
            p[0] = edge ? 24 : r;
            p[1] = edge ? 20 : g;
            p[2] = edge ? 16 : b;
            p[3] = 255;
        }
    }
    return rgbaPng(pixels);
}

} // namespace

std::vector<std::pair<std::string, std::string>> cursorImages()
{
    // The arrow: its tip at (1, 1), the shaft down and to the right.
    const auto arrow = [](int x, int y) {
        const bool head = y >= 1 && y <= 17 && x >= 1 && x <= 1 + (y - 1) * 2 / 3;
        const bool shaft = y >= 12 && y <= 24 && x >= 5 + (y - 12) / 3 && x <= 8 + (y - 12) / 3;
        return head || shaft;
    };
    // The hourglass: two triangles meeting at (4, 11).
    const auto busy = [](int x, int y) {
        const int dy = std::abs(y - 11);
        return y >= 1 && y <= 21 && x >= 4 - dy * 4 / 10 && x <= 4 + dy * 4 / 10 + 1;
    };
    // The hand: the finger's tip at (7, 1), the palm below it.
    const auto hand = [](int x, int y) {
        const bool finger = x >= 6 && x <= 9 && y >= 1 && y <= 14;
        const bool palm = x >= 4 && x <= 17 && y >= 11 && y <= 24;
        return finger || palm;
    };
    // The corner: a right angle whose point is (0, 0).
    const auto corner = [](int x, int y) { return (x <= 3 && y <= 15) || (y <= 3 && x <= 15); };
    return {
        {"arrow.png", cursorPng(arrow, 236, 226, 200)},
        {"busy.png", cursorPng(busy, 214, 170, 90)},
        {"hand.png", cursorPng(hand, 238, 204, 170)},
        {"cross.png", cursorPng(corner, 200, 210, 236)},
    };
}

} // namespace Worldgen
