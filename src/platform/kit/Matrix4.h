#pragma once
#include <array>

namespace kit {

// A 4x4 matrix of floats stored row by row (row-vector convention: p' = p × M).
using Matrix4 = std::array<float, 16>;

Matrix4 identity4();
Matrix4 multiply4(const Matrix4& a, const Matrix4& b);
// Rows become columns. A shader reads a matrix constant as four registers, one per column of
// the row-vector matrix: that register form is the transpose stored by row.
Matrix4 transpose4(const Matrix4& m);

// Inverts m into out. When the determinant's magnitude is at or below the tolerance the matrix is
// treated as singular: out is left as it was and the answer is false.
bool invert4(const Matrix4& m, Matrix4& out, float tolerance);

} // namespace kit
