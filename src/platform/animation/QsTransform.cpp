/*
 * Composes, inverts, applies and blends transforms that scale first, then rotate, then translate.
 * The product and the inverse are again a single scale, rotation and translation, which is why
 * they are exact only for uniform scales.
 */
#include "platform/animation/QsTransform.h"

#include <cmath>

namespace anim {

namespace {

Vector4 scaled(const Vector4& a, const Vector4& s) { return {a.x * s.x, a.y * s.y, a.z * s.z, a.w * s.w}; }

Vector4 blend(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * t; }

} // namespace

QsTransform operator*(const QsTransform& a, const QsTransform& b)
{
    QsTransform r;
    r.translation = b.transformPoint(a.translation);
    r.translation.w = 0.0f;
    // The quaternion product turns by its right operand first, so a stands on the right.
    r.rotation = b.rotation * a.rotation;
    r.scale = scaled(a.scale, b.scale);
    return r;
}

bool QsTransform::invert(QsTransform& out, float tolerance) const
{
    for (int i = 0; i < 3; ++i) {
        // Written as a negated comparison so that a NaN scale is refused too.
        if (!(std::fabs(scale[i]) > tolerance)) {
            return false;
        }
    }
    Quaternion turned;
    if (!rotation.invert(turned, tolerance)) {
        return false;
    }
    QsTransform r;
    r.rotation = turned;
    r.scale = {1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z, 1.0f};
    // Solves p' = t + R(s p) for p. With scale 2, x translation 6 and no turn, the inverse has
    // scale 0.5 and translation -3, taking 10 back to 2.
    r.translation = scaled(turned.rotate(translation), r.scale) * -1.0f;
    r.translation.w = 0.0f;
    out = r;
    return true;
}

Vector4 QsTransform::transformPoint(const Vector4& p) const
{
    Vector4 q = rotation.rotate(scaled({p.x, p.y, p.z, 0.0f}, scale)) + translation;
    q.w = 1.0f;
    return q;
}

Transform QsTransform::toTransform() const
{
    Vector4 rows[3];
    rotation.toRows(rows[0], rows[1], rows[2]);
    Vector4 t = translation;
    t.w = 0.0f;
    return Transform(rows[0] * scale.x, rows[1] * scale.y, rows[2] * scale.z, t);
}

QsTransform interpolate(const QsTransform& a, const QsTransform& b, float t)
{
    QsTransform r;
    r.translation = blend(a.translation, b.translation, t);
    r.scale = blend(a.scale, b.scale, t);
    r.rotation = interpolate(a.rotation, b.rotation, t);
    return r;
}

} // namespace anim
