/*
 * Checks a Direct3D 9 device that writes calls to a log and takes some of its answers from a
 * script. The script and the log are global, so the fixture resets both before a test and the
 * script again afterwards. Tests set up the script first, then call the device, and compare the
 * return codes, the log lines or the device's recorded state. Objects are counted while they live,
 * so each fixture test has to release what it creates before TearDown compares the count with the
 * one from SetUp.
 */
#include "platform/render/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives each test a new adapter and a windowed 640x480 device with an automatic depth buffer. Both
// pointers belong to the fixture, and tests release only the objects they make themselves.
class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d::resetScript();
        d3d::callLog().clear();
        // Taken before the adapter and the device exist, so the check in TearDown covers them as
        // well.
        m_liveAtStart = d3dLiveObjectCount();
        adapter = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters;
        parameters.BackBufferWidth = 640;
        parameters.BackBufferHeight = 480;
        parameters.Windowed = 1;
        parameters.EnableAutoDepthStencil = 1;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(adapter->CreateDevice(0, D3DDEVTYPE_NULLREF, nullptr, 0x20, &parameters, &device), S_OK);
    }

    void TearDown() override
    {
        safeRelease(device);
        safeRelease(adapter);
        EXPECT_EQ(d3dLiveObjectCount(), m_liveAtStart) << "a seam object was not released";
        // The script outlives the fixture, so a setting such as failQueries would otherwise reach
        // the next test.
        d3d::resetScript();
    }

    IDirect3D9* adapter = nullptr;
    IDirect3DDevice9* device = nullptr;

private:
    std::size_t m_liveAtStart = 0;
};

// A handle is a 32-bit number that stands for a live object, with 0 for null in both directions.
// It leads back to its object until the last reference is gone.
TEST_F(RecordingDeviceTest, HandlesNameLiveObjectsAndAreReusedAfterRelease)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), S_OK);
    const std::uint32_t handle = buffer->handle();
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(d3dHandleObject<IDirect3DVertexBuffer9>(handle), buffer);
    EXPECT_EQ(d3dHandleOf(nullptr), 0u);
    EXPECT_EQ(d3dObjectOfHandle(0), nullptr);

    buffer->AddRef();
    // AddRef raised the count to 2, so this Release returns 1 and the object keeps its handle. The
    // Release after it is the last one, and from then on only the number in handle may be used,
    // not the pointer.
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(d3dHandleObject<IDirect3DVertexBuffer9>(handle), buffer);
    buffer->Release();
    EXPECT_EQ(d3dObjectOfHandle(handle), nullptr);

    IDirect3DIndexBuffer9* next = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(16, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &next, nullptr), S_OK);
    // Handles are shared between types: an index buffer now has the number the vertex buffer had.
    // A handle kept past its object's release can therefore name a different object.
    EXPECT_EQ(next->handle(), handle) << "the freed handle is given out again";
    next->Release();
}

TEST_F(RecordingDeviceTest, LocksHandOutRealMemoryThatKeepsItsContents)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(32, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr), S_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(8, 8, &data, 0), S_OK);
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL) << "locked twice";
    // The refused second Lock was given the same variable, so this write depends on a failed Lock
    // leaving the pointer from the first one alone.
    std::memcpy(data, "abcdefgh", 8);
    ASSERT_EQ(buffer->Unlock(), S_OK);
    // Offset 0 with size 0 locks the whole buffer, so data now points at byte 0 and the text is
    // found 8 bytes further on.
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(std::memcmp(static_cast<char*>(data) + 8, "abcdefgh", 8), 0);
    buffer->Unlock();
    // 30 + 4 = 34, which is more than the 32 bytes of the buffer.
    EXPECT_EQ(buffer->Lock(30, 4, &data, 0), D3DERR_INVALIDCALL) << "past the end";
    buffer->Release();

    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full mip chain: 16x8, 8x4, 4x2, 2x1 and 1x1, five levels in
    // all.
    ASSERT_EQ(device->CreateTexture(16, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), S_OK);
    // Level 1 is 8 pixels wide with 4 bytes each, which gives rows of 32 bytes.
    EXPECT_EQ(locked.Pitch, 32);
    // Level 1 has 4 rows, so byte 32 * 4 - 1 = 127 is its last one. Writing there shows that the
    // locked memory covers the whole level.
    static_cast<std::uint8_t*>(locked.pBits)[32 * 4 - 1] = 7;
    texture->UnlockRect(1);
    texture->Release();
}

TEST_F(RecordingDeviceTest, ResetIsRefusedWhileDefaultPoolObjectsLiveAndManagedOnesSurvive)
{
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, 0, 0, 0, &target, nullptr), S_OK);
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), S_OK);
    // Only the render target counts. The managed texture does not, and neither do the device's own
    // back buffer and depth buffer while no caller holds them.
    EXPECT_EQ(d3d::recordingDevice(device)->liveDefaultPoolObjects(), 1u);

    D3DPRESENT_PARAMETERS parameters = d3d::recordingDevice(device)->presentParameters();
    parameters.BackBufferWidth = 800;
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);

    IDirect3DSurface9* backBuffer = nullptr;
    // GetRenderTarget hands out a reference that the caller must release. While it is held, Reset
    // stays refused even though the target created above is gone.
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), S_OK);
    target->Release();
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL) << "the back buffer is still held";
    backBuffer->Release();

    // Drops the lines of the earlier calls, so the line looked for below can only come from this
    // Reset.
    d3d::callLog().clear();
    EXPECT_EQ(device->Reset(&parameters), S_OK);
    // The width is the one changed above, while 480 is still the height from SetUp, carried over
    // by presentParameters. The result is logged at the end of the line in hexadecimal.
    EXPECT_TRUE(d3d::callLog().contains("Reset(800x480, format 0, windowed 1, refresh 0, interval 0x0) -> 0x00000000"));
    D3DSURFACE_DESC desc;
    // Fetched again after the Reset, since the old reference had to be given up and the new back
    // buffer has the new width.
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), S_OK);
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    backBuffer->Release();
    EXPECT_EQ(managed->GetLevelCount(), 1u);
    managed->Release();
}

