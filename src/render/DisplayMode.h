#pragma once
#include <cstdint>

namespace Render {

// One display mode: size, format as a row of the texture-format table, flags and refresh rate.
struct DisplayMode {
    static constexpr std::uint16_t kFlagVerticalSync = 0x1;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = 0;
    std::uint16_t flags = 0;
    // In Hz; 0 is the adapter's default.
    std::uint16_t refreshRate = 0;

    bool operator==(const DisplayMode&) const = default;
};

} // namespace Render
