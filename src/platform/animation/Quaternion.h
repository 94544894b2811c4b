#pragma once
#include "platform/animation/Vector4.h"

namespace anim {

// A rotation as a quaternion: x, y, z the vector part, w the scalar part; (0, 0, 0, 1) is no turn.
struct Quaternion {
    Vector4 v{0.0f, 0.0f, 0.0f, 1.0f};

    static Quaternion identity() { return {}; }
    // The turn by the angle (radians, right-handed) about the axis (normalised here; a zero axis
    // gives no turn).
    static Quaternion fromAxisAngle(const Vector4& axis, float angle);
    // The rotation whose rows are the images of the x, y and z axes (row-vector form, no scale).
    static Quaternion fromRows(const Vector4& row0, const Vector4& row1, const Vector4& row2);

    // Hamilton product: (a * b) turns by b first, then by a.
    friend Quaternion operator*(const Quaternion& a, const Quaternion& b);
    bool operator==(const Quaternion&) const = default;

    Quaternion conjugate() const { return {{-v.x, -v.y, -v.z, v.w}}; }
    // False when the squared length is at or below the tolerance; out stays as it was.
    bool invert(Quaternion& out, float tolerance) const;
    // Unit length; a zero quaternion becomes no turn.
    void normalise();
    // The vector turned (x, y, z; w of the result 0). Expects unit length.
    Vector4 rotate(const Vector4& vector) const;
    // The images of the x, y and z axes, the rows of the row-vector rotation matrix.
    void toRows(Vector4& row0, Vector4& row1, Vector4& row2) const;
};

// The shortest-path blend from a (t = 0) to b (t = 1), normalised.
Quaternion interpolate(const Quaternion& a, const Quaternion& b, float t);

} // namespace anim
