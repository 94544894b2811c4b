/*
 * Makes, fills, locks and describes a single Direct3D 9 off-screen surface. Both load paths read
 * the image header first, let create() allocate a surface of that size and format, and then have
 * D3DX decode the pixels into it. Locking and the size and format queries work on whatever surface
 * is held at that moment, and answer false, zero or the unknown row when there is none.
 */
#include "render/Surface_Dx9.h"

#include "core/Vfs/Buffer.h"
#include "platform/render/D3dx.h"
#include "render/Device_Dx9.h"
#include "render/TextureFormat.h"

#include <cstdio>

namespace Render {

namespace {

// The longest path a file load builds, terminator included.
constexpr std::size_t kMaxPath = 260;
// The pixels of this colour become transparent in a surface loaded from a file.
constexpr D3DCOLOR kFileColourKey = 0xFF000000u;

// A 24-bit R8G8B8 image maps to row 7, whose create format is X8R8G8B8, so D3DX widens the pixels
// while loading. Formats without a row, such as DXT1, give kUnknown.
std::uint32_t rowOfImage(const D3DXIMAGE_INFO& info) { return TextureFormat::rowOf(info.Format); }

} // namespace

Core::ReferencedObject* Surface_Dx9::createObject(Device*, std::uint32_t) { return new Surface_Dx9(); }

Surface_Dx9::Surface_Dx9(IDirect3DSurface9* surface) : m_surface(surface)
{
    if (m_surface != nullptr) {
        m_surface->AddRef();
    }
}

Surface_Dx9::~Surface_Dx9() { safeRelease(m_surface); }

bool Surface_Dx9::create(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t formatIndex,
                         bool systemMemory)
{
    // kUnknown (14) is below kRowCount (15) and passes this check, so it is left to the device to
    // refuse kUnknownFormat.
    if (formatIndex >= TextureFormat::kRowCount || TextureFormat::isDepth(formatIndex) ||
        TextureFormat::hasStencil(formatIndex)) {
        return false;
    }
    auto* owner = dynamic_cast<Device_Dx9*>(device);
    IDirect3DDevice9* d3d = owner != nullptr ? owner->d3dDevice() : nullptr;
    if (d3d == nullptr) {
        return false;
    }
    IDirect3DSurface9* made = nullptr;
    if (FAILED(d3d->CreateOffscreenPlainSurface(width, height, TextureFormat::createFormat(formatIndex),
                                                systemMemory ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT, &made, nullptr)) ||
        made == nullptr) {
        return false;
    }
    // The old surface is released only once the new one exists, so a failed create() leaves the
    // object as it was.
    safeRelease(m_surface);
    m_surface = made;
    return true;
}

bool Surface_Dx9::loadFromFile(Device* device, const char* name, bool systemMemory)
{
    // A path relative to the working folder, outside the file tree.
    char path[kMaxPath];
    // snprintf returns the length it needed, so a path that would be cut off is refused: with "./"
    // in front, a name may have at most 257 characters.
    const int length = std::snprintf(path, sizeof(path), "./%s", name != nullptr ? name : "");
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof(path)) {
        return false;
    }
    D3DXIMAGE_INFO info;
    if (FAILED(D3DXGetImageInfoFromFileA(path, &info)) ||
        !create(device, info.Width, info.Height, rowOfImage(info), systemMemory)) {
        return false;
    }
    // When decoding fails here, the surface made by create() stays in place and the previous one
    // is already gone.
    return SUCCEEDED(
        D3DXLoadSurfaceFromFileA(m_surface, nullptr, nullptr, path, nullptr, D3DX_DEFAULT, kFileColourKey, nullptr));
}

bool Surface_Dx9::loadFromMemory(Device* device, const Core::Buffer& buffer, std::uint32_t colourKey,
                                 bool systemMemory)
{
    D3DXIMAGE_INFO info;
    if (buffer.data() == nullptr ||
        FAILED(D3DXGetImageInfoFromFileInMemory(buffer.data(), buffer.size(), &info)) ||
        !create(device, info.Width, info.Height, rowOfImage(info), systemMemory)) {
        return false;
    }
    return SUCCEEDED(D3DXLoadSurfaceFromFileInMemory(m_surface, nullptr, nullptr, buffer.data(), buffer.size(),
                                                     nullptr, D3DX_DEFAULT, colourKey, nullptr));
}

bool Surface_Dx9::lock(const RECT* rect, void** bits, std::int32_t* pitch)
{
    D3DLOCKED_RECT locked;
    if (m_surface == nullptr || FAILED(m_surface->LockRect(&locked, rect, 0))) {
        return false;
    }
    if (bits != nullptr) {
        *bits = locked.pBits;
    }
    if (pitch != nullptr) {
        *pitch = locked.Pitch;
    }
    return true;
}

void Surface_Dx9::unlock()
{
    if (m_surface != nullptr) {
        m_surface->UnlockRect();
    }
}

// On false the description is left unfilled, so callers must test the result before they read a
// field.
bool Surface_Dx9::describe(D3DSURFACE_DESC& desc) const
{
    return m_surface != nullptr && SUCCEEDED(m_surface->GetDesc(&desc));
}

std::uint32_t Surface_Dx9::width() const
{
    D3DSURFACE_DESC desc;
    return describe(desc) ? desc.Width : 0;
}

std::uint32_t Surface_Dx9::height() const
{
    D3DSURFACE_DESC desc;
    return describe(desc) ? desc.Height : 0;
}

std::uint32_t Surface_Dx9::formatIndex() const
{
    D3DSURFACE_DESC desc;
    return describe(desc) ? TextureFormat::rowOf(desc.Format) : TextureFormat::kUnknown;
}

bool Surface_Dx9::isSystemMemory() const
{
    D3DSURFACE_DESC desc;
    return describe(desc) && desc.Pool == D3DPOOL_SYSTEMMEM;
}

} // namespace Render
