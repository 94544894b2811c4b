/*
 * Turns DDS, PNG and JPEG bytes into textures and surface contents. The bytes go through
 * readImage, which fills an Image with its description and its levels; the entry points then check
 * that against what the caller asked for, create or lock the target, and copy the levels in row by
 * row. The surface loaders share loadSurface, which can also sample and convert pixels. A level
 * holds a plain pointer to its pixels, so the Image and the file bytes have to stay alive until
 * the copying is done. Failures come back as D3DERR_INVALIDCALL, and a texture that was made but
 * could not be filled is released first.
 */
#include "platform/render/D3dxImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace d3dx {

// Tries the readers in turn and stops at the first that accepts the bytes, so a false result means
// none of the three did. The pixels flag reaches the PNG and JPEG readers but not the DDS one;
// callers that want just the description pass false.
bool readImage(const void* bytes, std::size_t size, Image& image, bool pixels)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    return readDds(p, size, image) || readPng(p, size, image, pixels) || readJpeg(p, size, image, pixels);
}

// Starts a decoded image as one face, depth 1 and one mip level. It empties both the level list
// and the decoded buffer, so it has to run before pixels are written to the buffer, and before
// addDecodedLevel, which takes its size from the info set here.
void describeDecoded(Image& image, UINT width, UINT height, D3DFORMAT format, D3DXIMAGE_FILEFORMAT fileFormat)
{
    image.info.Width = width;
    image.info.Height = height;
    image.info.Depth = 1;
    image.info.MipLevels = 1;
    image.info.Format = format;
    image.info.ResourceType = D3DRTYPE_TEXTURE;
    image.info.ImageFileFormat = fileFormat;
    image.faces = 1;
    image.levels.clear();
    image.decoded.clear();
}

// Adds the decoded buffer as a level with one row per pixel line. The level keeps a pointer into
// image.decoded, so the buffer must already have its final size: growing it afterwards could move
// the memory and leave the pointer dangling.
void addDecodedLevel(Image& image, std::size_t rowBytes)
{
    ImageLevel level;
    level.bytes = image.decoded.data();
    level.rowBytes = rowBytes;
    level.rows = image.info.Height;
    level.width = image.info.Width;
    level.height = image.info.Height;
    image.levels.push_back(level);
}

} // namespace d3dx

