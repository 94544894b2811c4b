#pragma once
#include "render/MatrixParameter.h"

#include <cstdint>

namespace Client {

// A context parameter of the client configuration that shaders of every view see as a 4x4
// matrix. Stored like a Render::MatrixParameter.
class ViewMatrixParameter : public Render::MatrixParameter {
public:
    static constexpr const char* kTypeName = "ViewMatrixParameter";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = ViewMatrixParameter;

    ViewMatrixParameter() = default;
    ViewMatrixParameter(const char* name, const kit::Matrix4& value) : Render::MatrixParameter(name, value) {}

    Core::RefPtr<Render::BaseParameter> clone() const override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        Render::MatrixParameter::fields(self, v, version);
    }
};

} // namespace Client