TEST_F(RecordingDeviceTest, ScriptedLossAndQueriesAnswerInOrder)
{
    // Each call uses up one scripted result, and an empty list answers S_OK. One entry therefore
    // makes the first Present fail and the second succeed.
    d3d::script().presentResults = {D3DERR_DEVICELOST};
    d3d::script().cooperativeResults = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);

    // The number of GetData calls that answer S_FALSE before the result is ready: with 2, the
    // third call returns S_OK and the pixel count.
    d3d::script().occlusionPolls = 2;
    d3d::script().occlusionPixels = 1234;
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), S_OK);
    query->Issue(D3DISSUE_BEGIN);
    query->Issue(D3DISSUE_END);
    DWORD pixels = 0;
    EXPECT_EQ(query->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH), S_FALSE);
    EXPECT_EQ(query->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH), S_FALSE);
    EXPECT_EQ(query->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(pixels, 1234u);
    query->Release();

    d3d::script().failQueries = true;
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3DERR_NOTAVAILABLE);
    // query still held the address of the released query before this call, so null shows that a
    // failed CreateQuery clears the output pointer.
    EXPECT_EQ(query, nullptr);
}

TEST_F(RecordingDeviceTest, StateBlocksReplayTheStatesRecordedIntoThem)
{
    ASSERT_EQ(device->BeginStateBlock(), S_OK);
    // Between BeginStateBlock and EndStateBlock, state calls go into the block and leave the
    // device's own states as they were.
    device->SetRenderState(27, 1);
    device->SetSamplerState(2, 10, 4);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), S_OK);
    EXPECT_FALSE(d3d::recordingDevice(device)->renderStates().contains(27)) << "recorded, not applied";

    d3d::callLog().clear();
    block->Apply();
    const std::vector<std::string> expected = {"StateBlock.Apply(#" + std::to_string(block->handle()) + ")",
                                               "SetRenderState(27, 1)", "SetSamplerState(2, 10, 4)"};
    // Apply logs itself first and then each recorded state as an ordinary call, in the order of
    // recording. Comparing the complete log also rules out extra calls.
    EXPECT_EQ(d3d::callLog().lines, expected);
    block->Release();
}

TEST_F(RecordingDeviceTest, DeclarationsKeepTheirElementsWithTheEndMarker)
{
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0}, {0, 12, D3DDECLTYPE_FLOAT2, 0, 5, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), S_OK);
    UINT count = 0;
    // With a null array the call only reports the size: two elements and the end marker make 3.
    ASSERT_EQ(declaration->GetDeclaration(nullptr, &count), S_OK);
    EXPECT_EQ(count, 3u);
    D3DVERTEXELEMENT9 copy[MAXD3DDECLLENGTH];
    // count goes in as the room in copy, so the 3 left from the size query is replaced first.
    count = MAXD3DDECLLENGTH;
    ASSERT_EQ(declaration->GetDeclaration(copy, &count), S_OK);
    EXPECT_EQ(std::memcmp(copy, elements, sizeof elements), 0);
    declaration->Release();
}

// Runs without the fixture, so it has to reset the global script itself at both ends.
TEST(RecordingAdapterTest, AnswersFromTheScript)
{
    d3d::resetScript();
    d3d::script().modes[D3DFMT_X8R8G8B8] = {{800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 75, D3DFMT_X8R8G8B8}};
    // Refuses R32F as a render target only. The two CheckDeviceFormat calls below differ just in
    // usage, and so get different answers.
    d3d::script().checkFormat = [](DWORD usage, D3DRESOURCETYPE, D3DFORMAT format) {
        return usage == D3DUSAGE_RENDERTARGET && format == D3DFMT_R32F ? D3DERR_NOTAVAILABLE : S_OK;
    };
    IDirect3D9* adapter = Direct3DCreate9(D3D_SDK_VERSION);
    EXPECT_EQ(adapter->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 2u);
    EXPECT_EQ(adapter->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
    D3DDISPLAYMODE mode;
    // Modes come back in script order, so index 1 is the 1024x768 entry and index 2 is already
    // past the end.
    ASSERT_EQ(adapter->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), S_OK);
    EXPECT_EQ(mode.Width, 1024u);
    EXPECT_EQ(mode.RefreshRate, 75u);
    EXPECT_EQ(adapter->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 2, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(adapter->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                         D3DRTYPE_TEXTURE, D3DFMT_R32F),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(adapter->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_R32F), S_OK);

    d3d::script().createDeviceResult = D3DERR_NOTAVAILABLE;
    D3DPRESENT_PARAMETERS parameters;
    // Any address that is not null will do, as it is never followed. It lets the check below show
    // that a failed CreateDevice sets the pointer to null.
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(&parameters);
    EXPECT_EQ(adapter->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
    adapter->Release();
    d3d::resetScript();
}

} // namespace
