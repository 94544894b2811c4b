#pragma once
#include "core/Vfs/ResourceBase.h"
#include "core/Vfs/ResourceManagerBase.h"

#include <cstdint>

namespace Render {

// What the device does with each of its shader, pipeline-state and material managers alike:
// the manager of one kind of device data with a default resource.
class DeviceDataManagerBase : public Core::ResourceManagerBase {
public:
    static constexpr std::uint32_t kMaterialManagerId = 0xFF800002u;
    static constexpr std::uint32_t kBlendStateManagerId = 0xFF800003u;
    static constexpr std::uint32_t kSamplerStateManagerId = 0xFF800004u;
    static constexpr std::uint32_t kDepthStencilStateManagerId = 0xFF800005u;
    static constexpr std::uint32_t kRasterStateManagerId = 0xFF800006u;
    static constexpr std::uint32_t kVertexShaderManagerId = 0xFF800007u;
    static constexpr std::uint32_t kPixelShaderManagerId = 0xFF800008u;

    // The default resource, or null.
    virtual Core::ResourceBase* defaultResource() const = 0;
    // Releases the default resource.
    virtual void dropDefault() = 0;
};

} // namespace Render
