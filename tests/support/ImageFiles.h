#pragma once
// PNG and JPEG files for tests, written with the image libraries themselves.
#include <png.h>

#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
// The library's header needs the standard C declarations before it.
#include <jpeglib.h>

namespace TestSupport {

// A PNG of the pixels: 1 byte a pixel (grey), 3 (red, green, blue) or 4 (with alpha).
inline std::vector<char> pngFile(std::uint32_t width, std::uint32_t height, int channels,
                                 const std::vector<std::uint8_t>& pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = channels == 1 ? PNG_FORMAT_GRAY : channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0) {
        return {};
    }
    std::vector<char> bytes(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr) == 0) {
        return {};
    }
    bytes.resize(size);
    return bytes;
}

// A JPEG of the pixels (1 byte a pixel for grey, else red, green, blue) at the best quality.
inline std::vector<char> jpegFile(std::uint32_t width, std::uint32_t height, int channels,
                                  const std::vector<std::uint8_t>& pixels)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(pixels.data()) +
                       static_cast<std::size_t>(info.next_scanline) * width * static_cast<std::size_t>(channels);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<char> bytes(reinterpret_cast<char*>(out), reinterpret_cast<char*>(out) + size);
    std::free(out);
    return bytes;
}

} // namespace TestSupport
