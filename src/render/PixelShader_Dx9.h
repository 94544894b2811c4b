#pragma once
#include "render/PixelShader.h"

namespace Render {

// The pixel-shader manager's resource of the Direct3D 9 device.
class PixelShader_Dx9 : public PixelShader {
public:
    using PixelShader::PixelShader;

    // Asks the manager to read the shader's file again.
    bool reload() { return manager()->reload(id()); }
};

} // namespace Render
