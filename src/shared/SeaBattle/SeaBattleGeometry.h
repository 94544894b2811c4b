#pragma once
#include "database/Geometry/Vector4.h"

namespace Shared {

// Single-precision constants and turns of the sea-battle field; server and clients compute
// them alike.
inline constexpr float kBattlePi = 3.1415927f;
inline constexpr float kBattleTwoPi = 6.2831855f;

// pi / 2 with the sign of x when |x| >= 1, else asin(x).
float asinClamped(float x);
// atan2(x, z) + pi, brought into 0 to 2 pi by one subtraction or addition of 2 pi.
float headingAngle(const Database::Vector4& direction);
// The angle brought into 0 to 2 pi by one subtraction or addition of 2 pi.
float wrapHeading(float angle);
// The vector (all four values) turned about the vertical axis by the angle: (0, 0, 1) goes to
// (sin a, 0, cos a) and (1, 0, 0) to (cos a, 0, -sin a).
Database::Vector4 turnedAboutVertical(const Database::Vector4& v, float angle);
Database::Vector4 operator+(const Database::Vector4& a, const Database::Vector4& b);
Database::Vector4 operator-(const Database::Vector4& a, const Database::Vector4& b);
Database::Vector4 operator*(const Database::Vector4& v, float f);
// Of x, y and z.
float length3(const Database::Vector4& v);

} // namespace Shared
