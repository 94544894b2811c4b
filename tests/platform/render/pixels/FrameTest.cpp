/*
 * Exercises the frame-level duties of the GL device: clears, viewports, render targets,
 * presenting, the choice of device type and resets. The tests start from the 64 by 32 device the
 * fixture made, change its state and then probe single pixels, read either from a surface through
 * LockRect or from the window after Present. References taken from the device have to be given
 * back before the test ends, since the fixture compares the count of live objects, and a reset is
 * refused while a default-pool surface is still held.
 */
#include "PixelFixture.h"

#include "platform/render/RecordingDevice.h"
#include "platform/render/gl/GlTextures.h"
#include "platform/window/SdlWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace PixelTest {
namespace {

constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;
constexpr D3DCOLOR kBlue = 0xFF0000FFu;
constexpr D3DRENDERSTATETYPE kColourWriteEnable = 168;

using Frame = PixelFixture;

TEST_F(Frame, ClearedRowsReadBackTopFirstAndShowUprightOnTheWindow)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), S_OK);
    // The top half through the viewport; a rectangle below it is cut away entirely, one across
    // its edge only in part.
    const D3DVIEWPORT9 top{0, 0, kWidth, kHeight / 2, 0.0f, 1.0f};
    // The viewport covers rows 0 to 15, so the green clear leaves rows 16 to 31 red although no
    // rectangle is passed.
    ASSERT_EQ(device->SetViewport(&top), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), S_OK);
    // Each rectangle is left, top, right, bottom with the last two exclusive. The first starts at
    // row 20, below the viewport, and vanishes; the second keeps rows 12 to 15 of its 12 to 23, so
    // (63, 15) turns blue while (60, 16) stays red.
    const std::int32_t rects[2][4] = {{0, 20, 8, 24}, {56, 12, 64, 24}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, kBlue, 1.0f, 0), S_OK);

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
    std::size_t pitch = 0;
    const auto picture = readSurface(back, &pitch, "back-buffer");
    // GetRenderTarget hands out a reference, which must go before the test ends or the fixture's
    // count of live objects no longer matches.
    back->Release();
    ASSERT_EQ(pitch, kWidth * 4);
    struct Probe {
        std::size_t x, y;
        D3DCOLOR colour;
    };
    const Probe probes[] = {
        {0, 0, kGreen},   {40, 15, kGreen}, {0, 16, kRed},   {63, 31, kRed},  {4, 21, kRed},
        {56, 12, kBlue},  {63, 15, kBlue},  {60, 16, kRed},  {55, 12, kGreen}, {32, 8, kGreen},
    };
    for (const Probe& probe : probes) {
        // The mask drops the alpha byte, so the comparison covers red, green and blue alone.
        EXPECT_EQ(pixelAt(picture, pitch, probe.x, probe.y) & 0xFFFFFFu, probe.colour & 0xFFFFFFu)
            << "at " << probe.x << ", " << probe.y;
    }

    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    int width = 0;
    int height = 0;
    const auto shown = readWindow(&width, &height, "window");
    ASSERT_EQ(width, static_cast<int>(kWidth));
    ASSERT_EQ(height, static_cast<int>(kHeight));
    // Three probes settle the orientation: upside down, green and red would change places between
    // rows 1 and 30; mirrored, the blue block would sit at columns 0 to 7 instead of 56 to 63.
    EXPECT_EQ(pixelAt(shown, kWidth * 4, 1, 1) & 0xFFFFFFu, kGreen & 0xFFFFFFu) << "the top row is at the top";
    EXPECT_EQ(pixelAt(shown, kWidth * 4, 1, 30) & 0xFFFFFFu, kRed & 0xFFFFFFu);
    EXPECT_EQ(pixelAt(shown, kWidth * 4, 62, 13) & 0xFFFFFFu, kBlue & 0xFFFFFFu) << "right stays right";
}

