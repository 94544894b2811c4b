#pragma once
#include <cstdint>

namespace Shared {

// Where a gun sits on a ship type, and its gun group 0 to 3 (kept as a real).
struct GunPosition {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.x, self.y, self.z, self.group);
    }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float group = 0.0f;

    bool operator==(const GunPosition&) const = default;
};

} // namespace Shared
