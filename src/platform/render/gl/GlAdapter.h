#pragma once
// The display adapter the GL device stands behind. Its display mode, mode list and their formats
// and refresh rates are those SDL reports for the first display; its hardware, software and
// reference devices are GL devices and answer the GL device's formats and capabilities, while its
// null-reference devices record as the recording adapter's do.

#include "platform/render/D3d9.h"

#include <cstdint>
#include <vector>

namespace gl {

// One display mode as SDL reports it.
struct DisplayRecord {
    int width = 0;
    int height = 0;
    // Hz; 0 when SDL does not know it (Direct3D's "adapter default").
    int refreshRate = 0;
    // An SDL pixel format (SDL_PixelFormatEnum).
    std::uint32_t pixelFormat = 0;
};

// The Direct3D display format showing pixels of an SDL pixel format: D3DFMT_UNKNOWN for a
// format no Direct3D display mode has.
D3DFORMAT adapterFormatOf(std::uint32_t pixelFormat);
// The SDL pixel format of a Direct3D display format; 0 (SDL_PIXELFORMAT_UNKNOWN) for any other,
// which leaves the display its own.
std::uint32_t pixelFormatOf(D3DFORMAT format);
D3DDISPLAYMODE adapterModeOf(const DisplayRecord& record);
// The modes of the display format among SDL's, each once, in Direct3D's order (by width, then
// height, then refresh rate, smallest first); modes without a size are left out.
std::vector<D3DDISPLAYMODE> adapterModes(const std::vector<DisplayRecord>& records, D3DFORMAT format);

// A new display adapter (one reference). Without a display (SDL's video cannot start) it has no
// display mode and no modes, and only its null-reference devices can be made.
IDirect3D9* createAdapter();

} // namespace gl
