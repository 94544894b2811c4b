/*
 * Checks that a 24-bit bitmap in memory is read back to the pixels it was drawn with, and that
 * damaged input gives an error and an empty image. Tests encode a small drawing to bytes, may
 * overwrite header fields in them, and pass the buffer with a size to the reader.
 */
#include "shared/Map/ReadBitmap24.h"

#include "NavMapImages.h"

#include <gtest/gtest.h>

namespace {

using SharedTest::bitmapBytes;
using SharedTest::drawnImage;

// Writes the value low byte first, as bitmap headers store it. The cast to unsigned comes before
// the shift, so -4 becomes FC FF FF FF. The vector must already hold offset + 4 bytes.
void putInt32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
}

TEST(ReadBitmap24Test, ReadsRowsBottomUpOrTopDownByTheHeightsSign)
{
    const Shared::PixelImage drawn = drawnImage({"N.#r", "#L.."});
    for (const bool topDown : {false, true}) {
        const std::vector<std::uint8_t> bytes = bitmapBytes(drawn, topDown);
        const Shared::BitmapReadResult read = Shared::readBitmap24(bytes.data(), bytes.size());
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_EQ(read.image.width, 4);
        EXPECT_EQ(read.image.height, 2);
        EXPECT_EQ(read.image.pixels, drawn.pixels) << "top-down " << topDown;
    }
}

TEST(ReadBitmap24Test, RefusesDamagedHeadersWithAnEmptyImage)
{
    const std::vector<std::uint8_t> good = bitmapBytes(drawnImage({"....", "...."}), false);
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        std::size_t size;
    };
    // The good file has a 54-byte header and two rows of 12 bytes, which need no padding. -2^31
    // has no positive counterpart in 32 bits, and 3 x 65535 x 65535 is about 12.9 billion, so a
    // 32-bit size would wrap.
    const Case cases[] = {
        {"53 bytes", 4, 2, 53},
        {"one pixel byte short", 4, 2, good.size() - 1},
        {"negative width", -4, 2, good.size()},
        {"height -2^31", 4, INT32_MIN, good.size()},
        {"width above 65535", 65536, 1, good.size()},
        {"height above 65535", 1, -65536, good.size()},
        {"3 w h beyond 32 bits", 65535, 65535, good.size()},
        {"3 w h beyond 64 bits signed", INT32_MAX, INT32_MAX, good.size()},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        // Bytes 18 and 22 are where the header keeps width and height.
        putInt32(bytes, 18, c.width);
        putInt32(bytes, 22, c.height);
        const Shared::BitmapReadResult read = Shared::readBitmap24(bytes.data(), c.size);
        EXPECT_FALSE(read.ok()) << c.name;
        EXPECT_TRUE(read.image.empty()) << c.name;
        EXPECT_TRUE(read.image.pixels.empty()) << c.name;
    }
}

TEST(ReadBitmap24Test, IgnoresTheHeadersOffsetAndDepth)
{
    std::vector<std::uint8_t> bytes = bitmapBytes(drawnImage({"N"}), false);
    // Byte 10 starts the pixel data offset and byte 28 the bits per pixel.
    bytes[10] = 200;
    bytes[28] = 8;
    const Shared::BitmapReadResult read = Shared::readBitmap24(bytes.data(), bytes.size());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.image.pixels.at(0), Shared::NavMapCreator::kNodeGreen);
}

} // namespace
