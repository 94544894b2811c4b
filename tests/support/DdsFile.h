/*
 * Builds a whole DDS file in memory from a small layout description. The header fields are written
 * at their fixed offsets, with flags and pixel format derived from the layout, and the level data
 * follows, sized by the same function a test can call to find a level. Faces are the outer loop
 * and levels the inner one, which is the order DDS prescribes for cube maps.
 */
#pragma once
// DDS files for tests: the 128-byte header of the described texture followed by its levels,
// each level's bytes counting up from a seed so that levels and faces can be told apart.
#include "platform/render/D3d9.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace TestSupport {

struct DdsLayout {
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    std::uint32_t levels = 1;
    std::uint32_t depth = 1; // a volume when above 1 or when `volume` is set
    bool cube = false;
    bool volume = false;
};

// Bytes of one level of one face (all slices).
inline std::size_t ddsLevelBytes(const DdsLayout& layout, std::uint32_t level)
{
    // Each dimension halves per level but stops at 1, so an 8x2 texture has levels 8x2, 4x1, 2x1
    // and 1x1.
    const std::size_t w = std::max<std::uint32_t>(layout.width >> level, 1);
    const std::size_t h = std::max<std::uint32_t>(layout.height >> level, 1);
    const std::size_t d = std::max<std::uint32_t>(layout.depth >> level, 1);
    switch (layout.format) {
    // Block formats store whole 4x4 blocks, so sizes round up: a 5x5 DXT1 level takes 2 * 2 * 8 =
    // 32 bytes, and a 1x1 level still takes 8.
    case D3DFMT_DXT1: return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case D3DFMT_DXT3:
    case D3DFMT_DXT5: return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    case D3DFMT_L8:
    case D3DFMT_A8: return w * h * d;
    case D3DFMT_R16F: return w * h * d * 2;
    case D3DFMT_A16B16G16R16F: return w * h * d * 8;
    case D3DFMT_A32B32G32R32F: return w * h * d * 16;
    default: return w * h * d * 4;
    }
}

// Writes little-endian in place; the four bytes at the offset must already exist.
inline void putWord(std::vector<char>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
}

inline std::vector<char> ddsFile(const DdsLayout& layout, std::uint8_t seed = 1)
{
    std::vector<char> bytes(128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    putWord(bytes, 4, 124);
    const bool volume = layout.volume || layout.depth > 1;
    // The flags for caps, height, width and pixel format are set for every file; mip count and
    // depth are added only where they apply.
    std::uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
    if (layout.levels > 1) {
        flags |= 0x20000;
    }
    if (volume) {
        flags |= 0x800000;
    }
    putWord(bytes, 8, flags);
    putWord(bytes, 12, layout.height);
    putWord(bytes, 16, layout.width);
    putWord(bytes, 24, volume ? layout.depth : 0);
    putWord(bytes, 28, layout.levels);
    putWord(bytes, 76, 32);
    switch (layout.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        // 0x40 marks RGB data and 0x41 adds the alpha flag; with X8 the alpha mask stays zero as
        // well.
        putWord(bytes, 80, layout.format == D3DFMT_A8R8G8B8 ? 0x41 : 0x40);
        putWord(bytes, 88, 32);
        putWord(bytes, 92, 0x00FF0000u);
        putWord(bytes, 96, 0x0000FF00u);
        putWord(bytes, 100, 0x000000FFu);
        putWord(bytes, 104, layout.format == D3DFMT_A8R8G8B8 ? 0xFF000000u : 0);
        break;
    case D3DFMT_L8:
        putWord(bytes, 80, 0x20000);
        putWord(bytes, 88, 8);
        putWord(bytes, 92, 0xFF);
        break;
    case D3DFMT_A8:
        putWord(bytes, 80, 0x2);
        putWord(bytes, 88, 8);
        putWord(bytes, 104, 0xFF);
        break;
    default:
        putWord(bytes, 80, 0x4);
        // The remaining formats are identified by the D3DFORMAT value itself in the
        // four-character-code field: DXT1 is its letters, while the float formats are plain
        // numbers.
        putWord(bytes, 84, layout.format);
        break;
    }
    putWord(bytes, 108, 0x1000 | (layout.levels > 1 || layout.cube || volume ? 0x400008u : 0u));
    // 0xFE00 is the cube map flag together with all six face flags, matching the six faces written
    // below.
    putWord(bytes, 112, layout.cube ? 0xFE00u : volume ? 0x200000u : 0u);

    // The counter runs on across levels and faces and wraps after 255. The default layout with
    // seed 1 gives bytes 1 to 64 after the header.
    std::uint8_t value = seed;
    for (std::uint32_t face = 0; face < (layout.cube ? 6u : 1u); ++face) {
        for (std::uint32_t level = 0; level < layout.levels; ++level) {
            const std::size_t size = ddsLevelBytes(layout, level);
            for (std::size_t i = 0; i < size; ++i) {
                bytes.push_back(static_cast<char>(value++));
            }
        }
    }
    return bytes;
}

} // namespace TestSupport
