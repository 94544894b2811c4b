#pragma once
// An effect of the data folder as the device runs it: "/<name>.fx" compiled, its programs
// relocated against the global constant tables of "/vs.sct" and "/ps.sct" and made on the device.
#include "platform/render/D3dxShader.h"
#include "platform/render/pixels/PixelFixture.h"
#include "render/ShaderConstantTable.h"
#include "render/ShaderConstantTableLoader.h"
#include "render/ShaderRelocation.h"

#include <gtest/gtest.h>

#include <cstdint>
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

} // namespace PixelTest
