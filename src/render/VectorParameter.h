#pragma once
#include "render/Camera.h"
#include "render/DataParameter.h"

namespace Render {

using VectorDataParameter = DataParameter<Vector4, BaseParameter::kVectorKind>;

// Four floats handed to a shader constant, stored through the data parameter's field list.
class VectorParameter : public VectorDataParameter {
public:
    static constexpr const char* kTypeName = "Render::VectorParameter";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = VectorParameter;

    // For reading: an empty name and a zero vector.
    VectorParameter() : VectorDataParameter("", Vector4{}) {}
    VectorParameter(const char* name, const Vector4& value) : VectorDataParameter(name, value) {}

    Core::RefPtr<BaseParameter> clone() const override;
};

} // namespace Render
