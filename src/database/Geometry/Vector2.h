#pragma once
#include "services/serialization/StoredMembers.h"

#include <cstdint>

namespace Database {

// A point or direction on a float map (town maps, battles), in map units.
struct Vector2 {
    static constexpr std::uint32_t kWireBytes = 8; // x and y on an action stream

    float x = 0.0f;
    float y = 0.0f;

    using StoredMembers = Serialization::Members<&Vector2::x, &Vector2::y>;
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        StoredMembers::fields(self, v);
    }

    bool operator==(const Vector2&) const = default;
};

inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
inline Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
inline Vector2 operator*(float s, Vector2 a) { return {s * a.x, s * a.y}; }
inline float dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

} // namespace Database
