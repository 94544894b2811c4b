#pragma once

namespace Render {

// The register layout of shader constants and samplers: the global vertex and pixel tables,
// and one local table per shader.
class ShaderConstantTable {
public:
    ShaderConstantTable();
    ~ShaderConstantTable();
    ShaderConstantTable(const ShaderConstantTable&) = delete;
    ShaderConstantTable& operator=(const ShaderConstantTable&) = delete;
};

} // namespace Render
