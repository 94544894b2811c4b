/*
 * Builds, combines and applies rotations held as quaternions, and converts them to and from the
 * rows of a row-vector matrix. rotate is the base of toRows, and fromRows is its counterpart.
 * fromRows and interpolate normalise their results, because rotate expects unit length.
 */
#include "platform/animation/Quaternion.h"

#include <cmath>

namespace anim {

Quaternion Quaternion::fromAxisAngle(const Vector4& axis, float angle)
{
    const Vector4 unit = normalised3(axis);
    if (unit == Vector4{}) {
        return {};
    }
    const float s = std::sin(angle * 0.5f);
    // The half angle is used because rotate applies the quaternion twice over: a quarter turn
    // about z has z and w both about 0.7071.
    return {{unit.x * s, unit.y * s, unit.z * s, std::cos(angle * 0.5f)}};
}

Quaternion Quaternion::fromRows(const Vector4& row0, const Vector4& row1, const Vector4& row2)
{
    // r(i, j): row i of the column-vector matrix, which is component i of our row j.
    const Vector4 rows[3] = {row0, row1, row2};
    const auto r = [&rows](int i, int j) { return rows[j][i]; };
    const float trace = r(0, 0) + r(1, 1) + r(2, 2);
    Quaternion q;
    // Each branch divides by s, four times the component it takes from the root, so the branches
    // pick a component that is not near 0. A half turn about x has trace -1 and w 0; the next
    // branch gets s = 4 and x = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.v = {(r(2, 1) - r(1, 2)) / s, (r(0, 2) - r(2, 0)) / s, (r(1, 0) - r(0, 1)) / s, 0.25f * s};
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        const float s = std::sqrt(1.0f + r(0, 0) - r(1, 1) - r(2, 2)) * 2.0f;
        q.v = {0.25f * s, (r(0, 1) + r(1, 0)) / s, (r(0, 2) + r(2, 0)) / s, (r(2, 1) - r(1, 2)) / s};
    } else if (r(1, 1) > r(2, 2)) {
        const float s = std::sqrt(1.0f + r(1, 1) - r(0, 0) - r(2, 2)) * 2.0f;
        q.v = {(r(0, 1) + r(1, 0)) / s, 0.25f * s, (r(1, 2) + r(2, 1)) / s, (r(0, 2) - r(2, 0)) / s};
    } else {
        const float s = std::sqrt(1.0f + r(2, 2) - r(0, 0) - r(1, 1)) * 2.0f;
        q.v = {(r(0, 2) + r(2, 0)) / s, (r(1, 2) + r(2, 1)) / s, 0.25f * s, (r(1, 0) - r(0, 1)) / s};
    }
    q.normalise();
    return q;
}

Quaternion operator*(const Quaternion& a, const Quaternion& b)
{
    const Vector4& p = a.v;
    const Vector4& q = b.v;
    return {{p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
             p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z}};
}

bool Quaternion::invert(Quaternion& out, float tolerance) const
{
    const float squared = dot4(v, v);
    if (!(squared > tolerance)) {
        return false;
    }
    // Dividing by the squared length makes this hold for any length: w = 2 alone gives w = 0.5.
    out = Quaternion{conjugate().v * (1.0f / squared)};
    return true;
}

void Quaternion::normalise()
{
    const float length = length4(v);
    v = length != 0.0f ? v * (1.0f / length) : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

Vector4 Quaternion::rotate(const Vector4& vector) const
{
    // v' = v + 2w(q × v) + 2 q × (q × v)
    const Vector4 axis{v.x, v.y, v.z, 0.0f};
    const Vector4 plain{vector.x, vector.y, vector.z, 0.0f};
    const Vector4 c = cross3(axis, plain);
    const Vector4 cc = cross3(axis, c);
    return plain + c * (2.0f * v.w) + cc * 2.0f;
}

void Quaternion::toRows(Vector4& row0, Vector4& row1, Vector4& row2) const
{
    row0 = rotate({1.0f, 0.0f, 0.0f, 0.0f});
    row1 = rotate({0.0f, 1.0f, 0.0f, 0.0f});
    row2 = rotate({0.0f, 0.0f, 1.0f, 0.0f});
}

Quaternion interpolate(const Quaternion& a, const Quaternion& b, float t)
{
    // The other sign of b is the same rotation; take the one nearer a.
    const float sign = dot4(a.v, b.v) < 0.0f ? -1.0f : 1.0f;
    // A straight-line blend, so the turn is not quite even in t: a quarter of the way to a 90
    // degree turn gives about 21.6 degrees, not 22.5. For unit inputs the sign choice keeps the
    // sum away from zero length.
    Quaternion q{a.v * (1.0f - t) + b.v * (sign * t)};
    q.normalise();
    return q;
}

} // namespace anim
