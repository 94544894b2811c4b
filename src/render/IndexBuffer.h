#pragma once
#include "core/Vfs/ResourceBase.h"

namespace Render {

// The index-buffer manager's resource of one ".ibuf" file.
class IndexBuffer : public Core::ResourceBase {
public:
    static constexpr const char* kTypeName = "Render::IndexBuffer";
    using ResourceBase::ResourceBase;
};

} // namespace Render
