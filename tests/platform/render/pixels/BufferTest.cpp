/*
 * Checks the buffers, draw calls and state blocks of the OpenGL device by looking at what arrived
 * in GL. Bytes are written through Lock and Unlock and then read back from the GL buffer, so a
 * missing or misplaced upload shows up as a difference. Draws are judged by their return codes, by
 * the GL error state and by a pixel of the back buffer. The device comes from PixelFixture, and
 * each test releases the objects it creates.
 */
#include "PixelFixture.h"

#include "platform/render/gl/GlBuffers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace PixelTest {
namespace {

using Buffers = PixelFixture;

// Reads the bytes from the GL buffer and not from the copy that Lock hands out, so the tests see
// the result of the upload. Vertex and index buffers both pass as IUnknown.
std::vector<std::uint8_t> glBytes(IUnknown* buffer) { return gl::storeOfBuffer(buffer)->readBack(); }

TEST_F(Buffers, LockedRangesReachGlAndReadOnlyLocksReadTheCopy)
{
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertices, nullptr), S_OK);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), S_OK);
    EXPECT_EQ(glBytes(vertices), std::vector<std::uint8_t>(64, 0)) << "a new buffer holds zeros";

    void* data = nullptr;
    // Locks bytes 16 to 31 only. The bytes on both sides must still be zero in GL after the
    // Unlock.
    ASSERT_EQ(vertices->Lock(16, 16, &data, 0), S_OK);
    std::memset(data, 0xAB, 16);
    ASSERT_EQ(vertices->Unlock(), S_OK);
    std::vector<std::uint8_t> expected(64, 0);
    std::fill(expected.begin() + 16, expected.begin() + 32, 0xAB);
    EXPECT_EQ(glBytes(vertices), expected);

    const std::uint16_t rect[6] = {0, 1, 2, 0, 2, 3};
    // Offset 0 and size 0 lock the whole buffer: six 16-bit indices, 12 bytes.
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, rect, sizeof rect);
    ASSERT_EQ(indices->Unlock(), S_OK);
    std::vector<std::uint8_t> indexBytes(12);
    std::memcpy(indexBytes.data(), rect, sizeof rect);
    EXPECT_EQ(glBytes(indices), indexBytes);

    // A read-only lock hands out the copy and uploads nothing.
    ASSERT_EQ(vertices->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
    // The buffer was created write-only, yet its copy can still be read and matches what GL holds.
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + 64),
              expected);
    ASSERT_EQ(vertices->Unlock(), S_OK);

    struct Refused {
        UINT offset, size;
    };
    // An offset of 65 lies past the end even with no size given, 60 + 8 = 68 exceeds the 64 bytes,
    // and 65 is too long from the start.
    for (const Refused r : {Refused{65, 0}, Refused{60, 8}, Refused{0, 65}}) {
        EXPECT_EQ(vertices->Lock(r.offset, r.size, &data, 0), D3DERR_INVALIDCALL) << r.offset << " + " << r.size;
    }
    // Size 0 means the rest of the buffer, which is nothing at offset 64. The lock succeeds and
    // has to be unlocked like any other, but nothing may be written through its pointer.
    ASSERT_EQ(vertices->Lock(64, 0, &data, 0), S_OK) << "an empty range at the end";
    EXPECT_EQ(vertices->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL) << "locked already";
    ASSERT_EQ(vertices->Unlock(), S_OK);
    EXPECT_EQ(vertices->Unlock(), D3DERR_INVALIDCALL);
    vertices->Release();
    indices->Release();
}

// A discarding lock replaces the GL storage, so bytes outside the locked range would be lost if
// only that range were uploaded. The full copy has to go into the new storage.
TEST_F(Buffers, ADiscardingLockGivesFreshStorageThatHoldsTheWholeCopy)
{
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(32, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dynamic,
                                         nullptr),
              S_OK);
    void* data = nullptr;
    ASSERT_EQ(dynamic->Lock(0, 0, &data, D3DLOCK_DISCARD), S_OK);
    std::memset(data, 0x11, 32);
    ASSERT_EQ(dynamic->Unlock(), S_OK);
    // Appending without overwriting, then discarding for a part only.
    ASSERT_EQ(dynamic->Lock(24, 8, &data, D3DLOCK_NOOVERWRITE), S_OK);
    std::memset(data, 0x22, 8);
    ASSERT_EQ(dynamic->Unlock(), S_OK);
    // Locks 8 of the 32 bytes, so the 0x11 and 0x22 bytes written earlier can reach the new
    // storage only from the copy.
    ASSERT_EQ(dynamic->Lock(8, 8, &data, D3DLOCK_DISCARD), S_OK);
    std::memset(data, 0x33, 8);
    ASSERT_EQ(dynamic->Unlock(), S_OK);

    // By range: bytes 0 to 7 are 0x11, 8 to 15 are 0x33, 16 to 23 are 0x11 again and 24 to 31 are
    // 0x22.
    std::vector<std::uint8_t> expected(32, 0x11);
    std::fill(expected.begin() + 8, expected.begin() + 16, 0x33);
    std::fill(expected.begin() + 24, expected.end(), 0x22);
    EXPECT_EQ(glBytes(dynamic), expected);
    dynamic->Release();
}