namespace {

using d3dx::Image;
using d3dx::ImageLevel;

// Files read from disk for the path helpers are refused above this size.
constexpr std::uint64_t kMaxFileBytes = 0x40000000u;

// Copies a level row by row into locked memory of the given pitches; false when a pitch is
// smaller than a row.
bool copyLevel(const ImageLevel& level, void* bits, std::int32_t pitch, std::int32_t slicePitch)
{
    // The signed pitch is tested for being negative before the cast, since a negative value would
    // turn into a huge size and pass the comparison.
    if (bits == nullptr || pitch < 0 || static_cast<std::size_t>(pitch) < level.rowBytes) {
        return false;
    }
    const std::size_t rowPitch = static_cast<std::size_t>(pitch);
    // With a single slice the slice pitch is not looked at, which is why the callers for 2D
    // textures, cube faces and surfaces can pass 0.
    const std::size_t slicePitchBytes = level.slices > 1 ? static_cast<std::size_t>(slicePitch) : rowPitch * level.rows;
    if (level.slices > 1 && (slicePitch < 0 || slicePitchBytes < rowPitch * level.rows)) {
        return false;
    }
    auto* target = static_cast<std::uint8_t*>(bits);
    // The source rows lie back to back, while the target rows start a pitch apart. With 12-byte
    // rows and a pitch of 16, row 2 is read at offset 24 and written at offset 32; the 4 padding
    // bytes of a target row stay untouched.
    const std::uint8_t* source = level.bytes;
    for (UINT slice = 0; slice < level.slices; ++slice) {
        for (UINT row = 0; row < level.rows; ++row) {
            std::memcpy(target + slice * slicePitchBytes + row * rowPitch, source, level.rowBytes);
            source += level.rowBytes;
        }
    }
    return true;
}

// Copies the first levels of face 0 into the texture. The caller keeps levels within the image's
// own count and releases the texture when this fails.
HRESULT fillTexture(IDirect3DTexture9* texture, const Image& image, UINT levels)
{
    for (UINT level = 0; level < levels; ++level) {
        D3DLOCKED_RECT locked;
        if (FAILED(texture->LockRect(level, &locked, nullptr, 0))) {
            return D3DERR_INVALIDCALL;
        }
        const bool copied = copyLevel(image.level(0, level), locked.pBits, locked.Pitch, 0);
        // Unlocked before the result is tested, so a failed copy does not leave the level locked.
        texture->UnlockRect(level);
        if (!copied) {
            return D3DERR_INVALIDCALL;
        }
    }
    return S_OK;
}

// Reads the file whole; false when it cannot be read or is larger than any image it could hold.
bool readFile(const char* path, std::vector<char>& bytes)
{
    if (path == nullptr) {
        return false;
    }
    // Opened at the end, so the position read next is the file's size; the read then has to seek
    // back to the start.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, so the sign is tested before the cast to unsigned. The limit is
    // also what lets the size fit a UINT later.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    // A read that ends short sets the stream's fail state, so a file that shrank after being
    // measured gives false.
    return static_cast<bool>(in.read(bytes.data(), size));
}

// The colour of a pixel of an uncompressed 8-bit image as A8R8G8B8.
bool readColour(D3DFORMAT format, const std::uint8_t* pixel, std::uint32_t& colour)
{
    // Bytes are stored blue, green, red, alpha, lowest address first. Formats outside these four
    // give false and leave colour as it was, which loadSurface uses to refuse them.
    switch (format) {
    case D3DFMT_A8R8G8B8:
        // The alpha byte is widened to unsigned before the shift, because as a promoted int a
        // value of 0x80 or more would be shifted into the sign bit.
        colour = pixel[0] | (pixel[1] << 8) | (pixel[2] << 16) | (static_cast<std::uint32_t>(pixel[3]) << 24);
        return true;
    case D3DFMT_X8R8G8B8:
        colour = pixel[0] | (pixel[1] << 8) | (pixel[2] << 16) | 0xFF000000u;
        return true;
    case D3DFMT_L8:
        // Grey is repeated in the three colour channels and made opaque: 0x80 becomes 0xFF808080.
        colour = pixel[0] | (pixel[0] << 8) | (pixel[0] << 16) | 0xFF000000u;
        return true;
    // Alpha alone becomes black with that alpha: 0x80 becomes 0x80000000.
    case D3DFMT_A8: colour = static_cast<std::uint32_t>(pixel[0]) << 24; return true;
    default: return false;
    }
}

// Bytes per pixel, taken as the row size of a 1 by 1 image. This has meaning for uncompressed
// formats, so loadSurface tests isCompressed first.
std::size_t pixelBytes(D3DFORMAT format) { return d3dx::rowLayout(format, 1, 1).rowBytes; }

// Right and bottom are exclusive, and empty or reversed rectangles are refused. The order matters:
// once left is known to be at least 0 and less than right, right is positive and its cast to UINT
// keeps the value.
bool validRect(const RECT& rect, UINT width, UINT height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<UINT>(rect.right) <= width && static_cast<UINT>(rect.bottom) <= height;
}

// Fills the surface in one of two ways: a plain row copy when format and size agree and there is
// no rectangle or colour key, else pixel by pixel through A8R8G8B8. What can be refused from the
// descriptions is refused before the lock.
HRESULT loadSurface(IDirect3DSurface9* surface, const RECT* destRect, const void* data, std::size_t size,
                    const RECT* sourceRect, D3DCOLOR colourKey, D3DXIMAGE_INFO* info)
{
    Image image;
    if (surface == nullptr || data == nullptr || !d3dx::readImage(data, size, image, true)) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc;
    if (FAILED(surface->GetDesc(&desc))) {
        return D3DERR_INVALIDCALL;
    }
    const ImageLevel& level = image.level(0, 0);
    const RECT source = sourceRect != nullptr ? *sourceRect
                                              : RECT{0, 0, static_cast<std::int32_t>(level.width),
                                                     static_cast<std::int32_t>(level.height)};
    const RECT dest = destRect != nullptr ? *destRect
                                          : RECT{0, 0, static_cast<std::int32_t>(desc.Width),
                                                 static_cast<std::int32_t>(desc.Height)};
    if (!validRect(source, level.width, level.height) || !validRect(dest, desc.Width, desc.Height)) {
        return D3DERR_INVALIDCALL;
    }
    // A colour key goes through the per-pixel path, which turns the key's pixels transparent black.
    const bool wholeCopy = desc.Format == image.info.Format && sourceRect == nullptr && destRect == nullptr &&
                           desc.Width == level.width && desc.Height == level.height && colourKey == 0;
    const bool sampled = (desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) &&
                         !d3dx::isCompressed(image.info.Format) && pixelBytes(image.info.Format) > 0;
    if (!wholeCopy && !sampled) {
        return D3DERR_INVALIDCALL;
    }
    // Reads the first pixel just to learn whether its format can be converted. Float formats have
    // a pixel size and so count as sampled above, but they stop here, before the surface is
    // locked.
    std::uint32_t probe = 0;
    if (!wholeCopy && !readColour(image.info.Format, level.bytes, probe)) {
        return D3DERR_INVALIDCALL;
    }

    D3DLOCKED_RECT locked;
    // The whole surface is locked even when a destination rectangle is given, so the rectangle's
    // offset is added by hand when pixels are written.
    if (FAILED(surface->LockRect(&locked, nullptr, 0))) {
        return D3DERR_INVALIDCALL;
    }
    bool done = false;
    if (wholeCopy) {
        done = copyLevel(level, locked.pBits, locked.Pitch, 0);
    } else if (locked.pBits != nullptr && locked.Pitch >= static_cast<std::int32_t>(desc.Width * 4)) {
        // Nearest pixel of the source rectangle for each pixel of the destination rectangle.
        const std::size_t step = pixelBytes(image.info.Format);
        const auto sourceWidth = static_cast<std::uint64_t>(source.right - source.left);
        const auto sourceHeight = static_cast<std::uint64_t>(source.bottom - source.top);
        const auto destWidth = static_cast<std::uint64_t>(dest.right - dest.left);
        const auto destHeight = static_cast<std::uint64_t>(dest.bottom - dest.top);
        auto* target = static_cast<std::uint8_t*>(locked.pBits);
        for (std::uint64_t y = 0; y < destHeight; ++y) {
            // The division rounds down, so the result stays below the rectangle's bottom edge.
            // Shrinking 4 rows to 2 reads rows 0 and 2; stretching 2 rows to 4 reads rows 0, 0, 1
            // and 1. The 64-bit type keeps the product from overflowing.
            const std::uint64_t sy = static_cast<std::uint64_t>(source.top) + y * sourceHeight / destHeight;
            for (std::uint64_t x = 0; x < destWidth; ++x) {
                const std::uint64_t sx = static_cast<std::uint64_t>(source.left) + x * sourceWidth / destWidth;
                std::uint32_t colour = 0;
                readColour(image.info.Format, level.bytes + sy * level.rowBytes + sx * step, colour);
                // The comparison includes alpha. Pixels of X8R8G8B8 and L8 files read as alpha
                // 0xFF, so for them the key 0xFFFF00FF matches magenta while 0x00FF00FF matches
                // nothing.
                if (colourKey != 0 && colour == colourKey) {
                    colour = 0;
                }
                std::uint8_t* out = target + (static_cast<std::uint64_t>(dest.top) + y) * locked.Pitch +
                                    (static_cast<std::uint64_t>(dest.left) + x) * 4;
                out[0] = static_cast<std::uint8_t>(colour);
                out[1] = static_cast<std::uint8_t>(colour >> 8);
                out[2] = static_cast<std::uint8_t>(colour >> 16);
                out[3] = static_cast<std::uint8_t>(colour >> 24);
            }
        }
        done = true;
    }
    // Reached on success and failure alike once the lock has been taken, so keep early returns out
    // of the code between the two.
    surface->UnlockRect();
    if (!done) {
        return D3DERR_INVALIDCALL;
    }
    if (info != nullptr) {
        *info = image.info;
    }
    return S_OK;
}

} // namespace

