/*
 * Answers Direct3D's adapter questions from SDL's first display and passes device creation to the
 * GL device or, for the null-reference type, to a recording adapter. SDL's modes are first reduced
 * to plain DisplayRecord values, which the free functions at the end turn into Direct3D modes,
 * filter by format, sort and strip of repeats. The mode count and the mode enumeration each
 * rebuild that list, so an index holds only while the display's modes stay the same. The adapter
 * keeps SDL's video subsystem started from its construction to its destruction, if it could be
 * started at all.
 */
#include "platform/render/gl/GlAdapter.h"

#include "platform/render/RecordingDevice.h"
#include "platform/render/gl/GlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <tuple>

namespace gl {

namespace {

// Direct3D's default adapter is the first display.
constexpr int kDisplay = 0;

DisplayRecord recordOf(const SDL_DisplayMode& mode)
{
    return DisplayRecord{mode.w, mode.h, mode.refresh_rate, mode.format};
}

// Adapter 0 is the only number answered from the display; others get D3DERR_INVALIDCALL or a count
// of 0. Null-reference questions go to the recording adapter before the number is looked at.
class GlAdapter final : public IDirect3D9 {
public:
    // SDL counts the starts of a subsystem, so a successful start here needs exactly one quit;
    // m_video remembers whether the destructor owes it.
    GlAdapter() : m_video(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0), m_recording(d3d::createRecordingAdapter()) {}

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter != 0 || mode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // The mode the display shows now, as Direct3D answers; the desktop's when SDL cannot tell.
        SDL_DisplayMode current;
        // The short circuit keeps SDL from being asked without video, and asks for the desktop's
        // mode only after the current one failed. Past this test one of the two calls has filled
        // `current`.
        if (!m_video || (SDL_GetCurrentDisplayMode(kDisplay, &current) != 0 &&
                         SDL_GetDesktopDisplayMode(kDisplay, &current) != 0)) {
            return D3DERR_NOTAVAILABLE;
        }
        *mode = adapterModeOf(recordOf(current));
        return S_OK;
    }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override
    {
        // Counted after filtering and removal of repeats, so EnumAdapterModes takes the indices
        // from 0 to this count minus 1.
        return adapter != 0 ? 0 : static_cast<UINT>(adapterModes(displayRecords(), format).size());
    }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode) override
    {
        if (adapter != 0 || mode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        const std::vector<D3DDISPLAYMODE> modes = adapterModes(displayRecords(), format);
        if (index >= modes.size()) {
            return D3DERR_INVALIDCALL;
        }
        *mode = modes[index];
        return S_OK;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override
    {
        if (type == D3DDEVTYPE_NULLREF) {
            return m_recording->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, checkFormat);
        }
        return adapter != 0 ? D3DERR_INVALIDCALL : gl::checkFormat(usage, resourceType, checkFormat);
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (type == D3DDEVTYPE_NULLREF) {
            return m_recording->GetDeviceCaps(adapter, type, caps);
        }
        return adapter != 0 ? D3DERR_INVALIDCALL : contextCaps(type, caps);
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override
    {
        if (type == D3DDEVTYPE_NULLREF) {
            return m_recording->CreateDevice(adapter, type, focusWindow, behaviourFlags, parameters, device);
        }
        // Cleared before the other arguments are checked, so a refused call leaves null in the
        // caller's pointer and not an old value.
        if (device != nullptr) {
            *device = nullptr;
        }
        if (adapter != 0 || parameters == nullptr || device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        return gl::createDevice(type, focusWindow, behaviourFlags, *parameters, device);
    }

private:
    ~GlAdapter() override
    {
        safeRelease(m_recording);
        if (m_video) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    // Read on every question: displays come and go while the game runs.
    std::vector<DisplayRecord> displayRecords() const
    {
        std::vector<DisplayRecord> records;
        // SDL answers a negative number on failure, which runs the loop no more often than the 0
        // used without video.
        const int count = m_video ? SDL_GetNumDisplayModes(kDisplay) : 0;
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            // A mode SDL cannot read is passed over and the rest are still listed.
            if (SDL_GetDisplayMode(kDisplay, i, &mode) == 0) {
                records.push_back(recordOf(mode));
            }
        }
        return records;
    }

    bool m_video;
    // Makes and answers for the null-reference devices.
    IDirect3D9* m_recording;
};

} // namespace

// Several SDL formats share one answer, so pixelFormatOf does not always lead back: BGR565 becomes
// R5G6B5, which returns as RGB565.
D3DFORMAT adapterFormatOf(std::uint32_t pixelFormat)
{
    // A display mode is a colour depth to Direct3D: the byte order within a pixel is not its concern.
    switch (pixelFormat) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_BGR888:
    case SDL_PIXELFORMAT_RGBX8888:
    case SDL_PIXELFORMAT_BGRX8888:
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_RGBA8888:
    case SDL_PIXELFORMAT_BGRA8888:
    case SDL_PIXELFORMAT_RGB24:
    case SDL_PIXELFORMAT_BGR24: return D3DFMT_X8R8G8B8;
    case SDL_PIXELFORMAT_RGB565:
    case SDL_PIXELFORMAT_BGR565: return D3DFMT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555:
    case SDL_PIXELFORMAT_BGR555:
    case SDL_PIXELFORMAT_ARGB1555:
    case SDL_PIXELFORMAT_ABGR1555: return D3DFMT_X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB2101010: return D3DFMT_A2R10G10B10;
    default: return D3DFMT_UNKNOWN;
    }
}

std::uint32_t pixelFormatOf(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8: return SDL_PIXELFORMAT_RGB888;
    case D3DFMT_R5G6B5: return SDL_PIXELFORMAT_RGB565;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return SDL_PIXELFORMAT_RGB555;
    case D3DFMT_A2R10G10B10: return SDL_PIXELFORMAT_ARGB2101010;
    default: return SDL_PIXELFORMAT_UNKNOWN;
    }
}