TEST_F(Frame, ARenderTargetGetsAViewportOverAllOfItAndClearsIgnoreTheWriteMasks)
{
    // A viewport smaller than the coming target. If binding the target did not widen it to 16 by
    // 8, the clear would stop at column 3 and row 3, and the probes at (15, 0), (0, 7), (15, 7)
    // and (8, 4) would fail.
    const D3DVIEWPORT9 corner{0, 0, 4, 4, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&corner), S_OK);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 8, D3DFMT_A8R8G8B8, 0, 0, 1, &target, nullptr), S_OK);
    ASSERT_EQ(device->SetRenderTarget(0, target), S_OK);
    // A mask of 0 blocks colour writes from draws; the clear that follows has to fill the target
    // regardless, and without changing the recorded state.
    ASSERT_EQ(device->SetRenderState(kColourWriteEnable, 0), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80102030u, 1.0f, 0), S_OK);
    EXPECT_EQ(glDevice().renderStates().at(kColourWriteEnable), 0u) << "the mask stays as set";

    std::size_t pitch = 0;
    const auto picture = readSurface(target, &pitch, "target");
    ASSERT_EQ(pitch, 16u * 4);
    for (const auto& [x, y] : {std::pair<std::size_t, std::size_t>{0, 0}, {15, 0}, {0, 7}, {15, 7}, {8, 4}}) {
        EXPECT_EQ(pixelAt(picture, pitch, x, y), 0x80102030u) << "at " << x << ", " << y;
    }

    // Depth and stencil need a depth-stencil surface.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), S_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // Target 0 cannot be unbound. The refusal must leave the earlier target in place, which the
    // GetRenderTarget below confirms by comparing pointers.
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
    EXPECT_EQ(back, target);
    back->Release();
    target->Release();
}

TEST_F(Frame, DepthAndStencilClearIntoTheDepthStencilSurface)
{
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.5f, 7), S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(depth->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    // Indexing by whole words takes the rows as 64 * 4 = 256 bytes apart; index 64 * 32 - 1 = 2047
    // is the last pixel under that pitch.
    const auto* words = static_cast<const std::uint32_t*>(locked.pBits);
    // Depth in the top 24 bits, stencil in the low 8.
    for (const std::size_t at : {std::size_t{0}, std::size_t{kWidth * kHeight - 1}}) {
        EXPECT_EQ(words[at] & 0xFFu, 7u);
        // 0.5 * 0xFFFFFF is 8388607.5, which may be stored as 0x7FFFFF or 0x800000; the tolerance
        // of 1 accepts both.
        EXPECT_NEAR(static_cast<double>(words[at] >> 8), 0x800000 * 1.0, 1.0);
    }
    depth->UnlockRect();

    // A depth surface without stencil refuses a stencil clear.
    IDirect3DSurface9* noStencil = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D24X8, 0, 0, 0, &noStencil, nullptr), S_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(noStencil), S_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
    // The first surface goes back in place before the test lets go of noStencil, so the device
    // ends up with the depth-stencil surface it began with.
    EXPECT_EQ(device->SetDepthStencilSurface(depth), S_OK);
    noStencil->Release();
    depth->Release();
}

TEST_F(Frame, TheHardwareTypesDrawWithGlAndTheNullReferenceTypeRecords)
{
    // Were every type set to record, the loop could not find a GL device behind HAL, REF and SW.
    ASSERT_FALSE(d3d::recordingEveryDeviceType());
    for (const D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF, D3DDEVTYPE_SW, D3DDEVTYPE_NULLREF}) {
        // makeDevice releases the device of the previous round before it creates the next, so one
        // device at a time draws on the shared window.
        ASSERT_NE(makeDevice(type), nullptr);
        EXPECT_EQ(gl::glDevice(device) != nullptr, type != D3DDEVTYPE_NULLREF) << "type " << type;
        EXPECT_EQ(d3d::recordingDevice(device) != nullptr, type == D3DDEVTYPE_NULLREF) << "type " << type;
    }
    // The loop ends on the NULLREF device, which has no GL device behind it, and glDevice()
    // dereferences that pointer without a check. A HAL device has to be made again before the
    // lines below use it.
    ASSERT_NE(makeDevice(D3DDEVTYPE_HAL), nullptr);
    D3DCAPS9 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), S_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.NumSimultaneousRTs, 4u);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(glDevice().behaviourFlags(), D3DCREATE_HARDWARE_VERTEXPROCESSING);
    // The adapter behind the GL device answers for it, and with the display's mode.
    D3DCAPS9 adapterCaps;
    ASSERT_EQ(adapter->GetDeviceCaps(0, D3DDEVTYPE_HAL, &adapterCaps), S_OK);
    EXPECT_EQ(adapterCaps.MaxTextureWidth, caps.MaxTextureWidth);
    EXPECT_EQ(adapterCaps.NumSimultaneousRTs, caps.NumSimultaneousRTs);
    SDL_DisplayMode shown{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &shown), 0);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(adapter->GetAdapterDisplayMode(0, &mode), S_OK);
    EXPECT_EQ(mode.Width, static_cast<UINT>(shown.w));
    EXPECT_EQ(mode.Height, static_cast<UINT>(shown.h));
}

