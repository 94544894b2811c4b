#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace Render {

// The sampler record of one sampler stage: ten 32-bit words, in this order in the binary
// state-block file, in the record object and in a command payload. The LOD bias word holds the
// bits of a float.
struct SamplerData {
    static constexpr std::size_t kWordCount = 10;

    enum Word : std::size_t {
        MinFilter,
        MagFilter,
        MipFilter,
        AddressU,
        AddressV,
        AddressW,
        MipLodBias,
        MaxAnisotropy, // 0 is stored as 1 by the device's record
        MaxMipLevel,
        BorderColour,
    };

    static constexpr std::array<std::uint32_t, kWordCount> kDefault{
        2 /* linear */, 2, 2, 1 /* wrap */, 1, 1, std::bit_cast<std::uint32_t>(0.0f), 1, 0, 0};

    std::array<std::uint32_t, kWordCount> words = kDefault;

    float mipLodBias() const { return std::bit_cast<float>(words[MipLodBias]); }
    void setMipLodBias(float bias) { words[MipLodBias] = std::bit_cast<std::uint32_t>(bias); }
};

} // namespace Render
