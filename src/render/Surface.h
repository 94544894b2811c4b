#pragma once
#include "core/ReferencedObject.h"

namespace Render {

// An off-screen surface made through the device (type "Render::Surface").
class Surface : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::Surface";
};

} // namespace Render
