#pragma once
#include "shared/Map/PixelImage.h"

#include <cstddef>
#include <cstdint>

namespace Shared {

// The image of an uncompressed 24-bit bitmap, or an empty one with the reason.
struct BitmapReadResult {
    PixelImage image;
    const char* error = nullptr; // null when the image was read

    bool ok() const { return error == nullptr; }
};

// Width at byte 18, height at 22 (negative: rows top-down), pixels from byte 54 as blue, green,
// red with no fill between rows. The header is checked before any pixel is read: a short file,
// a negative width, a height of -2^31, sizes above 65535 or more pixel bytes than the file holds
// give an empty image.
BitmapReadResult readBitmap24(const std::uint8_t* bytes, std::size_t size);

} // namespace Shared
