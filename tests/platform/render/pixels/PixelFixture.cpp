/*
 * Sets up and takes down the device that the pixel tests draw with, and reads pictures back from
 * it. A window made on first use outlives the tests, while SetUp creates an adapter and a HAL
 * device on it and TearDown releases both, then checks for GL errors and for objects left alive.
 * The read functions copy a locked surface or the presented window into a byte vector, and the
 * fixture's two also save it as a PNG.
 */
#include "PixelFixture.h"

#include "PngFrames.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/SdlWindowSystem.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace PixelTest {

// The lambda runs once, on the first call, and its result is kept: after a failure later calls
// answer null again without another attempt.
HWND testWindow()
{
    // Kept until the program ends, as the GL context is.
    static HWND window = [] {
        // Without a display when run by hand, as the test registration sets it.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The last argument, 0, leaves a value already in the environment alone. Both variables
        // must be set before SDL starts, as the driver is chosen then.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        std::string failure;
        // release() takes the system out of its owner, and createWindow's result is treated
        // likewise below, so no destructor takes them down at exit.
        static window::SdlWindowSystem* system = window::SdlWindowSystem::start(failure).release();
        if (!system) {
            ADD_FAILURE() << "no SDL video: " << failure;
            return static_cast<HWND>(nullptr);
        }
        window::WindowCreation creation;
        creation.title = u"pixels";
        creation.style = WS_POPUP;
        creation.outer = RECT{0, 0, static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kHeight)};
        HWND made = system->createWindow(creation).release();
        if (made == nullptr) {
            ADD_FAILURE() << "the video driver made no GL window (SDL_VIDEODRIVER " << std::getenv("SDL_VIDEODRIVER")
                          << ")";
        }
        return made;
    }();
    return window;
}

void PixelFixture::SetUp()
{
    ASSERT_NE(testWindow(), nullptr);
    // Counted before the adapter and device exist, so that TearDown, having released both, can
    // expect the same number.
    m_liveAtStart = d3dLiveObjectCount();
    adapter = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(makeDevice(D3DDEVTYPE_HAL), nullptr);
}

void PixelFixture::TearDown()
{
    safeRelease(device);
    safeRelease(adapter);
    // Asked after the device has gone, so errors raised while it freed its GL objects are caught
    // too.
    EXPECT_EQ(gl::GlDevice::takeGlError(), 0u) << "GL reported an error";
    EXPECT_EQ(d3dLiveObjectCount(), m_liveAtStart) << "a seam object was not released";
}

IDirect3DDevice9* PixelFixture::makeDevice(D3DDEVTYPE type, UINT width, UINT height)
{
    // The old device goes first; CreateDevice writes the new pointer into the same member, which
    // would otherwise lose the old reference.
    safeRelease(device);
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = testWindow();
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    const HRESULT created =
        adapter->CreateDevice(0, type, testWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device);
    if (FAILED(created)) {
        ADD_FAILURE() << "no GL device on this machine: " << gl::deviceFailure();
        return nullptr;
    }
    return device;
}

// Copies the rows without their padding: a 64-pixel row contributes 64 * 4 = 256 bytes whatever
// the pitch. It takes four bytes a pixel for granted.
std::vector<std::uint8_t> backBufferPicture(IDirect3DDevice9* device, UINT* width, UINT* height)
{
    IDirect3DSurface9* back = nullptr;
    std::vector<std::uint8_t> picture;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(device->GetRenderTarget(0, &back)) && SUCCEEDED(back->GetDesc(&desc)) &&
        SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
        for (UINT row = 0; row < desc.Height; ++row) {
            const std::uint8_t* start = bytes + row * static_cast<std::size_t>(locked.Pitch);
            picture.insert(picture.end(), start, start + desc.Width * 4);
        }
        back->UnlockRect();
    } else {
        // GetDesc may have filled in a size before LockRect failed; clearing it makes the reported
        // size agree with the empty picture.
        desc = D3DSURFACE_DESC{};
    }
    // Sits outside the branches because the surface may have been obtained even when a later step
    // failed.
    if (back != nullptr) {
        back->Release();
    }
    *width = desc.Width;
    *height = desc.Height;
    return picture;
}

// Unlike backBufferPicture, this keeps the padding, so callers must index with the pitch they get
// back. On failure the pitch is left untouched.
std::vector<std::uint8_t> PixelFixture::readSurface(IDirect3DSurface9* surface, std::size_t* pitch,
                                                    const std::string& frame)
{
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    if (surface == nullptr || FAILED(surface->GetDesc(&desc)) ||
        FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        ADD_FAILURE() << "the surface cannot be read";
        return {};
    }
    const std::size_t bytes = static_cast<std::size_t>(locked.Pitch) * desc.Height;
    std::vector<std::uint8_t> picture(static_cast<const std::uint8_t*>(locked.pBits),
                                      static_cast<const std::uint8_t*>(locked.pBits) + bytes);
    surface->UnlockRect();
    *pitch = static_cast<std::size_t>(locked.Pitch);
    // Other formats are returned but not saved. For X8R8G8B8 the unused byte becomes 0xFF in a
    // copy, so the PNG is not transparent while the caller still gets the raw bytes.
    if (desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) {
        std::vector<std::uint8_t> opaque = picture;
        for (std::size_t i = 3; i < opaque.size(); i += 4) {
            opaque[i] = desc.Format == D3DFMT_X8R8G8B8 ? 0xFF : opaque[i];
        }
        saveFrame(frame, opaque, static_cast<int>(desc.Width), static_cast<int>(desc.Height));
    }
    return picture;
}

std::vector<std::uint8_t> PixelFixture::readWindow(int* width, int* height, const std::string& frame)
{
    std::vector<std::uint8_t> picture = glDevice().windowPicture(width, height);
    // Comes after windowPicture, which fills in the width and height used here.
    saveFrame(frame, picture, *width, *height);
    return picture;
}

} // namespace PixelTest
