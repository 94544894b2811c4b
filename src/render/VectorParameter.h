#pragma once
#include "render/Camera.h"
#include "render/DataParameter.h"

#include <concepts>

namespace Serialization {
class FieldReader;
class FieldWriter;
} // namespace Serialization

namespace Render {

using VectorDataParameter = DataParameter<Vector4, BaseParameter::kVectorKind>;

// Four floats handed to a shader constant.
class VectorParameter : public VectorDataParameter {
public:
    static constexpr const char* kTypeName = "Render::VectorParameter";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = VectorParameter;

    // For reading: an empty name and a zero vector.
    VectorParameter() : VectorDataParameter("", Vector4{}) {}
    VectorParameter(const char* name, const Vector4& value) : VectorDataParameter(name, value) {}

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
