#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Render {

// The camera of the reflection pass, mirrored at the water plane. Its passes share one
// depth-stencil target, "!UserRTDepthStencil", of the size last announced.
class MirrorCamera : public Core::ReferencedObject {
public:
    // The size of the shared depth-stencil target: kept, and the target made again at that size
    // when it exists and the size changed.
    static void setBackBufferSize(std::uint32_t width, std::uint32_t height);
    static std::uint32_t backBufferWidth();
    static std::uint32_t backBufferHeight();
};

} // namespace Render
