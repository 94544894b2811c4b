#pragma once
#include "core/Vfs/ResourceBase.h"

namespace Render {

// The texture manager's resource of one texture file.
class Texture : public Core::ResourceBase {
public:
    static constexpr const char* kTypeName = "Render::Texture";
    using ResourceBase::ResourceBase;
};

} // namespace Render
