#pragma once
#include "platform/kit/Matrix4.h"
#include "render/DataParameter.h"

#include <concepts>

namespace Serialization {
class FieldReader;
class FieldWriter;
} // namespace Serialization

namespace Render {

using MatrixDataParameter = DataParameter<kit::Matrix4, BaseParameter::kMatrixKind>;

// A 4x4 matrix handed to shader constants, 16 floats in storage order.
class MatrixParameter : public MatrixDataParameter {
public:
    static constexpr const char* kTypeName = "Render::MatrixParameter";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = MatrixParameter;

    // For reading: an empty name and a zero matrix.
    MatrixParameter() : MatrixDataParameter("", kit::Matrix4{}) {}
    MatrixParameter(const char* name, const kit::Matrix4& value) : MatrixDataParameter(name, value) {}

    Core::RefPtr<BaseParameter> clone() const override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        if constexpr (std::same_as<V, Serialization::FieldWriter>) {
            self.saveBody(v.archive());
        } else if constexpr (std::same_as<V, Serialization::FieldReader>) {
            self.loadBody(v.archive());
        }
        // The reference walks find nothing: the value is held by value.
    }
};

} // namespace Render
