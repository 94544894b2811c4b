#pragma once
#include <cstdint>

namespace Shared {

// The way from one town to another over the open countryways.
struct LandRouteEntry {
    static constexpr float kUnreachable = 3.4028199e37f;

    float distance = kUnreachable;
    std::uint8_t direct = 0;     // 1 when an open countryway joins the two towns
    std::int16_t firstRoute = -1; // the countryway route to take first; -1 when unreachable
};

} // namespace Shared
