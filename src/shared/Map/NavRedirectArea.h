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

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.areaX0, self.areaX1, self.areaY0, self.areaY1, self.triggerX0, self.triggerX1, self.triggerY0,
                self.triggerY1);
        v.version(0);
        v.field(self.endX, self.endY);
    }

    bool triggers(std::uint32_t x, std::uint32_t y) const
    {
        return triggerX0 <= x && x <= triggerX1 && triggerY0 <= y && y <= triggerY1;
    }
    friend bool operator==(const NavRedirectArea&, const NavRedirectArea&) = default;
};

} // namespace Shared
