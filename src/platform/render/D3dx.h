#pragma once
// Image helpers in the shape the renderer calls them: reading DDS, PNG and JPEG files and making
// textures of them through the device interface (CreateTexture and the level locks), so they
// work on every device behind the seam. Files are outside input: every size, count and mip chain
// is checked against the bytes; a file that does not fit is an error result, and nothing is read
// past the bytes.
//
// DDS: uncompressed A8R8G8B8, X8R8G8B8, L8 and A8, DXT1/3/5, the 16- and 32-bit float formats
// R16F, A16B16G16R16F, R32F and A32B32G32R32F; mip chains, cube maps with all six faces and
// volumes. PNG becomes L8 (grey), X8R8G8B8 (colour) or A8R8G8B8 (with alpha); JPEG L8 or
// X8R8G8B8. Textures keep the file's size (no scaling); textures take no colour key.
#include "platform/render/D3d9.h"

#include <cstdint>

// "Take it from the file" for sizes, levels and formats; also the default filters.
constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr D3DFORMAT D3DFMT_FROM_FILE = 0xFFFFFFFDu;

using D3DXIMAGE_FILEFORMAT = std::uint32_t;
constexpr D3DXIMAGE_FILEFORMAT D3DXIFF_BMP = 0;
constexpr D3DXIMAGE_FILEFORMAT D3DXIFF_JPG = 1;
constexpr D3DXIMAGE_FILEFORMAT D3DXIFF_TGA = 2;
constexpr D3DXIMAGE_FILEFORMAT D3DXIFF_PNG = 3;
constexpr D3DXIMAGE_FILEFORMAT D3DXIFF_DDS = 4;

struct D3DXIMAGE_INFO {
    UINT Width = 0;
    UINT Height = 0;
    UINT Depth = 0;
    UINT MipLevels = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE ResourceType = 0;
    D3DXIMAGE_FILEFORMAT ImageFileFormat = 0;
};

// The file's size, depth, levels, format and kind; D3DERR_INVALIDCALL when it is none of the
// readable files or does not fit its bytes.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);

// A 2D texture of the file. Width and height must be D3DX_DEFAULT, 0 or the file's; mip levels
// D3DX_FROM_FILE, D3DX_DEFAULT or 0 (all the file has) or at most the file's; format
// D3DFMT_UNKNOWN, D3DFMT_FROM_FILE or the file's. A cube or volume file makes no 2D texture.
// The filters are ignored; a non-zero colour key is refused.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colourKey,
                                            D3DXIMAGE_INFO* info, void* palette, IDirect3DTexture9** texture);
// A managed cube texture of a DDS cube map.
HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                              IDirect3DCubeTexture9** texture);
// A managed volume texture of a DDS volume.
HRESULT D3DXCreateVolumeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                                IDirect3DVolumeTexture9** texture);

// Fills the surface (or its rectangle) with the file's first image (or its rectangle): copied
// when format and size agree, else sampled to the nearest pixel into an A8R8G8B8 or X8R8G8B8
// surface. Compressed images go only into surfaces of their own format and size. A non-zero
// colour key (an ARGB colour) turns the pixels of that colour into transparent black; it needs
// an A8R8G8B8 or X8R8G8B8 surface.
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* surface, const void* palette, const RECT* destRect,
                                        const void* data, UINT size, const RECT* sourceRect, DWORD filter,
                                        D3DCOLOR colourKey, D3DXIMAGE_INFO* info);
// The same for a file on disk (a path of the real file system).
HRESULT D3DXGetImageInfoFromFileA(const char* path, D3DXIMAGE_INFO* info);
// Writes the surface as a PNG file (the only format written), top row first; A8R8G8B8 and
// X8R8G8B8 surfaces only (the latter opaque), whole surfaces only.
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const void* palette, const RECT* sourceRect);
HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* surface, const void* palette, const RECT* destRect,
                                 const char* path, const RECT* sourceRect, DWORD filter, D3DCOLOR colourKey,
                                 D3DXIMAGE_INFO* info);
