#pragma once
#include <cstdint>

namespace Render {

// What the device tells its users about the adapter.
struct DeviceCaps {
    // Always 3.
    std::uint32_t flags = 0;
    // 0; 1 with more than 0xFFFF primitives a draw; 2 when in addition vertex shaders are 3.0.
    std::uint32_t shaderLevel = 0;
    std::uint32_t maxTextureWidth = 0;
    // Always 1.
    std::uint32_t reserved = 0;
    std::uint32_t instancing = 0;
};

} // namespace Render
