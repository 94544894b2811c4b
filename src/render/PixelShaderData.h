#pragma once
#include "render/ShaderData.h"

namespace Render {

// The loaded form of a pixel shader file.
class PixelShaderData : public ShaderData<IDirect3DPixelShader9> {};

} // namespace Render
