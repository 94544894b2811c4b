#pragma once
#include "core/Vfs/ResourceBase.h"

namespace Render {

// The vertex-shader manager's resource of one shader file.
class VertexShader : public Core::ResourceBase {
public:
    static constexpr const char* kTypeName = "Render::VertexShader";
    using ResourceBase::ResourceBase;
};

} // namespace Render
