#pragma once
#include "core/Vfs/ResourceBase.h"

namespace Render {

// The vertex-buffer manager's resource of one ".vbuf" file.
class VertexBuffer : public Core::ResourceBase {
public:
    static constexpr const char* kTypeName = "Render::VertexBuffer";
    using ResourceBase::ResourceBase;
};

} // namespace Render
