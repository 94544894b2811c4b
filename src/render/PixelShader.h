#pragma once
#include "core/Vfs/ResourceBase.h"

namespace Render {

// The pixel-shader manager's resource of one shader file.
class PixelShader : public Core::ResourceBase {
public:
    static constexpr const char* kTypeName = "Render::PixelShader";
    using ResourceBase::ResourceBase;
};

} // namespace Render
