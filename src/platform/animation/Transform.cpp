/*
 * Applies, chains and inverts affine transforms kept as three axis rows and a translation. The
 * arithmetic of the linear part sits in rotateVector, which moving a point, the product and the
 * inverse all go through. The product, the inverse and fromMatrix leave w at 0 in rows and
 * translation, which matters because the defaulted comparison looks at w too.
 */
#include "platform/animation/Transform.h"

#include <cmath>

namespace anim {

Transform::Transform()
    : m_rows{Vector4{1.0f, 0.0f, 0.0f, 0.0f}, Vector4{0.0f, 1.0f, 0.0f, 0.0f}, Vector4{0.0f, 0.0f, 1.0f, 0.0f}}
{
}

Transform::Transform(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& translation)
    : m_rows{row0, row1, row2}, m_translation(translation)
{
}

Transform Transform::fromMatrix(const kit::Matrix4& m)
{
    return Transform({m[0], m[1], m[2], 0.0f}, {m[4], m[5], m[6], 0.0f}, {m[8], m[9], m[10], 0.0f},
                     {m[12], m[13], m[14], 0.0f});
}

kit::Matrix4 Transform::toMatrix() const
{
    kit::Matrix4 m{};
    for (int i = 0; i < 3; ++i) {
        m[static_cast<std::size_t>(i * 4)] = m_rows[static_cast<std::size_t>(i)].x;
        m[static_cast<std::size_t>(i * 4 + 1)] = m_rows[static_cast<std::size_t>(i)].y;
        m[static_cast<std::size_t>(i * 4 + 2)] = m_rows[static_cast<std::size_t>(i)].z;
    }
    m[12] = m_translation.x;
    m[13] = m_translation.y;
    m[14] = m_translation.z;
    m[15] = 1.0f;
    return m;
}

Vector4 Transform::transformPoint(const Vector4& p) const
{
    Vector4 q = rotateVector(p) + m_translation;
    q.w = 1.0f;
    return q;
}

Vector4 Transform::rotateVector(const Vector4& p) const
{
    const Vector4& a = m_rows[0];
    const Vector4& b = m_rows[1];
    const Vector4& c = m_rows[2];
    return {p.x * a.x + p.y * b.x + p.z * c.x, p.x * a.y + p.y * b.y + p.z * c.y, p.x * a.z + p.y * b.z + p.z * c.z,
            0.0f};
}

Transform operator*(const Transform& a, const Transform& b)
{
    // To b, a's translation is a point, so b's rows turn it before b's own is added: a moves by
    // (1, 0, 0), b doubles and moves by (0, 3, 0), and the result is (2, 3, 0).
    Vector4 translation = b.rotateVector(a.m_translation) + b.m_translation;
    translation.w = 0.0f;
    return Transform(b.rotateVector(a.m_rows[0]), b.rotateVector(a.m_rows[1]), b.rotateVector(a.m_rows[2]),
                     translation);
}

bool Transform::invert(Transform& out, float tolerance) const
{
    const Vector4& a = m_rows[0];
    const Vector4& b = m_rows[1];
    const Vector4& c = m_rows[2];
    // The inverse of a matrix with rows a, b, c has the columns (b × c, c × a, a × b) / det.
    const Vector4 bc = cross3(b, c);
    const Vector4 ca = cross3(c, a);
    const Vector4 ab = cross3(a, b);
    const float det = dot3(a, bc);
    // Negating the greater-than makes a NaN determinant fail as well; a plain <= would let it
    // through.
    if (!(std::fabs(det) > tolerance)) {
        return false;
    }
    const float s = 1.0f / det;
    Transform inverse({bc.x * s, ca.x * s, ab.x * s, 0.0f}, {bc.y * s, ca.y * s, ab.y * s, 0.0f},
                      {bc.z * s, ca.z * s, ab.z * s, 0.0f}, {});
    // From p' = p·R + t follows p = p'·R⁻¹ - t·R⁻¹, so the inverted rows must be ready first.
    Vector4 translation = inverse.rotateVector(m_translation) * -1.0f;
    translation.w = 0.0f;
    inverse.m_translation = translation;
    // Written only once all is computed, so out may be this very object.
    out = inverse;
    return true;
}

} // namespace anim
