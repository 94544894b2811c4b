/*
 * Reads a DDS file in place: the header is decoded and checked, then the levels of each face are
 * laid out one after another behind it. readDds gets the format from formatOf, limits the level
 * count with chainLength, sizes each level with rowLayout and lets productWithin hold that size
 * against the bytes still left. No pixel is copied or converted, so the caller's bytes must
 * outlive the image's levels.
 */
#include "platform/render/D3dxImage.h"

#include <algorithm>
#include <cstring>

namespace d3dx {

namespace {

constexpr std::size_t kHeaderBytes = 128;
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;

// Header flags.
constexpr std::uint32_t kFlagCaps = 0x1;
constexpr std::uint32_t kFlagMipMapCount = 0x20000;
constexpr std::uint32_t kFlagDepth = 0x800000;
// Pixel-format flags.
constexpr std::uint32_t kPixelAlphaPixels = 0x1;
constexpr std::uint32_t kPixelAlpha = 0x2;
constexpr std::uint32_t kPixelFourCC = 0x4;
constexpr std::uint32_t kPixelRgb = 0x40;
constexpr std::uint32_t kPixelLuminance = 0x20000;
// Second caps word.
constexpr std::uint32_t kCapsCubeMap = 0x200;
constexpr std::uint32_t kCapsAllFaces = 0xFC00;
constexpr std::uint32_t kCapsVolume = 0x200000;

// Builds the value byte by byte, lowest first, so neither alignment nor the machine's byte order
// matters. It checks no bounds: readDds makes sure of all 128 header bytes before the calls that
// read them.
std::uint32_t word(const std::uint8_t* bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// The format of the header's pixel format; D3DFMT_UNKNOWN for one the reader does not take.
D3DFORMAT formatOf(const std::uint8_t* bytes)
{
    const std::uint32_t flags = word(bytes, 80);
    const std::uint32_t fourCC = word(bytes, 84);
    const std::uint32_t bits = word(bytes, 88);
    const std::uint32_t red = word(bytes, 92);
    const std::uint32_t green = word(bytes, 96);
    const std::uint32_t blue = word(bytes, 100);
    const std::uint32_t alpha = word(bytes, 104);
    // A four-character code settles the format before any mask is looked at. The accepted
    // D3DFORMAT values equal the codes themselves, so the field is returned unchanged.
    if ((flags & kPixelFourCC) != 0) {
        switch (fourCC) {
        case D3DFMT_DXT1:
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
        case D3DFMT_R16F:
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_R32F:
        case D3DFMT_A32B32G32R32F: return fourCC;
        default: return D3DFMT_UNKNOWN;
        }
    }
    // Masks must match exactly, as pixels are passed on unconverted: a 32-bit file with red and
    // blue swapped ends as D3DFMT_UNKNOWN.
    if ((flags & kPixelRgb) != 0 && bits == 32 && red == 0x00FF0000u && green == 0x0000FF00u && blue == 0x000000FFu) {
        return (flags & kPixelAlphaPixels) != 0 && alpha == 0xFF000000u ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
    if ((flags & kPixelLuminance) != 0 && (flags & kPixelAlphaPixels) == 0 && bits == 8 && red == 0xFFu) {
        return D3DFMT_L8;
    }
    if ((flags & kPixelAlpha) != 0 && bits == 8 && alpha == 0xFFu) {
        return D3DFMT_A8;
    }
    return D3DFMT_UNKNOWN;
}

// Levels down to 1 x 1 x 1, counted by halving the largest edge: 256 x 64 x 1 gives 9.
UINT chainLength(UINT width, UINT height, UINT depth)
{
    UINT levels = 1;
    for (UINT edge = std::max({width, height, depth}); edge > 1; edge /= 2) {
        ++levels;
    }
    return levels;
}

// a x b x c when it is at most the limit; false when it is more (however large).
bool productWithin(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t limit, std::uint64_t& product)
{
    product = 0;
    if (a == 0 || b == 0 || c == 0) {
        return true;
    }
    // Dividing the limit instead of multiplying first keeps a x b from wrapping. With limit 100, 8
    // x 4 passes (4 <= 12) and c may then be at most 100 / 32 = 3.
    if (a > limit || b > limit / a) {
        return false;
    }
    const std::uint64_t ab = a * b;
    if (c > limit / ab) {
        return false;
    }
    product = ab * c;
    return true;
}

} // namespace

bool isCompressed(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

RowLayout rowLayout(D3DFORMAT format, UINT width, UINT height)
{
    width = std::max<UINT>(width, 1);
    height = std::max<UINT>(height, 1);
    if (isCompressed(format)) {
        // Partial blocks are stored whole: a 5 x 5 DXT1 level has 2 blocks of 8 bytes per row and
        // 2 rows, 32 bytes in all.
        const std::size_t block = format == D3DFMT_DXT1 ? 8 : 16;
        return {((std::size_t{width} + 3) / 4) * block, (height + 3) / 4};
    }
    std::size_t pixelBytes = 0;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R32F: pixelBytes = 4; break;
    case D3DFMT_L8:
    case D3DFMT_A8: pixelBytes = 1; break;
    case D3DFMT_R16F: pixelBytes = 2; break;
    case D3DFMT_A16B16G16R16F: pixelBytes = 8; break;
    case D3DFMT_A32B32G32R32F: pixelBytes = 16; break;
    default: return {0, 0};
    }
    return {std::size_t{width} * pixelBytes, height};
}

bool readDds(const std::uint8_t* bytes, std::size_t size, Image& image)
{
    if (bytes == nullptr || size < kHeaderBytes || std::memcmp(bytes, "DDS ", 4) != 0 ||
        word(bytes, 4) != kHeaderSize || word(bytes, 76) != kPixelFormatSize) {
        return false;
    }
    const std::uint32_t flags = word(bytes, 8);
    const UINT height = word(bytes, 12);
    const UINT width = word(bytes, 16);
    const std::uint32_t caps2 = word(bytes, 112);
    const D3DFORMAT format = formatOf(bytes);
    if ((flags & kFlagCaps) == 0 || width == 0 || height == 0 || format == D3DFMT_UNKNOWN) {
        return false;
    }
    const bool cube = (caps2 & kCapsCubeMap) != 0;
    const bool volume = (caps2 & kCapsVolume) != 0;
    // A cube map is taken only with all six faces and square ones, since the loop below expects
    // six equal chains in a row.
    if (cube && (volume || (caps2 & kCapsAllFaces) != kCapsAllFaces || width != height)) {
        return false;
    }
    const UINT depth = volume && (flags & kFlagDepth) != 0 ? word(bytes, 24) : 1;
    if (depth == 0 || (volume && isCompressed(format))) {
        return false;
    }
    const UINT mipCount = word(bytes, 28);
    const UINT levels = (flags & kFlagMipMapCount) != 0 && mipCount > 0 ? mipCount : 1;
    // Besides refusing impossible chains this keeps the shifts below defined: 32-bit edges give at
    // most 32 levels, so level stays under 32.
    if (levels > chainLength(width, height, depth)) {
        return false;
    }

    // The image is untouched until the header has passed; a refusal in the loop below drops the
    // levels but leaves this description set.
    image.info.Width = width;
    image.info.Height = height;
    image.info.Depth = depth;
    image.info.MipLevels = levels;
    image.info.Format = format;
    image.info.ResourceType = cube ? D3DRTYPE_CUBETEXTURE : volume ? D3DRTYPE_VOLUMETEXTURE : D3DRTYPE_TEXTURE;
    image.info.ImageFileFormat = D3DXIFF_DDS;
    image.faces = cube ? 6 : 1;
    image.levels.clear();
    image.decoded.clear();

    // Every level must lie within the bytes; sizes are summed in 64 bits so none wraps.
    const std::uint64_t available = size - kHeaderBytes;
    std::uint64_t offset = 0;
    for (UINT face = 0; face < image.faces; ++face) {
        for (UINT level = 0; level < levels; ++level) {
            ImageLevel made;
            made.width = std::max<UINT>(width >> level, 1);
            made.height = std::max<UINT>(height >> level, 1);
            made.slices = std::max<UINT>(depth >> level, 1);
            const RowLayout layout = rowLayout(format, made.width, made.height);
            made.rowBytes = layout.rowBytes;
            made.rows = layout.rows;
            std::uint64_t levelBytes = 0;
            // offset has never passed available, so the subtraction cannot wrap. A 4 x 4 DXT1 file
            // with 3 levels takes 8 bytes for each, at offsets 0, 8 and 16.
            if (!productWithin(made.rowBytes, made.rows, made.slices, available - offset, levelBytes)) {
                image.levels.clear();
                return false;
            }
            made.bytes = bytes + kHeaderBytes + offset;
            offset += levelBytes;
            image.levels.push_back(made);
        }
    }
    return true;
}

} // namespace d3dx
