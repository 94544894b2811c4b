#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace Render {

// The depth-stencil record: thirteen 32-bit words, in this order in the binary state-block
// file, in the record object and in a command payload.
struct DepthStencilData {
    static constexpr std::size_t kWordCount = 13;

    enum Word : std::size_t {
        Flags,
        DepthFunction,
        StencilReference,
        StencilMask,
        StencilWriteMask,
        StencilPass,
        StencilFail,
        StencilDepthFail,
        StencilFunction,
        CcwStencilPass,
        CcwStencilFail,
        CcwStencilDepthFail,
        CcwStencilFunction,
    };

    // Bits of the flag word.
    static constexpr std::uint32_t kDepthEnable = 1u << 0;
    static constexpr std::uint32_t kDepthWriteEnable = 1u << 1;
    static constexpr std::uint32_t kStencilEnable = 1u << 2;
    static constexpr std::uint32_t kTwoSidedStencil = 1u << 3;

    static constexpr std::array<std::uint32_t, kWordCount> kDefault{
        kDepthWriteEnable, 4 /* less-equal */, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1 /* keep */, 1, 1, 8 /* always */,
        1, 1, 1, 8};

    std::array<std::uint32_t, kWordCount> words = kDefault;
};

} // namespace Render
