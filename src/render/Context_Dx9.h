#pragma once
#include "core/ReferencedObject.h"
#include "render/Context.h"

#include <cstdint>

namespace Render {

class Device;

// The render pass the Direct3D 9 device makes; the frame builder compiles it.
class Context_Dx9 final : public Context {
public:
    // The device's creator of "Render::Context": a new pass, not initialised.
    static Core::ReferencedObject* create(Device* device, std::uint32_t argument);
};

} // namespace Render
