#pragma once
#include <cstdint>

namespace Database {

// A point or direction on a sea-battle field: x and z span the battle plane, y is the height
// above it; the fourth value w is carried along (1 for the wind, 0 for directions and guns).
struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.x, self.y, self.z, self.w);
    }

    bool operator==(const Vector4&) const = default;
};

} // namespace Database
