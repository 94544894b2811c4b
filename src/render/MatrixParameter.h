#pragma once
#include "platform/kit/Matrix4.h"
#include "render/DataParameter.h"

namespace Render {

using MatrixDataParameter = DataParameter<kit::Matrix4, BaseParameter::kMatrixKind>;

// A 4x4 matrix handed to shader constants, 16 floats in storage order, stored through the data
// parameter's field list. The floats go to four registers as they stand and the shaders read a
// register as a column of the row-vector matrix they apply (mul(p, M)): the value is that
// matrix's transpose, the translation in elements 3, 7 and 11 (kit::transpose4 of the kit's form).
class MatrixParameter : public MatrixDataParameter {
public:
    static constexpr const char* kTypeName = "Render::MatrixParameter";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = MatrixParameter;

    // For reading: an empty name and a zero matrix.
    MatrixParameter() : MatrixDataParameter("", kit::Matrix4{}) {}
    MatrixParameter(const char* name, const kit::Matrix4& value) : MatrixDataParameter(name, value) {}

    Core::RefPtr<BaseParameter> clone() const override;
};

} // namespace Render
