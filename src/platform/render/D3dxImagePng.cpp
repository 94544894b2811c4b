/*
 * Decodes PNG bytes into tightly packed 8-bit rows and writes a 32-bit surface out as a PNG file,
 * both through libpng's simplified png_image calls. Reading goes in a fixed order: begin parses
 * the header, the dimensions are checked, the image is described, and only then are pixels
 * allocated and decoded. Each path out after begin frees the png_image first.
 */
#include "platform/render/D3dxImage.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace d3dx {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

} // namespace

bool readPng(const std::uint8_t* bytes, std::size_t size, Image& image, bool pixels)
{
    if (bytes == nullptr || size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
        return false;
    }
    png_image png;
    // libpng wants the structure zeroed and its version set before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes, size) == 0) {
        png_image_free(&png);
        return false;
    }
    if (png.width == 0 || png.height == 0 || png.width > kMaxDecodedDimension || png.height > kMaxDecodedDimension) {
        png_image_free(&png);
        return false;
    }
    const bool colour = (png.format & PNG_FORMAT_FLAG_COLOR) != 0;
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool grey = !colour && !alpha;

    // Grey with alpha becomes A8R8G8B8, as L8 has no room for the alpha.
    const D3DFORMAT format = grey ? D3DFMT_L8 : alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    describeDecoded(image, png.width, png.height, format, D3DXIFF_PNG);
    if (!pixels) {
        png_image_free(&png);
        return true;
    }

    // Blue, green, red, alpha in memory: the byte order of A8R8G8B8 (alpha 255 without alpha).
    png.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_BGRA;
    // The stride follows from png.format, so the format has to be set first: 100 pixels across
    // give 100 bytes for grey, 400 for BGRA.
    const std::size_t rowBytes = PNG_IMAGE_ROW_STRIDE(png);
    image.decoded.resize(rowBytes * png.height);
    if (png_image_finish_read(&png, nullptr, image.decoded.data(), static_cast<png_int_32>(rowBytes), nullptr) == 0) {
        png_image_free(&png);
        image.decoded.clear();
        return false;
    }
    png_image_free(&png);

    addDecodedLevel(image, rowBytes);
    return true;
}

} // namespace d3dx

// Takes only a whole A8R8G8B8 or X8R8G8B8 surface, as PNG and without a palette; other requests
// get D3DERR_INVALIDCALL, a failed write E_FAIL.
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const void* palette, const RECT* sourceRect)
{
    D3DSURFACE_DESC desc{};
    if (path == nullptr || surface == nullptr || format != D3DXIFF_PNG || palette != nullptr ||
        sourceRect != nullptr || FAILED(surface->GetDesc(&desc)) ||
        (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8)) {
        return D3DERR_INVALIDCALL;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)) || locked.pBits == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Rows as the surface holds them, top row first; a surface without alpha is opaque.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(desc.Width) * desc.Height * 4);
    for (UINT row = 0; row < desc.Height; ++row) {
        // Pitch may be wider than the pixels, so rows are copied one at a time and the padding is
        // left behind.
        std::memcpy(pixels.data() + static_cast<std::size_t>(row) * desc.Width * 4,
                    static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(row) * locked.Pitch,
                    static_cast<std::size_t>(desc.Width) * 4);
    }
    surface->UnlockRect();
    if (desc.Format == D3DFMT_X8R8G8B8) {
        for (std::size_t i = 3; i < pixels.size(); i += 4) {
            pixels[i] = 0xFF;
        }
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = desc.Width;
    png.height = desc.Height;
    png.format = PNG_FORMAT_BGRA;
    // A row stride of 0 tells libpng the rows are packed without gaps, as the copy above made
    // them.
    const bool written = png_image_write_to_file(&png, path, 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return written ? S_OK : E_FAIL;
}
