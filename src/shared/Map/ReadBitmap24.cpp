/*
 * Turns the bytes of a 24-bit bitmap into a PixelImage with row 0 at the top. The sizes in the
 * header are checked first and a failed check returns through refused, so the copying loop at the
 * end runs without bounds checks of its own.
 */
#include "shared/Map/ReadBitmap24.h"

namespace Shared {

namespace {

constexpr std::size_t kHeaderSize = 54;
constexpr std::int64_t kMaxSide = 65535;

// Assembles four bytes, lowest first, whatever the machine's byte order: 20 FE FF FF (hex) gives
// -480. The shifts are done unsigned so that the top byte may reach the sign bit.
std::int32_t readInt32(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

BitmapReadResult refused(const char* error)
{
    BitmapReadResult result;
    result.error = error;
    return result;
}

} // namespace

BitmapReadResult readBitmap24(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes == nullptr || size < kHeaderSize) {
        return refused("the bitmap is shorter than its 54-byte header");
    }
    const std::int64_t width = readInt32(bytes + 18);
    const std::int64_t storedHeight = readInt32(bytes + 22);
    if (width < 0) {
        return refused("the bitmap's width is negative");
    }
    if (storedHeight == INT32_MIN) {
        return refused("the bitmap's height is out of range");
    }
    const std::int64_t height = storedHeight < 0 ? -storedHeight : storedHeight;
    if (width > kMaxSide || height > kMaxSide) {
        return refused("the bitmap is wider or taller than 65535 pixels");
    }
    // At most 3 x 65535 x 65535: no overflow in 64 bits.
    const std::uint64_t pixelBytes = 3 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // The subtraction cannot wrap, since size is at least kHeaderSize here. A 2 x 2 image needs 12
    // pixel bytes, so a file of 66; bytes beyond that are ignored.
    if (pixelBytes > size - kHeaderSize) {
        return refused("the bitmap holds fewer pixel bytes than its header announces");
    }

    BitmapReadResult result;
    PixelImage& image = result.image;
    image.width = static_cast<std::uint16_t>(width);
    image.height = static_cast<std::uint16_t>(height);
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const bool topDown = storedHeight < 0;
    const std::uint8_t* source = bytes + kHeaderSize;
    for (std::int64_t stored = 0; stored < height; ++stored) {
        // Bottom-up files store the last row first: with height 3, stored row 0 becomes row 2.
        const std::int64_t row = topDown ? stored : height - 1 - stored;
        std::uint32_t* target = image.pixels.data() + row * width;
        for (std::int64_t x = 0; x < width; ++x, source += 3) {
            target[x] = static_cast<std::uint32_t>(source[2]) << 16 | static_cast<std::uint32_t>(source[1]) << 8 |
                        static_cast<std::uint32_t>(source[0]);
        }
    }
    return result;
}

} // namespace Shared
