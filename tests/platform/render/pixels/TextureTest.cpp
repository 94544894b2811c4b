/*
 * Checks textures, surfaces and copies made through the Direct3D 9 interface against what the GL
 * side holds. Each test creates resources on the fixture's device, writes them by lock, clear or
 * StretchRect, and compares bytes or single pixels read back through the GL image, a lock or the
 * back buffer picture. ASSERT guards the steps whose result later lines use, such as a pointer,
 * while EXPECT records a wrong value and carries on. Clears confined by the viewport serve as the
 * drawing, so the order of SetRenderTarget, SetViewport and Clear decides which pixels get which
 * colour. Refused calls are tested next to the accepted ones, with sizes and rectangles just past
 * a limit.
 */
#include "PixelFixture.h"

#include "platform/render/gl/GlTextures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace PixelTest {
namespace {

using Textures = PixelFixture;

// A byte pattern that differs per level and per byte.
std::vector<std::uint8_t> pattern(std::size_t bytes, UINT level)
{
    // With 7 odd, the values repeat only after 256 bytes, so a shifted row shows up. The level
    // moves the start: level 0 begins 3, 10, 17 and level 1 begins 64, 71, 78.
    std::vector<std::uint8_t> values(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        values[i] = static_cast<std::uint8_t>(i * 7 + level * 61 + 3);
    }
    return values;
}

// Creates one texture per table row, fills each level through a lock and expects GL to return the
// same bytes. The channel mapping is compared as a string; nothing is drawn with it.
TEST_F(Textures, LevelsOfEachFormatReachGlAsLockedAndSampleWithTheFormatsChannels)
{
    struct Case {
        D3DFORMAT format;
        // A case with levels 0 asks for the full mip chain; the loop below then expects 5 levels.
        UINT width, height, levels;
        // Bytes of the levels' rows and their count, as a lock hands them out.
        std::size_t pitch0, rows0;
        // One letter for each of red, green, blue and alpha as a shader reads them: a stored
        // channel, or a constant 0 or 1. L8 is kept in one red channel, so "rrr1" spreads it over
        // the colour and makes alpha opaque.
        const char* swizzle;
    };
    // Pitches are tight, without padding: L8 at width 6 gives 6. Block formats count rows of 4 x 4
    // blocks: DXT1 at 16 x 8 has 4 blocks of 8 bytes per row, so pitch 32 and 2 rows; DXT5 at 8 x
    // 8 has 2 blocks of 16 bytes, again 32 and 2.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 16, 8, 0, 64, 8, "rgba"},
        {D3DFMT_X8R8G8B8, 8, 8, 2, 32, 8, "rgb1"},
        {D3DFMT_L8, 6, 5, 3, 6, 5, "rrr1"},
        {D3DFMT_A8, 4, 4, 1, 4, 4, "000r"},
        {D3DFMT_DXT1, 16, 8, 0, 32, 2, "rgba"},
        {D3DFMT_DXT5, 8, 8, 2, 32, 2, "rgba"},
        {D3DFMT_R32F, 4, 2, 1, 16, 2, "r111"},
        {D3DFMT_A16B16G16R16F, 4, 4, 3, 32, 4, "rgba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(c.width, c.height, c.levels, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr),
                  S_OK);
        const gl::GlImage* image = gl::imageOfTexture(texture);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->swizzle(), c.swizzle);
        const UINT levels = texture->GetLevelCount();
        // The 5 fits both zero-level cases because they share one size: 16 x 8, 8 x 4, 4 x 2, 2 x
        // 1, 1 x 1. A new case with levels 0 and another size needs its own count.
        EXPECT_EQ(levels, c.levels == 0 ? 5u : c.levels) << "a full chain down to 1 x 1";
        for (UINT level = 0; level < levels; ++level) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), S_OK);
            if (level == 0) {
                EXPECT_EQ(static_cast<std::size_t>(locked.Pitch), c.pitch0);
            }
            // The level is read before it is written only to learn its size in bytes, which sets
            // the length of the pattern.
            const auto bytes = image->readBack(0, level).size();
            auto values = pattern(bytes, level);
            if (c.format == D3DFMT_A16B16G16R16F) {
                // Finite halves (1.0 and a little more), which GL keeps bit for bit.
                for (std::size_t i = 0; i + 1 < bytes; i += 2) {
                    // Low byte first, so element n becomes 0x3C00 + n. The 4 x 4 level has 64
                    // halves, 0x3C00 to 0x3C3F, all finite. Arbitrary pattern bytes could form
                    // NaNs, whose bits need not survive.
                    values[i] = static_cast<std::uint8_t>(i / 2);
                    values[i + 1] = 0x3C;
                }
            } else if (c.format == D3DFMT_R32F) {
                for (std::size_t i = 0; i + 3 < bytes; i += 4) {
                    // Multiples of 0.25 are exact in a float, so a bytewise comparison is fair.
                    // Level 0 holds 0 to 1.75 in 8 texels and level 1 starts at 0.25.
                    const float f = 0.25f * static_cast<float>(i / 4 + level);
                    std::memcpy(values.data() + i, &f, sizeof f);
                }
            }
            // One copy for the whole level, without stepping by the pitch: it relies on the locked
            // rows lying as tightly as those readBack returns.
            std::memcpy(locked.pBits, values.data(), values.size());
            ASSERT_EQ(texture->UnlockRect(level), S_OK);
            EXPECT_EQ(image->readBack(0, level), values) << "level " << level;
            if (level == 0) {
                EXPECT_EQ(bytes, c.pitch0 * c.rows0);
            }
        }
        texture->Release();
    }
}

