/*
 * Builds, multiplies, transposes and inverts 4x4 matrices held as 16 floats, where the element at
 * a row and column sits at index row * 4 + column. Results are returned by value, except that
 * invert4 fills out and reports success.
 */
#include "platform/kit/Matrix4.h"

#include <cmath>

namespace kit {

Matrix4 identity4()
{
    Matrix4 m{};
    // Diagonal elements are 5 apart: one row of 4 plus one column.
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// With row vectors, the product applies a first and then b.
Matrix4 multiply4(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[row * 4 + k] * b[k * 4 + column];
            }
            r[row * 4 + column] = sum;
        }
    }
    return r;
}

Matrix4 transpose4(const Matrix4& m)
{
    Matrix4 r{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            r[column * 4 + row] = m[row * 4 + column];
        }
    }
    return r;
}

bool invert4(const Matrix4& m, Matrix4& out, float tolerance)
{
    // Cofactors by 2x2 sub-determinants of the upper and lower row pairs.
    const float s0 = m[0] * m[5] - m[4] * m[1];
    const float s1 = m[0] * m[6] - m[4] * m[2];
    const float s2 = m[0] * m[7] - m[4] * m[3];
    const float s3 = m[1] * m[6] - m[5] * m[2];
    const float s4 = m[1] * m[7] - m[5] * m[3];
    const float s5 = m[2] * m[7] - m[6] * m[3];
    // Each c value covers the two columns its partner s leaves out, and the partners' numbers add
    // up to 5: s0 uses columns 0 and 1, c5 uses columns 2 and 3.
    const float c5 = m[10] * m[15] - m[14] * m[11];
    const float c4 = m[9] * m[15] - m[13] * m[11];
    const float c3 = m[9] * m[14] - m[13] * m[10];
    const float c2 = m[8] * m[15] - m[12] * m[11];
    const float c1 = m[8] * m[14] - m[12] * m[10];
    const float c0 = m[8] * m[13] - m[12] * m[9];
    // For a diagonal of 2, 4, 5, 1, s0 is 8 and c5 is 5, the other products are 0, and det is 40.
    // r[0] then becomes 4 * 5 / 40 = 0.5, the inverse of 2.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Written as a negated comparison so that a NaN determinant is also refused.
    if (!(std::fabs(det) > tolerance)) {
        return false;
    }
    const float inv = 1.0f / det;
    // The result is collected apart from out, so m and out may be the same matrix; writing
    // directly would overwrite elements that later lines still read.
    Matrix4 r;
    r[0] = (m[5] * c5 - m[6] * c4 + m[7] * c3) * inv;
    r[1] = (-m[1] * c5 + m[2] * c4 - m[3] * c3) * inv;
    r[2] = (m[13] * s5 - m[14] * s4 + m[15] * s3) * inv;
    r[3] = (-m[9] * s5 + m[10] * s4 - m[11] * s3) * inv;
    r[4] = (-m[4] * c5 + m[6] * c2 - m[7] * c1) * inv;
    r[5] = (m[0] * c5 - m[2] * c2 + m[3] * c1) * inv;
    r[6] = (-m[12] * s5 + m[14] * s2 - m[15] * s1) * inv;
    r[7] = (m[8] * s5 - m[10] * s2 + m[11] * s1) * inv;
    r[8] = (m[4] * c4 - m[5] * c2 + m[7] * c0) * inv;
    r[9] = (-m[0] * c4 + m[1] * c2 - m[3] * c0) * inv;
    r[10] = (m[12] * s4 - m[13] * s2 + m[15] * s0) * inv;
    r[11] = (-m[8] * s4 + m[9] * s2 - m[11] * s0) * inv;
    r[12] = (-m[4] * c3 + m[5] * c1 - m[6] * c0) * inv;
    r[13] = (m[0] * c3 - m[1] * c1 + m[2] * c0) * inv;
    r[14] = (-m[12] * s3 + m[13] * s1 - m[14] * s0) * inv;
    r[15] = (m[8] * s3 - m[9] * s1 + m[10] * s0) * inv;
    out = r;
    return true;
}

} // namespace kit
