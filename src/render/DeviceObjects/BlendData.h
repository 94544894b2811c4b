#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace Render {

// The blend record: eleven 32-bit words, in this order in the binary state-block file, in the
// record object and in a command payload.
struct BlendData {
    static constexpr std::size_t kWordCount = 11;

    enum Word : std::size_t {
        Flags,
        TextureFactor, // stored, never applied to the device
        ColourWriteMasks, // one byte per render target 0..3
        AlphaReference,
        AlphaFunction,
        SourceBlend,
        DestinationBlend,
        BlendOperation,
        SourceBlendAlpha,
        DestinationBlendAlpha,
        BlendOperationAlpha,
    };

    // Bits of the flag word.
    static constexpr std::uint32_t kAlphaBlendEnable = 1u << 0;
    static constexpr std::uint32_t kAlphaTestEnable = 1u << 1;
    static constexpr std::uint32_t kSeparateAlphaBlendEnable = 1u << 2;

    static constexpr std::array<std::uint32_t, kWordCount> kDefault{
        0, 0xFFFFFFFFu, 0x0F0F0F0Fu, 0, 5 /* greater */, 2 /* one */, 1 /* zero */, 1 /* add */, 2, 1, 1};

    std::array<std::uint32_t, kWordCount> words = kDefault;
};

} // namespace Render