// Covers locks that address only a part of a resource: a rectangle of a level, one face of a cube
// and one slice of a volume.
TEST_F(Textures, RectangleAndCubeFaceLocksPlaceTheirBytes)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    // Right and bottom are exclusive, so this is 4 x 2 pixels, x 4 to 7 and y 2 to 3.
    const RECT rect{4, 2, 8, 4};
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), S_OK);
    for (int row = 0; row < 2; ++row) {
        // pBits points at the rectangle's own top left pixel, while Pitch is still that of the
        // whole level, so rows must be stepped by Pitch and not by the rectangle's width.
        auto* pixels = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + row * locked.Pitch);
        for (int x = 0; x < 4; ++x) {
            pixels[x] = 0xFF000000u | static_cast<std::uint32_t>(row * 16 + x);
        }
    }
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    const auto level = gl::imageOfTexture(texture)->readBack(0, 0);
    // 64 is the row length in bytes, 16 pixels of 4. Pixel (7, 3) is row 1, x 3 of the rectangle,
    // hence 16 + 3 = 0x13. The neighbours at (3, 2) and (8, 3) must still be zero, which shows the
    // write stayed inside.
    EXPECT_EQ(pixelAt(level, 64, 4, 2), 0xFF000000u);
    EXPECT_EQ(pixelAt(level, 64, 7, 3), 0xFF000013u);
    EXPECT_EQ(pixelAt(level, 64, 3, 2), 0u);
    EXPECT_EQ(pixelAt(level, 64, 8, 3), 0u);
    // The right edge 17 is one past the width of 16; the other edges are within the level.
    const RECT outside{12, 4, 17, 8};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "no such level";
    texture->Release();

    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), S_OK);
    ASSERT_EQ(cube->LockRect(3, 0, &locked, nullptr, 0), S_OK);
    static_cast<std::uint32_t*>(locked.pBits)[0] = 0xFFABCDEFu;
    ASSERT_EQ(cube->UnlockRect(3, 0), S_OK);
    const gl::GlImage* faces = gl::imageOfTexture(cube);
    // All six faces are read, so a write landing on a wrong face, or on several, fails too.
    for (UINT face = 0; face < 6; ++face) {
        EXPECT_EQ(pixelAt(faces->readBack(face, 0), 16, 0, 0), face == 3 ? 0xFFABCDEFu : 0u) << "face " << face;
    }
    cube->Release();

    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 2, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &volume, nullptr), S_OK);
    D3DLOCKED_BOX box;
    ASSERT_EQ(volume->LockBox(0, &box, 0), S_OK);
    EXPECT_EQ(box.RowPitch, 4);
    EXPECT_EQ(box.SlicePitch, 16);
    // Slice 1, row 1, x 1: 16 + 4 + 1 = 21, the index read back below.
    static_cast<std::uint8_t*>(box.pBits)[16 + 5] = 0x5A;
    ASSERT_EQ(volume->UnlockBox(0), S_OK);
    EXPECT_EQ(gl::imageOfTexture(volume)->readBack(0, 0)[21], 0x5A);
    volume->Release();
}

