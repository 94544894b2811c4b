#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace Render {

// The raster record: five 32-bit words, in this order in the binary state-block file, in the
// record object and in a command payload. The two bias words hold the bits of a float.
struct RasterData {
    static constexpr std::size_t kWordCount = 5;

    enum Word : std::size_t {
        Flags,
        CullMode,
        FillMode,
        DepthBias,
        SlopeScaledDepthBias,
    };

    // Bits of the flag word.
    static constexpr std::uint32_t kScissorTest = 1u << 0;
    static constexpr std::uint32_t kAntialiasedLines = 1u << 1;
    static constexpr std::uint32_t kSrgbWrite = 1u << 2;
    static constexpr std::uint32_t kLastPixel = 1u << 3;

    static constexpr std::array<std::uint32_t, kWordCount> kDefault{0, 3 /* counter-clockwise */, 3 /* solid */,
                                                                    std::bit_cast<std::uint32_t>(0.0f),
                                                                    std::bit_cast<std::uint32_t>(0.0f)};

    std::array<std::uint32_t, kWordCount> words = kDefault;

    float depthBias() const { return std::bit_cast<float>(words[DepthBias]); }
    void setDepthBias(float bias) { words[DepthBias] = std::bit_cast<std::uint32_t>(bias); }
    float slopeScaledDepthBias() const { return std::bit_cast<float>(words[SlopeScaledDepthBias]); }
    void setSlopeScaledDepthBias(float bias) { words[SlopeScaledDepthBias] = std::bit_cast<std::uint32_t>(bias); }
};

} // namespace Render