TEST_F(Buffers, DrawsWithoutAProgramDrawNothingAndLeaveGlWithoutError)
{
    // This clear gives the back buffer a known colour, which the pixel check at the end expects to
    // find unchanged.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060u, 1.0f, 0), S_OK);
    // A position, a colour and half-float texture coordinates in one stream; a second stream of
    // per-instance data.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, 10, 0},
                                          {0, 16, D3DDECLTYPE_FLOAT16_2, 0, 5, 0},
                                          {1, 0, D3DDECLTYPE_FLOAT4, 0, 5, 1},
                                          {0, 0, D3DDECLTYPE_FLOAT3, 0, 3, 1}, // no location: left out
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), S_OK);
    UINT count = 0;
    ASSERT_EQ(declaration->GetDeclaration(nullptr, &count), S_OK);
    // Five elements and the end marker. The element that gets no location in GL is still reported
    // by the declaration.
    EXPECT_EQ(count, 6u);
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DVertexBuffer9* instances = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(80, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), S_OK);
    ASSERT_EQ(device->CreateVertexBuffer(32, 0, 0, D3DPOOL_MANAGED, &instances, nullptr), S_OK);
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), S_OK);
    ASSERT_EQ(device->SetVertexDeclaration(declaration), S_OK);
    // A vertex takes 12 bytes of position, 4 of colour and 4 of half floats, 20 in all, so the
    // 80-byte buffer holds four. Stream 1 has 16 bytes per entry and holds two.
    ASSERT_EQ(device->SetStreamSource(0, vertices, 0, 20), S_OK);
    ASSERT_EQ(device->SetStreamSource(1, instances, 0, 16), S_OK);
    ASSERT_EQ(device->SetIndices(indices), S_OK);

    // Declaration, streams and indices are all set by now, so the missing BeginScene is the only
    // reason for the refusal.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "outside a scene";
    ASSERT_EQ(device->BeginScene(), S_OK);
    // Two triangles of a list need 6 indices, exactly what the 12-byte index buffer holds.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), S_OK);
    ASSERT_EQ(device->SetStreamSourceFreq(0, 0x40000000u | 2), S_OK);
    ASSERT_EQ(device->SetStreamSourceFreq(1, 0x80000001u), S_OK);
    // A strip of two triangles needs 4 indices. Starting at index 1 it reads 1 to 4, which stays
    // inside the 6 available.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 1, 0, 4, 1, 2), S_OK);
    // A fan of two triangles uses 4 vertices, the whole of stream 0.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), S_OK);
    ASSERT_EQ(device->SetIndices(nullptr), S_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL) << "no indices";
    ASSERT_EQ(device->EndScene(), S_OK);
    // Asked once after all the draws, so an error left by an earlier one shows up here too.
    EXPECT_EQ(gl::GlDevice::takeGlError(), 0u);

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
    std::size_t pitch = 0;
    const auto picture = readSurface(back, &pitch, "undrawn");
    // The mask drops the top byte, so alpha is not compared. The clear colour in the middle of the
    // picture shows that the accepted draws left it alone.
    EXPECT_EQ(pixelAt(picture, pitch, kWidth / 2, kHeight / 2) & 0xFFFFFFu, 0x204060u);
    back->Release();
    // The device holds references to what is bound, so the declaration and both streams are
    // unbound before their release below. The index buffer was already unbound for the refused
    // draw.
    ASSERT_EQ(device->SetVertexDeclaration(nullptr), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0, 0), S_OK);
    ASSERT_EQ(device->SetStreamSource(1, nullptr, 0, 0), S_OK);
    declaration->Release();
    vertices->Release();
    instances->Release();
    indices->Release();
}

TEST_F(Buffers, AStateBlockSetsItsRecordedStatesWhenApplied)
{
    constexpr D3DRENDERSTATETYPE kCullMode = 22;
    ASSERT_EQ(device->BeginStateBlock(), S_OK);
    ASSERT_EQ(device->SetRenderState(kCullMode, 1), S_OK);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), S_OK);
    // The state still has its earlier value of 3 after SetRenderState was given 1, because the
    // call went into the block. at() would throw for a state without an entry, so the device has
    // to hold a value for this one before anything applies it.
    EXPECT_EQ(glDevice().renderStates().at(kCullMode), 3u) << "recorded, not set";
    ASSERT_EQ(block->Apply(), S_OK);
    EXPECT_EQ(glDevice().renderStates().at(kCullMode), 1u);
    block->Release();
}

} // namespace
} // namespace PixelTest
