#pragma once
#include "platform/animation/Vector4.h"
#include "platform/kit/Matrix4.h"

#include <array>

namespace anim {

// Matrix inversions below this determinant count as singular.
inline constexpr float kInverseTolerance = 1.1920929e-7f;
// The looser tolerance some callers give.
inline constexpr float kLooseInverseTolerance = 1.1920929e-6f;

// A rotation (any 3 × 3 linear part) and a translation, in the kit's row-vector form:
// p' = p.x·axis(0) + p.y·axis(1) + p.z·axis(2) + translation. Row i of the rotation is the image
// of local axis i; a column-vector text's rotation column i is our row i.
class Transform {
public:
    // The identity: unit rows, zero translation.
    Transform();
    Transform(const Vector4& row0, const Vector4& row1, const Vector4& row2, const Vector4& translation);

    static Transform identity() { return {}; }
    // Rows 0 to 2 of the matrix (w dropped to 0) and its last row (w 1) as the translation.
    static Transform fromMatrix(const kit::Matrix4& matrix);
    kit::Matrix4 toMatrix() const;

    const Vector4& axis(int i) const { return m_rows[static_cast<std::size_t>(i)]; }
    void setAxis(int i, const Vector4& row) { m_rows[static_cast<std::size_t>(i)] = row; }
    const Vector4& translation() const { return m_translation; }
    void setTranslation(const Vector4& translation) { m_translation = translation; }

    // The point moved (x, y, z; w of the result 1).
    Vector4 transformPoint(const Vector4& point) const;
    // The direction turned without the translation (w of the result 0).
    Vector4 rotateVector(const Vector4& vector) const;

    // (a * b) applies a first, then b, as the kit's matrices multiply.
    friend Transform operator*(const Transform& a, const Transform& b);
    bool operator==(const Transform&) const = default;

    // False when the determinant's magnitude is at or below the tolerance; out stays as it was.
    bool invert(Transform& out, float tolerance) const;

private:
    std::array<Vector4, 3> m_rows;
    Vector4 m_translation;
};

} // namespace anim
