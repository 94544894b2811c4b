#pragma once
#include "render/VertexShader.h"

namespace Render {

// The vertex-shader manager's resource of the Direct3D 9 device.
class VertexShader_Dx9 : public VertexShader {
public:
    using VertexShader::VertexShader;

    // Asks the manager to read the shader's file again.
    bool reload() { return manager()->reload(id()); }
};

} // namespace Render
