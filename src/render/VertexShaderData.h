#pragma once
#include "render/ShaderData.h"

namespace Render {

// The loaded form of a vertex shader file.
class VertexShaderData : public ShaderData<IDirect3DVertexShader9> {};

} // namespace Render
