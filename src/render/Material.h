#pragma once
#include "core/Vfs/ResourceBase.h"

namespace Render {

// The material manager's resource of one ".mat" file; its data is a MaterialData.
class Material : public Core::ResourceBase {
public:
    static constexpr const char* kTypeName = "Render::Material";
    using ResourceBase::ResourceBase;
};

} // namespace Render
