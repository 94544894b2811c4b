#pragma once
// What the camera tests compute with: a point through a row-vector matrix, and a pass's matrix
// parameter read back into the kit's row-vector form.
#include "core/StringDatabase.h"
#include "platform/kit/Matrix4.h"
#include "render/Context.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/MatrixParameter.h"

#include <array>
#include <optional>

namespace RenderTest {

// p × m for a point of four components.
inline std::array<float, 4> transform(const std::array<float, 4>& p, const kit::Matrix4& m)
{
    std::array<float, 4> q{};
    for (int column = 0; column < 4; ++column) {
        q[column] = p[0] * m[column] + p[1] * m[4 + column] + p[2] * m[8 + column] + p[3] * m[12 + column];
    }
    return q;
}

// The pass's matrix of the name as the camera computed it: the parameter holds the shaders'
// register form, its transpose. None without the parameter.
inline std::optional<kit::Matrix4> passMatrix(const Render::Context& pass, const char* name)
{
    const auto* parameter = dynamic_cast<const Render::MatrixParameter*>(
        pass.stateSet()->find(Core::StringDatabase::instance()->intern(name)));
    return parameter != nullptr ? std::optional(kit::transpose4(parameter->getValue())) : std::nullopt;
}

} // namespace RenderTest
