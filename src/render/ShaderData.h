#pragma once
#include "platform/render/D3d9.h"
#include "platform/render/D3dxShader.h"
#include "render/ShaderConstantTable.h"

#include <utility>
#include <vector>

namespace Render {

// What a shader manager makes of a shader file: the Direct3D shader of the relocated code, its
// constant table, the shader's own constants laid out after the global ones, and the handles of
// its constants and samplers by interned name. Holds one reference to each Direct3D object.
template <class Shader>
class ShaderData {
public:
    using Handle = std::pair<const char*, D3DXHANDLE>;

    ShaderData() = default;
    ~ShaderData()
    {
        safeRelease(constantTable);
        safeRelease(shader);
    }
    ShaderData(const ShaderData&) = delete;
    ShaderData& operator=(const ShaderData&) = delete;

    ID3DXConstantTable* constantTable = nullptr;
    ShaderConstantTable ownTable;
    // Every constant outside the sampler register set, and every sampler, in table order.
    std::vector<Handle> constants;
    std::vector<Handle> samplers;
    Shader* shader = nullptr;
};

} // namespace Render
