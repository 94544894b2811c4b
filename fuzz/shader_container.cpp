// Shader containers come from the compiler and from the shader archives on disk. The constant
// table reader and the register relocation must refuse damaged containers without ending the
// process or reading past the bytes; whatever relocation accepts keeps a table the reader reads
// as before, with every register inside its file.
#include "core/RefPtr.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "platform/render/D3dxShader.h"
#include "render/DeviceObjects/StateSetStack.h"
#include "render/ShaderBindings.h"
#include "render/ShaderConstantTable.h"
#include "render/ShaderConstantTableLoader.h"
#include "render/ShaderRelocation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

Render::ShaderConstantTable* g_vertexGlobals = nullptr;
Render::ShaderConstantTable* g_pixelGlobals = nullptr;
Render::StateSetStack* g_stack = nullptr;

void quiet(std::uint32_t, int, const char*, int) {}

// The constant table of the code, each description read through; false when it is refused.
bool readTable(const std::vector<std::uint8_t>& code, std::vector<D3DXCONSTANT_DESC>& descriptions)
{
    ID3DXConstantTable* table = nullptr;
    if (FAILED(D3DXGetShaderConstantTableEx(reinterpret_cast<const DWORD*>(code.data()),
                                            static_cast<UINT>(code.size()), 0, &table))) {
        return false;
    }
    D3DXCONSTANTTABLE_DESC desc;
    table->GetDesc(&desc);
    volatile std::size_t touched = std::strlen(desc.Creator);
    for (UINT i = 0; i < desc.Constants; ++i) {
        D3DXCONSTANT_DESC constant;
        UINT count = 1;
        if (FAILED(table->GetConstantDesc(table->GetConstant(nullptr, i), &constant, &count))) {
            __builtin_trap();
        }
        touched = touched + std::strlen(constant.Name);
        if (constant.DefaultValue != nullptr && constant.RegisterCount > 0) {
            const auto* bytes = static_cast<const std::uint8_t*>(constant.DefaultValue);
            touched = touched + bytes[constant.RegisterCount * 16 - 1];
        }
        descriptions.push_back(constant);
    }
    table->Release();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Core::replaceReportSink(&quiet);
    auto* strings = new Core::StringDatabase();
    Core::StringDatabase::replaceInstance(strings);
    strings->removeReference(); // the singleton's reference keeps it
    g_vertexGlobals = new Render::ShaderConstantTable();
    Render::ShaderConstantTableLoader::parse("g_ViewProjection,4\ng_View,4\ng_Time,1\ng_wind,1\n", *g_vertexGlobals,
                                             Render::ShaderConstantTable::kVertexRegisterCount);
    g_pixelGlobals = new Render::ShaderConstantTable();
    Render::ShaderConstantTableLoader::parse("g_Time,1\ng_fogColor,1\nshdw,s\n", *g_pixelGlobals,
                                             Render::ShaderConstantTable::kPixelRegisterCount);
    g_stack = new Render::StateSetStack();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t liveBefore = d3dLiveObjectCount();
    const std::vector<std::uint8_t> original(data, data + size);
    std::vector<D3DXCONSTANT_DESC> before;
    const bool readable = readTable(original, before);

    std::vector<std::uint8_t> code = original;
    const bool vertex = size >= 4 && data[3] == 0xFF && data[2] == 0xFE;
    Render::ShaderConstantTable local;
    if (Render::relocateShader(code, local, vertex ? *g_vertexGlobals : *g_pixelGlobals)) {
        std::vector<D3DXCONSTANT_DESC> after;
        if (readTable(code, after) != readable || after.size() != before.size()) {
            __builtin_trap(); // relocation changed what the table reader makes of the code
        }
        for (const D3DXCONSTANT_DESC& constant : after) {
            const UINT file = constant.RegisterSet == D3DXRS_SAMPLER ? 16u : vertex ? 256u : 32u;
            const bool moved = constant.RegisterSet == D3DXRS_FLOAT4 || constant.RegisterSet == D3DXRS_SAMPLER;
            if (moved && constant.RegisterIndex + constant.RegisterCount > file) {
                __builtin_trap();
            }
        }
        if (local.registerValues().size() != local.registerEnd() || local.samplers().size() > 6) {
            __builtin_trap();
        }
        Render::ShaderBindings::ConstantValues values;
        Render::ShaderBindings::buildConstantValues(values, local, *g_stack);
        Render::ShaderBindings::TextureBindings textures;
        Render::ShaderBindings::buildTextureBindings(textures, local, *g_stack);
    } else if (code != original) {
        __builtin_trap(); // a refused shader is left as it was
    }
    if (d3dLiveObjectCount() != liveBefore) {
        __builtin_trap();
    }
    return 0;
}
