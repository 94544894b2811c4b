#pragma once
#include "render/Resources/ShaderNodes/ShaderHandle.h"
#include "render/Resources/ShaderNodes/ShaderParam.h"

namespace Render {

// The shader handle of the Direct3D 9 device: compiles with its shader parameters.
class ShaderHandle_Dx9 : public ShaderHandle {
public:
    explicit ShaderHandle_Dx9(const ShaderParam& parameters) : m_parameters(parameters) {}

    const ShaderParam& parameters() const { return m_parameters; }
    std::uint32_t nodePathHash() const override { return m_parameters.nodePathHash; }

protected:
    Core::RefPtr<Core::Buffer> compile(const Define* defines, std::size_t count) override;

private:
    ShaderParam m_parameters;
};

} // namespace Render
