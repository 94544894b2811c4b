#pragma once
#include <cstdint>

namespace Shared {

// A river's redirect: ships that reach the trigger rectangle are sent to the end position.
// Rectangles include their bounds.
struct NavRedirectArea {
    std::uint16_t areaX0 = 0;
    std::uint16_t areaX1 = 0;
    std::uint16_t areaY0 = 0;
    std::uint16_t areaY1 = 0;
    std::uint16_t triggerX0 = 0;
    std::uint16_t triggerX1 = 0;
    std::uint16_t triggerY0 = 0;
    std::uint16_t triggerY1 = 0;
    std::uint16_t endX = 0;
    std::uint16_t endY = 0;

    bool triggers(std::uint32_t x, std::uint32_t y) const
    {
        return triggerX0 <= x && x <= triggerX1 && triggerY0 <= y && y <= triggerY1;
    }
    friend bool operator==(const NavRedirectArea&, const NavRedirectArea&) = default;
};

} // namespace Shared
