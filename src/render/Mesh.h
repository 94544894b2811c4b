#pragma once
#include "core/ReferencedObject.h"

namespace Render {

// Geometry a unit draws. Its streams, parts and readiness come with the meshes themselves.
class Mesh : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::Mesh";
};

} // namespace Render
