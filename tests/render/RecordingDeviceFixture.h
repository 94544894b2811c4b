#pragma once
// A recording device for renderer tests: the call log starts empty, and every seam object made
// during a test must be gone again when it ends.
#include "platform/render/RecordingDevice.h"
#include "support/RecordingDeviceSetup.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace RenderTest {

class RecordingDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d::resetScript();
        m_liveAtStart = d3dLiveObjectCount();
        m_setup.emplace(640, 480);
        ASSERT_TRUE(m_setup->made());
        adapter = m_setup->adapter;
        device = m_setup->device;
        backBuffer = m_setup->backBuffer;
        depthStencil = m_setup->depthStencil;
        d3d::callLog().clear();
    }

    void TearDown() override
    {
        m_setup.reset();
        adapter = nullptr;
        device = nullptr;
        backBuffer = nullptr;
        depthStencil = nullptr;
        d3d::callLog().enabled = true;
        EXPECT_EQ(d3dLiveObjectCount(), m_liveAtStart) << "a seam object was not released";
        d3d::resetScript();
    }

    // The log's name of an object: "#<handle>" or "null".
    static std::string name(const IUnknown* object)
    {
        return object != nullptr ? "#" + std::to_string(object->handle()) : std::string("null");
    }

    // The log lines since the last call (or the set-up), and a fresh log.
    static std::vector<std::string> takeLog()
    {
        std::vector<std::string> lines = std::move(d3d::callLog().lines);
        d3d::callLog().clear();
        return lines;
    }

    IDirect3DTexture9* makeTexture(D3DPOOL pool, DWORD usage = 0)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(16, 16, 1, usage, D3DFMT_A8R8G8B8, pool, &texture, nullptr), S_OK);
        return texture;
    }

    IDirect3DVertexDeclaration9* makeDeclaration(std::uint16_t stride)
    {
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, 5, 0},
                                              {1, stride, D3DDECLTYPE_D3DCOLOR, 0, 10, 0},
                                              D3DDECL_END()};
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(device->CreateVertexDeclaration(elements, &declaration), S_OK);
        return declaration;
    }

    IDirect3D9* adapter = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* depthStencil = nullptr;

private:
    std::optional<TestSupport::RecordingDeviceSetup> m_setup;
    std::size_t m_liveAtStart = 0;
};

} // namespace RenderTest