// Asks readImage for the description without pixels. The caller's info is written on success and
// left alone on failure.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info)
{
    Image image;
    if (data == nullptr || info == nullptr || !d3dx::readImage(data, size, image, false)) {
        return D3DERR_INVALIDCALL;
    }
    *info = image.info;
    return S_OK;
}

// Both filters and the palette are ignored. The result pointer is cleared before the other checks,
// so after a failure the caller finds null there rather than an old value.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD, D3DCOLOR colourKey, D3DXIMAGE_INFO* info,
                                            void*, IDirect3DTexture9** texture)
{
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    Image image;
    if (device == nullptr || data == nullptr || colourKey != 0 || !d3dx::readImage(data, size, image, true) ||
        image.info.ResourceType != D3DRTYPE_TEXTURE) {
        return D3DERR_INVALIDCALL;
    }
    // For a file 256 wide, 0, 256 and D3DX_DEFAULT are accepted, while 128 is refused because
    // nothing is scaled.
    const auto fromFile = [](UINT asked, UINT own) { return asked == 0 || asked == D3DX_DEFAULT || asked == own; };
    if (!fromFile(width, image.info.Width) || !fromFile(height, image.info.Height)) {
        return D3DERR_INVALIDCALL;
    }
    if (format != D3DFMT_UNKNOWN && format != D3DFMT_FROM_FILE && format != image.info.Format) {
        return D3DERR_INVALIDCALL;
    }
    // Starts from the file's full chain. For a file with 9 levels, asking for 4 makes a texture of
    // the 4 largest, and asking for 10 is refused, as no levels are generated.
    UINT levels = image.info.MipLevels;
    if (mipLevels != 0 && mipLevels != D3DX_DEFAULT && mipLevels != D3DX_FROM_FILE) {
        if (mipLevels > image.info.MipLevels) {
            return D3DERR_INVALIDCALL;
        }
        levels = mipLevels;
    }

    IDirect3DTexture9* made = nullptr;
    if (FAILED(device->CreateTexture(image.info.Width, image.info.Height, levels, usage, image.info.Format, pool, &made,
                                     nullptr)) ||
        made == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (FAILED(fillTexture(made, image, levels))) {
        // Drops the one reference held here. On success that reference passes to the caller
        // instead, who has to release it.
        made->Release();
        return D3DERR_INVALIDCALL;
    }
    if (info != nullptr) {
        *info = image.info;
    }
    *texture = made;
    return S_OK;
}

// Makes a managed cube texture with the file's whole mip chain. One edge length is enough for the
// device call, since cube faces are square.
HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                              IDirect3DCubeTexture9** texture)
{
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    Image image;
    if (device == nullptr || data == nullptr || !d3dx::readImage(data, size, image, true) ||
        image.info.ResourceType != D3DRTYPE_CUBETEXTURE) {
        return D3DERR_INVALIDCALL;
    }
    IDirect3DCubeTexture9* made = nullptr;
    if (FAILED(device->CreateCubeTexture(image.info.Width, image.info.MipLevels, 0, image.info.Format,
                                         D3DPOOL_MANAGED, &made, nullptr)) ||
        made == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    for (UINT face = 0; face < 6; ++face) {
        for (UINT level = 0; level < image.info.MipLevels; ++level) {
            D3DLOCKED_RECT locked;
            if (FAILED(made->LockRect(face, level, &locked, nullptr, 0))) {
                made->Release();
                return D3DERR_INVALIDCALL;
            }
            const bool copied = copyLevel(image.level(face, level), locked.pBits, locked.Pitch, 0);
            // Unlocked before the copy's result is looked at, so the texture is not released with
            // a face still locked.
            made->UnlockRect(face, level);
            if (!copied) {
                made->Release();
                return D3DERR_INVALIDCALL;
            }
        }
    }
    *texture = made;
    return S_OK;
}

// Works like the cube version, but a level is locked as a box and its depth slices are copied in
// one call.
HRESULT D3DXCreateVolumeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                                IDirect3DVolumeTexture9** texture)
{
    if (texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    Image image;
    if (device == nullptr || data == nullptr || !d3dx::readImage(data, size, image, true) ||
        image.info.ResourceType != D3DRTYPE_VOLUMETEXTURE) {
        return D3DERR_INVALIDCALL;
    }
    IDirect3DVolumeTexture9* made = nullptr;
    if (FAILED(device->CreateVolumeTexture(image.info.Width, image.info.Height, image.info.Depth,
                                           image.info.MipLevels, 0, image.info.Format, D3DPOOL_MANAGED, &made,
                                           nullptr)) ||
        made == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    for (UINT level = 0; level < image.info.MipLevels; ++level) {
        D3DLOCKED_BOX locked;
        if (FAILED(made->LockBox(level, &locked, 0))) {
            made->Release();
            return D3DERR_INVALIDCALL;
        }
        // The slice pitch matters here: copyLevel refuses one too small for a slice's rows
        // whenever the level has more than one slice.
        const bool copied = copyLevel(image.level(0, level), locked.pBits, locked.RowPitch, locked.SlicePitch);
        made->UnlockBox(level);
        if (!copied) {
            made->Release();
            return D3DERR_INVALIDCALL;
        }
    }
    *texture = made;
    return S_OK;
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* surface, const void*, const RECT* destRect,
                                        const void* data, UINT size, const RECT* sourceRect, DWORD,
                                        D3DCOLOR colourKey, D3DXIMAGE_INFO* info)
{
    return loadSurface(surface, destRect, data, size, sourceRect, colourKey, info);
}

HRESULT D3DXGetImageInfoFromFileA(const char* path, D3DXIMAGE_INFO* info)
{
    std::vector<char> bytes;
    if (!readFile(path, bytes)) {
        return D3DERR_INVALIDCALL;
    }
    // The cast loses nothing, because readFile refuses sizes above kMaxFileBytes, which fits 32
    // bits. A null info is refused by the called function, after the file has been read.
    return D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), info);
}

HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* surface, const void*, const RECT* destRect, const char* path,
                                 const RECT* sourceRect, DWORD, D3DCOLOR colourKey, D3DXIMAGE_INFO* info)
{
    std::vector<char> bytes;
    if (!readFile(path, bytes)) {
        return D3DERR_INVALIDCALL;
    }
    // The file buffer is a local that outlives this call, so level pointers into it stay valid
    // while the surface is filled.
    return loadSurface(surface, destRect, bytes.data(), bytes.size(), sourceRect, colourKey, info);
}
