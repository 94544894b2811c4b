/*
 * Checks that a system-memory colour surface holds what is written through LockRect and can then
 * serve as the cursor, and that a hot spot past the edge, a null surface, a depth format and the
 * managed pool are refused.
 */
#include "PixelFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace PixelTest {
namespace {

using Cursors = PixelFixture;

// Plain surfaces live in either pool and keep what was written into them; the cursor is made of
// a colour surface, with its hot spot inside it.
TEST_F(Cursors, APlainSurfaceBecomesTheCursorWithItsHotSpotInside)
{
    IDirect3DSurface9* picture = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &picture, nullptr), S_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(picture->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(desc.Width, 8u);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(picture->LockRect(&locked, nullptr, 0), S_OK);
    for (UINT y = 0; y < 4; ++y) {
        // Rows start Pitch bytes apart, which may be more than 8 * 4 = 32, so the pointer steps by
        // Pitch and not by the width.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < 8; ++x) {
            row[x] = x == y ? 0xFF202020u : 0x00000000u;
        }
    }
    ASSERT_EQ(picture->UnlockRect(), S_OK);
    ASSERT_EQ(picture->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    // One pitch down and 4 bytes in is pixel (1, 1), on the opaque diagonal the loop wrote.
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + locked.Pitch + 4),
              0xFF202020u);
    ASSERT_EQ(picture->UnlockRect(), S_OK);

    EXPECT_EQ(device->SetCursorProperties(1, 1, picture), S_OK);
    // (7, 3) is the last pixel of the 8 by 4 picture; in the next call x = 8 is the first column
    // past it.
    EXPECT_EQ(device->SetCursorProperties(7, 3, picture), S_OK) << "a second cursor replaces the first";
    EXPECT_EQ(device->SetCursorProperties(8, 0, picture), D3DERR_INVALIDCALL) << "the hot spot lies outside";
    EXPECT_EQ(device->SetCursorProperties(0, 0, nullptr), D3DERR_INVALIDCALL);

    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_D24S8, D3DPOOL_DEFAULT, &depth, nullptr), S_OK);
    // (0, 0) lies inside this 8 by 8 surface, so the format alone is what gets refused.
    EXPECT_EQ(device->SetCursorProperties(0, 0, depth), D3DERR_INVALIDCALL) << "not a colour picture";
    IDirect3DSurface9* managed = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(managed, nullptr);
    safeRelease(depth);
    safeRelease(picture);
}

} // namespace
} // namespace PixelTest
