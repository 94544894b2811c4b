#pragma once
#include "core/ReferencedObject.h"

namespace Render {

// A keyed collection of shader parameters (made through the device, type "Render::StateSet").
// Its parameters and revision come with the state sets themselves.
class StateSet : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::StateSet";
};

} // namespace Render