// Clears a target texture in two colours and reads it through a lock, which must show the drawn
// pixels with row 0 at the top, although GL counts its rows from the bottom.
TEST_F(Textures, ATargetTextureIsDrawnIntoAndReadBackThroughItsLevel)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
        S_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), S_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), S_OK);
    const D3DVIEWPORT9 half{0, 0, 8, 4, 0.0f, 1.0f};
    // Setting a render target resets the viewport to its full size, so this clear fills all 8 x 8
    // pixels. The next one is confined to the upper four rows, and has to come second.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), S_OK);
    ASSERT_EQ(device->SetViewport(&half), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<std::uint8_t> picture(static_cast<const std::uint8_t*>(locked.pBits),
                                      static_cast<const std::uint8_t*>(locked.pBits) + 8 * 8 * 4);
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    // Row 3 is the last white one and row 4 the first that keeps the earlier colour, so an
    // upside-down or off-by-one viewport fails.
    EXPECT_EQ(pixelAt(picture, 32, 7, 3), 0xFFFFFFFFu) << "the top rows";
    EXPECT_EQ(pixelAt(picture, 32, 0, 4), 0xFF336699u);
    level->Release();
    texture->Release();
}

TEST_F(Textures, TheBackBufferIsCopiedIntoATargetTextureWithPointFiltering)
{
    // The back buffer (64 x 32): its top half white, its bottom half blue.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    const D3DVIEWPORT9 top{0, 0, kWidth, kHeight / 2, 0.0f, 1.0f};
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3366CCu, 1.0f, 0), S_OK);
    ASSERT_EQ(device->SetViewport(&top), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), S_OK);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
        S_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), S_OK);
    // 64 x 32 shrinks by 4 in both directions, so the white rows 0 to 15 become rows 0 to 3 of the
    // texture.
    ASSERT_EQ(device->StretchRect(back, nullptr, level, nullptr, D3DTEXF_POINT), S_OK);
    // A part of it into the target's left quarter: the blue of the back buffer's lower left.
    const RECT lowerLeft{0, 16, 8, 32};
    const RECT leftQuarter{0, 0, 4, 8};
    ASSERT_EQ(device->StretchRect(back, &lowerLeft, level, &leftQuarter, D3DTEXF_POINT), S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<std::uint8_t> picture(static_cast<const std::uint8_t*>(locked.pBits),
                                      static_cast<const std::uint8_t*>(locked.pBits) + 16 * 8 * 4);
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    EXPECT_EQ(pixelAt(picture, 64, 10, 1), 0xFFFFFFFFu) << "the top rows stay on top";
    EXPECT_EQ(pixelAt(picture, 64, 10, 6), 0xFF3366CCu) << "the bottom rows";
    // The first copy left this pixel white; only the second one, from source rows 16 to 31, can
    // turn it blue.
    EXPECT_EQ(pixelAt(picture, 64, 1, 1), 0xFF3366CCu) << "the copied part";

    // The back buffer is the device's first target again for the next draw.
    ASSERT_EQ(device->SetViewport(&top), S_OK);
    // Shows that the copies did not leave the texture bound as the place drawn into: the green has
    // to arrive in the back buffer.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), S_OK);
    UINT width = 0;
    UINT height = 0;
    const auto frame = backBufferPicture(device, &width, &height);
    ASSERT_EQ(width, kWidth);
    EXPECT_EQ(pixelAt(frame, kWidth * 4, 3, 3), 0xFF00FF00u);

    // One pixel wider than the 64 of the back buffer. The calls after it try a surface copied onto
    // itself, a null destination and a second back buffer.
    const RECT outside{0, 0, 65, 32};
    EXPECT_EQ(device->StretchRect(back, &outside, level, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(level, nullptr, level, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(back, nullptr, nullptr, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);
    level->Release();
    texture->Release();
    back->Release();
}

// Targets smaller and larger than the back buffer, each drawn into at its own size.
class StretchedTargets : public PixelFixture, public ::testing::WithParamInterface<std::pair<UINT, UINT>> {};

// Draws a red target with a green quarter, stretches it over the back buffer and probes both sides
// of the colour edge and the far corner.
TEST_P(StretchedTargets, ATargetDrawnAtItsOwnSizeIsStretchedOverTheWholeBackBuffer)
{
    const auto [targetWidth, targetHeight] = GetParam();
    // The target drawn into at its own size, red, with its top left quarter green.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(targetWidth, targetHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
        S_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), S_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), S_OK);
    // Without the back buffer's depth: a depth buffer smaller than the target would bound the
    // area drawn into.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), S_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), S_OK);
    const D3DVIEWPORT9 whole{0, 0, targetWidth, targetHeight, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&whole), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), S_OK);
    const D3DVIEWPORT9 quarter{0, 0, targetWidth / 2, targetHeight / 2, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&quarter), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), S_OK);

    // Back to the 64 x 32 back buffer, blue, and the target stretched over all of it.
    ASSERT_EQ(device->SetRenderTarget(0, back), S_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), S_OK);
    depth->Release();
    // The viewport was reset to the back buffer's size by SetRenderTarget, so blue covers
    // everything and any pixel the stretch misses stays blue.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), S_OK);
    ASSERT_EQ(device->StretchRect(level, nullptr, back, nullptr, D3DTEXF_POINT), S_OK);
    UINT width = 0;
    UINT height = 0;
    const auto frame = backBufferPicture(device, &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    EXPECT_EQ(pixelAt(frame, kWidth * 4, 1, 1), 0xFF00FF00u) << "the green quarter at the top left";
    // The probes keep clear of the edge because odd sizes round. For 107 x 50 the quarter is 53 x
    // 25, ending near x 31.7 and y 16 on the back buffer: (30, 14) is inside and (34, 18) outside
    // for all three sizes.
    EXPECT_EQ(pixelAt(frame, kWidth * 4, 30, 14), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(frame, kWidth * 4, 34, 18), 0xFFFF0000u) << "red beyond the quarter";
    EXPECT_EQ(pixelAt(frame, kWidth * 4, kWidth - 1, kHeight - 1), 0xFFFF0000u) << "up to the far corner";
    back->Release();
    level->Release();
    texture->Release();
}

