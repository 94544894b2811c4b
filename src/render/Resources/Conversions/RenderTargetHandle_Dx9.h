#pragma once
#include "render/Resources/Conversions/RenderTargetHandle.h"

#include <cstdint>
#include <string>

namespace Render {

// Parses a render-target text ("format", "usage", "width", "height") into the 32-byte
// Direct3D 9 surface description: format, resource type 3 (texture), usage, pool 0,
// multisample type and quality 0, width, height. A key left out stores format 0xFFFFFFFF,
// usage dynamic (512), width or height 0.
class RenderTargetHandle_Dx9 : public RenderTargetHandle {
public:
    static constexpr const char* kSourceFile = ".\\Resources\\Conversions\\RenderTargetHandle_Dx9";
    static constexpr std::uint32_t kDescriptionSize = 32;
    static constexpr std::uint32_t kResourceTypeTexture = 3;
    static constexpr std::uint32_t kUsageRenderTarget = 1;
    static constexpr std::uint32_t kUsageDepthStencil = 2;
    static constexpr std::uint32_t kUsageDynamic = 512;

    using RenderTargetHandle::RenderTargetHandle;

    Core::RefPtr<Core::Buffer> loadRenderTargetData(std::string_view text) override;

    // The texture-format row of a lower-case format word; an unknown word is reported and gives
    // the unknown row (stored as 0xFFFFFFFF).
    static std::uint32_t toFormat(const std::string& word);
    // The usage of a lower-case word; an unknown word is reported and gives dynamic (512).
    static std::uint32_t toUsage(const std::string& word);
};

} // namespace Render
