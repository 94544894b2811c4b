#pragma once
#include <cstdint>

namespace Shared {

// A fixed place on a town map (a town building, a market stand, a crane, a pier, a site): its
// position and the fourth value of its line, whose meaning the placement code decides.
struct PredefPosition {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.x, self.y, self.z, self.value);
    }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint8_t value = 0;

    bool operator==(const PredefPosition&) const = default;
};

} // namespace Shared
