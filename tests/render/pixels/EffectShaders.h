#pragma once
// An effect of the data folder as the device runs it: "/<name>.fx" compiled, its programs
// relocated against the global constant tables of "/vs.sct" and "/ps.sct" and made on the device.
#include "platform/render/D3dxShader.h"
#include "platform/render/pixels/PixelFixture.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/ShaderConstantTable.h"
#include "render/ShaderConstantTableLoader.h"
#include "render/ShaderRelocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace PixelTest {

inline std::string dataFile(const char* path)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> compile(const std::string& source, const char* entry, const char* profile)
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result = D3DXCompileShader(source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr, entry,
                                             profile, D3DXSHADER_OPTIMIZATION_LEVEL3, &code, &errors, nullptr);
    EXPECT_EQ(result, S_OK) << (errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    safeRelease(errors);
    std::vector<std::uint8_t> bytes;
    if (code != nullptr) {
        const auto* begin = static_cast<const std::uint8_t*>(code->GetBufferPointer());
        bytes.assign(begin, begin + code->GetBufferSize());
    }
    safeRelease(code);
    return bytes;
}

struct EffectShaders {
    Render::ShaderConstantTable vertexGlobals;
    Render::ShaderConstantTable pixelGlobals;
    Render::ShaderConstantTable vertexLocals;
    Render::ShaderConstantTable pixelLocals;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;

    // Both programs of the effect file (e.g. "default.fx"); a failed step is a fatal failure.
    void load(IDirect3DDevice9* device, const char* file)
    {
        Render::ShaderConstantTableLoader::parse(dataFile("vs.sct"), vertexGlobals,
                                                 Render::ShaderConstantTable::kVertexRegisterCount);
        Render::ShaderConstantTableLoader::parse(dataFile("ps.sct"), pixelGlobals,
                                                 Render::ShaderConstantTable::kPixelRegisterCount);
        const std::string effect = dataFile(file);
        std::vector<std::uint8_t> vertexCode = compile(effect, "std_VS", "vs_2_0");
        std::vector<std::uint8_t> pixelCode = compile(effect, "std_PS", "ps_2_0");
        ASSERT_TRUE(Render::relocateShader(vertexCode, vertexLocals, vertexGlobals));
        ASSERT_TRUE(Render::relocateShader(pixelCode, pixelLocals, pixelGlobals));
        ASSERT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD*>(vertexCode.data()), &vertexShader), S_OK);
        ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(pixelCode.data()), &pixelShader), S_OK);
    }

    void release()
    {
        safeRelease(vertexShader);
        safeRelease(pixelShader);
    }

    // The device register of a constant of the vertex or pixel program: a global one's, or one
    // of the program's own after the global block.
    std::uint32_t vertexRegister(const char* name) const { return registerOf(vertexGlobals, vertexLocals, name); }
    std::uint32_t pixelRegister(const char* name) const { return registerOf(pixelGlobals, pixelLocals, name); }

private:
    static std::uint32_t registerOf(const Render::ShaderConstantTable& globals,
                                    const Render::ShaderConstantTable& locals, const char* name)
    {
        if (const std::int32_t global = globals.find(name); global >= 0) {
            return globals.entries()[static_cast<std::size_t>(global)].startRegister;
        }
        const std::int32_t local = locals.find(name);
        EXPECT_GE(local, 0) << name;
        return local < 0 ? 0 : locals.baseRegister() + locals.entries()[static_cast<std::size_t>(local)].startRegister;
    }
};

// A fixture drawing one mesh with one effect: the effect's programs, the mesh's vertex and
// 16-bit index buffers and its declaration, made in setUpMesh and released (and unbound) at the
// end; drawOnBackBuffer replays a command buffer onto the back buffer and reads it back.
class EffectFixture : public PixelFixture {
protected:
    // A failed step is a fatal failure; nothing is made without a device.
    void setUpMesh(const char* effect, const void* vertexData, UINT vertexBytes, const void* indexData,
                   UINT indexBytes, const D3DVERTEXELEMENT9* elements)
    {
        if (device == nullptr) {
            return;
        }
        shaders.load(device, effect);
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(device->CreateVertexBuffer(vertexBytes, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), S_OK);
        ASSERT_EQ(device->CreateIndexBuffer(indexBytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), S_OK);
        void* data = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &data, 0), S_OK);
        std::memcpy(data, vertexData, vertexBytes);
        ASSERT_EQ(vertices->Unlock(), S_OK);
        ASSERT_EQ(indices->Lock(0, 0, &data, 0), S_OK);
        std::memcpy(data, indexData, indexBytes);
        ASSERT_EQ(indices->Unlock(), S_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), S_OK);
    }

    void TearDown() override
    {
        if (device != nullptr) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetVertexDeclaration(nullptr);
            device->SetStreamSource(0, nullptr, 0, 0);
            device->SetIndices(nullptr);
        }
        shaders.release();
        safeRelease(vertices);
        safeRelease(indices);
        safeRelease(declaration);
        PixelFixture::TearDown();
    }

    // The back buffer's picture after the buffer's commands are replayed onto it.
    std::vector<std::uint8_t> drawOnBackBuffer(Render::CommandBuffer_Dx9& buffer, const std::string& frame)
    {
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* depth = nullptr;
        EXPECT_EQ(device->GetRenderTarget(0, &back), S_OK);
        EXPECT_EQ(device->GetDepthStencilSurface(&depth), S_OK);
        EXPECT_EQ(device->BeginScene(), S_OK);
        buffer.replay(device, back, depth);
        EXPECT_EQ(device->EndScene(), S_OK);
        std::size_t pitch = 0;
        auto picture = readSurface(back, &pitch, frame);
        EXPECT_EQ(pitch, kWidth * 4);
        safeRelease(depth);
        safeRelease(back);
        return picture;
    }

    EffectShaders shaders;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

} // namespace PixelTest