TEST_F(Frame, AFullScreenResetHoldsTheWindowInADisplayModeUntilAWindowedResetOrTheDeviceGoes)
{
    SDL_Window* window = static_cast<window::SdlWindow*>(testWindow())->sdlWindow();
    // SDL's desktop full-screen flag contains this bit too, so the test answers true for either
    // kind of full screen.
    const auto fullScreen = [window] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; };
    ASSERT_FALSE(fullScreen());

    // Starting from the device's own parameters keeps the size, window and depth-stencil settings;
    // the reset then differs just in the fields set below.
    D3DPRESENT_PARAMETERS parameters = glDevice().presentParameters();
    parameters.Windowed = 0;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.FullScreen_RefreshRateInHz = 0;
    ASSERT_EQ(device->Reset(&parameters), S_OK);
    EXPECT_TRUE(fullScreen());
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetWindowDisplayMode(window, &mode), 0);
    EXPECT_EQ(mode.w, static_cast<int>(kWidth));
    EXPECT_EQ(mode.h, static_cast<int>(kHeight));
    // SDL's RGB888 is the 32-bit layout with an unused top byte, the counterpart of the X8R8G8B8
    // asked for above.
    EXPECT_EQ(mode.format, static_cast<Uint32>(SDL_PIXELFORMAT_RGB888));

    parameters.Windowed = 1;
    ASSERT_EQ(device->Reset(&parameters), S_OK);
    EXPECT_FALSE(fullScreen()) << "a windowed reset gives the display back";

    // Full screen is entered a second time so that the device's release has a display mode to give
    // back.
    parameters.Windowed = 0;
    ASSERT_EQ(device->Reset(&parameters), S_OK);
    ASSERT_TRUE(fullScreen());
    safeRelease(device);
    EXPECT_FALSE(fullScreen()) << "so does the device's end";
}

TEST_F(Frame, AGlContextIsNeverLostAndResetsToANewSizeKeepingManagedTextures)
{
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), S_OK);
    // Word 5 is pixel (1, 1) of the 4 by 4 level when rows are 16 bytes apart: 1 * 4 + 1. It is
    // looked up after the reset as row 1, column 1 with a pitch of 16.
    static_cast<std::uint32_t*>(locked.pBits)[5] = 0x11223344u;
    ASSERT_EQ(managed->UnlockRect(0), S_OK);
    // Moves the state off its default of 3, so that the check after the reset can tell a restored
    // value from an untouched one.
    ASSERT_EQ(device->SetRenderState(22, 1), S_OK);

    D3DPRESENT_PARAMETERS parameters = gl::glDevice(device)->presentParameters();
    parameters.BackBufferWidth = 32;
    parameters.BackBufferHeight = 16;
    // As with Direct3D, a default-pool object still held refuses the reset.
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, 0, 0, 0, &target, nullptr), S_OK);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    // Released before the back buffer is taken, so each of the two refusals has a single cause.
    target->Release();
    IDirect3DSurface9* oldBack = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &oldBack), S_OK);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL) << "the back buffer is still held";
    oldBack->Release();
    ASSERT_EQ(device->Reset(&parameters), S_OK);

    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), S_OK);
    // The depth-stencil surface has to follow the new size as well, because the copied parameters
    // still ask for an automatic one.
    for (IDirect3DSurface9* surface : {back, depth}) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(surface->GetDesc(&desc), S_OK);
        EXPECT_EQ(desc.Width, 32u);
        EXPECT_EQ(desc.Height, 16u);
    }
    EXPECT_EQ(glDevice().renderStates().at(22), 3u) << "states are back to their defaults";
    const auto level = gl::imageOfTexture(managed)->readBack(0, 0);
    EXPECT_EQ(pixelAt(level, 16, 1, 1), 0x11223344u) << "the managed texture kept its picture";

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), S_OK);
    std::size_t pitch = 0;
    const auto picture = readSurface(back, &pitch, "after-reset");
    EXPECT_EQ(pitch, 32u * 4);
    EXPECT_EQ(pixelAt(picture, pitch, 31, 15) & 0xFFFFFFu, kBlue & 0xFFFFFFu);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    int width = 0;
    int height = 0;
    const auto shown = readWindow(&width, &height, "window-after-reset");
    // The window keeps its 64 by 32 pixels while the back buffer is 32 by 16. Pixel (63, 31) lies
    // beyond an unscaled copy, so blue there shows that Present stretched the picture.
    EXPECT_EQ(pixelAt(shown, kWidth * 4, kWidth - 1, kHeight - 1) & 0xFFFFFFu, kBlue & 0xFFFFFFu)
        << "the smaller back buffer fills the window";
    back->Release();
    depth->Release();
    managed->Release();
}

} // namespace
} // namespace PixelTest
