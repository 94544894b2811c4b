#pragma once
#include "platform/kit/Matrix4.h"
#include "render/DataParameter.h"

namespace Render {

using MatrixDataParameter = DataParameter<kit::Matrix4, BaseParameter::kMatrixKind>;

// A 4x4 matrix handed to shader constants, 16 floats in storage order, stored through the data
// parameter's field list.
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
