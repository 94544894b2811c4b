#pragma once
#include "render/Resources/Conversions/StateBlockHandle.h"

#include <cstdint>
#include <string>

namespace Render {

// Parses state-block texts into the Direct3D 9 records: blend (44 bytes), depth-stencil (52),
// sampler (40) and raster (20). Every record starts from zero bytes, not from the built-in
// defaults; an unknown key or value word is reported and parsing goes on.
class StateBlockHandle_Dx9 : public StateBlockHandle {
public:
    static constexpr const char* kSourceFile = ".\\Resources\\Conversions\\StateBlockHandle_Dx9";

    using StateBlockHandle::StateBlockHandle;

    Core::RefPtr<Core::Buffer> loadBlendData(std::string_view text) override;
    Core::RefPtr<Core::Buffer> loadDepthStencilData(std::string_view text) override;
    Core::RefPtr<Core::Buffer> loadSamplerData(std::string_view text) override;
    Core::RefPtr<Core::Buffer> loadRasterData(std::string_view text) override;

    // The Direct3D 9 number of a lower-case value word; an unknown word is reported and gives
    // the fallback named beside each.
    static std::uint32_t toCmpFunc(const std::string& word);        // always (8)
    static std::uint32_t toBlendOp(const std::string& word);        // add (1)
    static std::uint32_t toBlend(const std::string& word);          // zero (1)
    static std::uint32_t toStencilOp(const std::string& word);      // keep (1)
    static std::uint32_t toTextureFilter(const std::string& word);  // point (1)
    static std::uint32_t toTextureAddress(const std::string& word); // wrap (1)
    static std::uint32_t toCullMode(const std::string& word);       // clockwise (2)
    static std::uint32_t toFillMode(const std::string& word);       // solid (3)
};

} // namespace Render
