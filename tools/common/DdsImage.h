#pragma once
// Uncompressed 32-bit A8R8G8B8 DDS images without mipmaps, as the data generators write them:
// the 128-byte header, then the pixels row by row from the first.
#include <cstdint>

namespace ToolsCommon {

template <class Bytes>
void appendLittle32(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

// Appends the header of a `width` × `height` image; the caller appends width × height pixels.
template <class Bytes>
void appendDdsA8R8G8B8Header(Bytes& bytes, std::uint32_t width, std::uint32_t height)
{
    for (const char c : {'D', 'D', 'S', ' '}) {
        bytes.push_back(c);
    }
    appendLittle32(bytes, 124);                           // header size
    appendLittle32(bytes, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000); // caps, height, width, pitch, pixel format
    appendLittle32(bytes, height);
    appendLittle32(bytes, width);
    appendLittle32(bytes, width * 4); // pitch
    appendLittle32(bytes, 0);         // depth
    appendLittle32(bytes, 0);         // mipmaps
    for (int i = 0; i < 11; ++i) {
        appendLittle32(bytes, 0);
    }
    appendLittle32(bytes, 32);   // pixel format size
    appendLittle32(bytes, 0x41); // RGB with alpha
    appendLittle32(bytes, 0);
    appendLittle32(bytes, 32);
    appendLittle32(bytes, 0x00FF0000u);
    appendLittle32(bytes, 0x0000FF00u);
    appendLittle32(bytes, 0x000000FFu);
    appendLittle32(bytes, 0xFF000000u);
    appendLittle32(bytes, 0x1000); // texture
    for (int i = 0; i < 4; ++i) {
        appendLittle32(bytes, 0);
    }
}

} // namespace ToolsCommon