// 48 x 24 is enlarged and 96 x 48 reduced, both in the back buffer's 2:1 shape. 107 x 50 has an
// odd width and a different scale in each direction.
INSTANTIATE_TEST_SUITE_P(Sizes, StretchedTargets,
                         ::testing::Values(std::pair<UINT, UINT>{48, 24}, std::pair<UINT, UINT>{96, 48},
                                           std::pair<UINT, UINT>{107, 50}));

// Asks the adapter which combinations it supports, then checks that the create calls refuse
// unsupported ones and leave the texture, volume and cube pointers null.
TEST_F(Textures, FormatsAndUsagesGlCannotTakeAreRefused)
{
    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT answer;
    };
    // The usage decides as much as the format: DXT1 is fine as a plain texture but not as a
    // target, and A8R8G8B8 is refused as a depth buffer.
    const Case cases[] = {
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, S_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, S_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_L8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8, S_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_DXT5, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, MAKEFOURCC('D', 'F', '1', '6'), D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_SURFACE, MAKEFOURCC('I', 'N', 'S', 'T'), D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adapter->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.answer)
            << "usage " << c.usage << ", type " << c.type << ", format " << c.format;
    }

    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_DXT1, D3DPOOL_DEFAULT, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(
        device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3DERR_INVALIDCALL)
        << "targets live in the default pool";
    EXPECT_EQ(device->CreateTexture(1u << 20, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL)
        << "beyond GL's largest texture";
    EXPECT_EQ(texture, nullptr);
    IDirect3DVolumeTexture9* volume = nullptr;
    EXPECT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &volume, nullptr),
              D3DERR_INVALIDCALL);
    // 4 x 1536 x 133120 x 4 bytes is 3,271,557,120, so allocating first and checking the size
    // afterwards would be costly.
    EXPECT_EQ(device->CreateVolumeTexture(4, 1536, 133120, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &volume, nullptr),
              D3DERR_INVALIDCALL)
        << "beyond GL's largest volume, in system memory too (refused before its bytes are allocated)";
    EXPECT_EQ(volume, nullptr);
    IDirect3DCubeTexture9* cube = nullptr;
    // 12544 x 12544 x 4 bytes x 6 faces is 3,776,446,464. That still fits an unsigned 32-bit
    // count, so the refusal cannot come from a wrapped size.
    EXPECT_EQ(device->CreateCubeTexture(12544, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3DERR_INVALIDCALL)
        << "3.7 GB: more than one image may take, though each face is within GL's size";
    EXPECT_EQ(cube, nullptr);
    IDirect3DSurface9* surface = nullptr;
    // The two kinds of surface do not swap formats: a depth format is no colour target, and a
    // colour format no depth buffer.
    EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_D24S8, 0, 0, 0, &surface, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_A8R8G8B8, 0, 0, 0, &surface, nullptr), D3DERR_INVALIDCALL);
}

} // namespace
} // namespace PixelTest
