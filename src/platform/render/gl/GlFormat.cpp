/*
 * Finds the GL storage, client format and swizzle of a Direct3D format by a linear search of one
 * fixed table. The rows are built by colour, blocks and depth; the latter two go through colour
 * and then set their flags. Callers get pointers into the static table, so these stay good until
 * the process exits and are never freed. imageLayout turns a row's byte count and an image size
 * into pitch and row count, from which GlImage sizes its copies and lock offsets.
 */
#include "platform/render/gl/GlFormat.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>

namespace gl {

namespace {

constexpr GLenum kR = GL_RED;
constexpr GLenum kG = GL_GREEN;
constexpr GLenum kB = GL_BLUE;
constexpr GLenum kA = GL_ALPHA;
constexpr GLenum k0 = GL_ZERO;
constexpr GLenum k1 = GL_ONE;

GlFormat colour(D3DFORMAT format, GLenum internalFormat, GLenum pixelFormat, GLenum pixelType, std::uint32_t bytes,
                std::array<GLenum, 4> swizzle = {kR, kG, kB, kA})
{
    GlFormat f;
    f.format = format;
    f.internalFormat = internalFormat;
    f.pixelFormat = pixelFormat;
    f.pixelType = pixelType;
    f.bytes = bytes;
    std::copy(swizzle.begin(), swizzle.end(), f.swizzle);
    return f;
}

// Client format and type stay 0 because compressed uploads name the internal format and a byte
// count instead.
GlFormat blocks(D3DFORMAT format, GLenum internalFormat, std::uint32_t blockBytes)
{
    GlFormat f = colour(format, internalFormat, 0, 0, blockBytes);
    f.compressed = true;
    return f;
}

GlFormat depth(D3DFORMAT format, GLenum internalFormat, GLenum pixelFormat, GLenum pixelType, std::uint32_t bytes,
               bool stencil)
{
    GlFormat f = colour(format, internalFormat, pixelFormat, pixelType, bytes);
    f.depth = true;
    f.stencil = stencil;
    return f;
}

// Direct3D names channels from the most significant bit down; the packed GL types that end in
// _REV name them from the least significant up, so A8R8G8B8 in memory is B, G, R, A.
const std::array<GlFormat, 21>& table()
{
    // Built on the first call. The array size must equal the number of rows: spare entries would
    // carry D3DFMT_UNKNOWN, and glFormatOf would then find a match for that format.
    static const std::array<GlFormat, 21> formats = {
        colour(D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4),
        colour(D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, {kR, kG, kB, k1}),
        colour(D3DFMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3, {kR, kG, kB, k1}),
        colour(D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, {kR, kG, kB, k1}),
        colour(D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, {kR, kG, kB, k1}),
        colour(D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2),
        colour(D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2),
        colour(D3DFMT_A2R10G10B10, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, 4),
        colour(D3DFMT_A16B16G16R16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8),
        // One channel: luminance reads as grey, alpha as black with that alpha.
        colour(D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, {kR, kR, kR, k1}),
        colour(D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, {k0, k0, k0, kR}),
        // Missing channels of the float formats read as 1.
        colour(D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, {kR, k1, k1, k1}),
        colour(D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, 4, {kR, k1, k1, k1}),
        colour(D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8),
        colour(D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16),
        blocks(D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8),
        blocks(D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16),
        blocks(D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16),
        depth(D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, true),
        depth(D3DFMT_D24X8, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, false),
        depth(D3DFMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, false),
    };
    return formats;
}

} // namespace

const GlFormat* glFormatOf(D3DFORMAT format)
{
    for (const GlFormat& f : table()) {
        if (f.format == format) {
            return &f;
        }
    }
    return nullptr;
}

ImageLayout imageLayout(const GlFormat& format, std::uint32_t width, std::uint32_t height)
{
    // A size of 0 counts as 1, so the layout is never empty.
    width = std::max<std::uint32_t>(width, 1);
    height = std::max<std::uint32_t>(height, 1);
    if (format.compressed) {
        // A partly covered block takes its full bytes: a 5 x 5 DXT1 image has (5 + 3) / 4 = 2
        // blocks each way, so a pitch of 16 and 2 rows. Widening before the addition keeps sizes
        // near the 32-bit limit from wrapping.
        return {((static_cast<std::size_t>(width) + 3) / 4) * format.bytes, (static_cast<std::size_t>(height) + 3) / 4};
    }
    // Rows are packed tightly: 5 pixels of R8G8B8 take 15 bytes, which GL transfers match only
    // with a pack and unpack alignment of 1.
    return {static_cast<std::size_t>(width) * format.bytes, height};
}

void swizzleText(const std::uint32_t swizzle[4], char text[5])
{
    for (int i = 0; i < 4; ++i) {
        switch (swizzle[i]) {
        case GL_RED:
            text[i] = 'r';
            break;
        case GL_GREEN:
            text[i] = 'g';
            break;
        case GL_BLUE:
            text[i] = 'b';
            break;
        case GL_ALPHA:
            text[i] = 'a';
            break;
        case GL_ZERO:
            text[i] = '0';
            break;
        case GL_ONE:
            text[i] = '1';
            break;
        // A source outside the six known ones shows as a question mark, so the text keeps its four
        // letters.
        default:
            text[i] = '?';
            break;
        }
    }
    text[4] = '\0';
}

} // namespace gl
