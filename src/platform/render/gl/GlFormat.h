#pragma once
// How each Direct3D format the GL device takes is stored in GL, and the byte layout of its
// images as Direct3D hands them out (rows top first, pitch without padding).

#include "platform/render/D3d9.h"

#include <cstddef>
#include <cstdint>

namespace gl {

struct GlFormat {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::uint32_t internalFormat = 0;
    // Client format and type of uploads and read-backs; for compressed formats both are 0.
    std::uint32_t pixelFormat = 0;
    std::uint32_t pixelType = 0;
    // Bytes of one pixel, or of one 4 x 4 block when compressed.
    std::uint32_t bytes = 0;
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
    // Where the red, green, blue and alpha a shader reads come from: a GL swizzle source each.
    std::uint32_t swizzle[4] = {};
};

// The GL form of a format; null for a format the device does not take.
const GlFormat* glFormatOf(D3DFORMAT format);

// Bytes per row and rows (of blocks, when compressed) of one image of the format.
struct ImageLayout {
    std::size_t pitch = 0;
    std::size_t rows = 0;
    std::size_t bytes() const { return pitch * rows; }
};
ImageLayout imageLayout(const GlFormat& format, std::uint32_t width, std::uint32_t height);

// The swizzle as four letters ("rgba", "rrr1", "000r"), for tests and messages.
void swizzleText(const std::uint32_t swizzle[4], char text[5]);

} // namespace gl
