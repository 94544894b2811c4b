#pragma once
#include "render/Camera.h"
#include "render/DataArrayParameter.h"

#include <cstdint>
#include <span>

namespace Render {

using VectorArrayDataParameter = DataArrayParameter<Vector4, BaseParameter::kVectorArrayKind>;

// An array of four-float vectors handed to consecutive shader constants, 16 bytes each. A bone
// palette holds three vectors per bone.
class VectorArrayParameter : public VectorArrayDataParameter {
public:
    static constexpr const char* kTypeName = "Render::VectorArrayParameter";

    // Count zero vectors.
    VectorArrayParameter(const char* name, std::uint32_t count) : VectorArrayDataParameter(name, count) {}
    VectorArrayParameter(const char* name, std::span<const Vector4> values) : VectorArrayDataParameter(name, values) {}

    // The same name and count, the values copied; not being written.
    Core::RefPtr<BaseParameter> clone() const override;
};

} // namespace Render
