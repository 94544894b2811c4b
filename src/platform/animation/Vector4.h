#pragma once
#include <cmath>

namespace anim {

// Four floats; most operations use x, y and z only and say so.
struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }

    bool operator==(const Vector4&) const = default;
};

// Component-wise over all four.
inline Vector4 operator+(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vector4 operator-(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vector4 operator*(const Vector4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vector4 operator*(float s, const Vector4& a) { return a * s; }

// x, y and z.
inline float dot3(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float dot4(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float length3(const Vector4& a) { return std::sqrt(dot3(a, a)); }
inline float length4(const Vector4& a) { return std::sqrt(dot4(a, a)); }
// w of the result is 0.
inline Vector4 cross3(const Vector4& a, const Vector4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// All four components scaled to unit length of x, y, z; a zero length gives the zero vector.
inline Vector4 normalised3(const Vector4& a)
{
    const float length = length3(a);
    return length != 0.0f ? a * (1.0f / length) : Vector4{};
}
inline Vector4 minimum4(const Vector4& a, const Vector4& b)
{
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z), std::fmin(a.w, b.w)};
}
inline Vector4 maximum4(const Vector4& a, const Vector4& b)
{
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z), std::fmax(a.w, b.w)};
}

} // namespace anim