D3DDISPLAYMODE adapterModeOf(const DisplayRecord& record)
{
    D3DDISPLAYMODE mode;
    // A negative number would turn into a huge unsigned one, so it is raised to 0 first;
    // adapterModes then drops a mode whose width or height is 0.
    mode.Width = static_cast<UINT>(std::max(0, record.width));
    mode.Height = static_cast<UINT>(std::max(0, record.height));
    mode.RefreshRate = static_cast<UINT>(std::max(0, record.refreshRate));
    mode.Format = adapterFormatOf(record.pixelFormat);
    return mode;
}

std::vector<D3DDISPLAYMODE> adapterModes(const std::vector<DisplayRecord>& records, D3DFORMAT format)
{
    std::vector<D3DDISPLAYMODE> modes;
    // Modes in pixel formats without a Direct3D match also carry D3DFMT_UNKNOWN, so a request for
    // it would otherwise list them.
    if (format == D3DFMT_UNKNOWN) {
        return modes;
    }
    for (const DisplayRecord& record : records) {
        const D3DDISPLAYMODE mode = adapterModeOf(record);
        if (mode.Format == format && mode.Width > 0 && mode.Height > 0) {
            modes.push_back(mode);
        }
    }
    // The format is not part of the key, as the modes left all have the requested one. std::tie
    // holds references, which stay valid because the modes compared outlive the comparison.
    const auto key = [](const D3DDISPLAYMODE& mode) { return std::tie(mode.Width, mode.Height, mode.RefreshRate); };
    std::sort(modes.begin(), modes.end(),
              [&](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return key(a) < key(b); });
    // std::unique drops only equal neighbours, so it relies on the sort above using the same key.
    // An RGB888 and a BGR888 entry of 1920 by 1080 at 60 Hz both become X8R8G8B8 and leave one
    // mode.
    modes.erase(std::unique(modes.begin(), modes.end(),
                            [&](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return key(a) == key(b); }),
                modes.end());
    return modes;
}

IDirect3D9* createAdapter() { return new GlAdapter(); }

} // namespace gl
