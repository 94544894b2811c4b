#include "platform/render/D3dxImage.h"

#include <csetjmp>
#include <cstdio>
// The library's header needs the standard C declarations before it.
#include <jpeglib.h>

namespace d3dx {

namespace {

// A decoding error leaves the library through a jump back into readJpeg; nothing of it is
// printed. A warning (damaged or missing data the library would make up) refuses the file too.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool warned;
};

[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr) {}

void onEmit(j_common_ptr info, int level)
{
    if (level < 0) {
        reinterpret_cast<ErrorManager*>(info->err)->warned = true;
    }
}

// Reads the file into the image; the caller's jump target catches the library's errors, so
// this frame holds nothing that needs destroying.
bool decode(jpeg_decompress_struct& info, const std::uint8_t* bytes, std::size_t size, Image& image, bool pixels)
{
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxDecodedDimension ||
        info.image_height > kMaxDecodedDimension) {
        return false;
    }
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    describeDecoded(image, info.image_width, info.image_height, grey ? D3DFMT_L8 : D3DFMT_X8R8G8B8, D3DXIFF_JPG);
    if (!pixels) {
        return true;
    }

    // Blue, green, red and an alpha of 255: the byte order of X8R8G8B8.
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const std::size_t rowBytes = std::size_t{info.output_width} * static_cast<std::size_t>(info.output_components);
    image.decoded.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.decoded.data() + std::size_t{info.output_scanline} * rowBytes;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    if (reinterpret_cast<const ErrorManager*>(info.err)->warned) {
        return false;
    }

    addDecodedLevel(image, rowBytes);
    return true;
}

} // namespace

bool readJpeg(const std::uint8_t* bytes, std::size_t size, Image& image, bool pixels)
{
    if (bytes == nullptr || size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
        return false;
    }
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    errors.base.emit_message = onEmit;
    errors.warned = false;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        image.decoded.clear();
        image.levels.clear();
        return false;
    }
    const bool read = decode(info, bytes, size, image, pixels);
    jpeg_destroy_decompress(&info);
    if (!read) {
        image.decoded.clear();
        image.levels.clear();
    }
    return read;
}

} // namespace d3dx
