#pragma once
#include "core/RefPtr.h"
#include "platform/render/D3dxShader.h"
#include "render/Resources/ShaderNodes/ShaderHandle.h"
#include "render/Resources/ShaderNodes/ShaderParam.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Core {
class Buffer;
} // namespace Core

namespace Render {

// The shader handle of the Direct3D 9 device: compiles its source with its shader parameters,
// reading included files from the source's folder.
class ShaderHandle_Dx9 : public ShaderHandle, public ID3DXInclude {
public:
    // Report channel of a shader that does not compile.
    static constexpr std::uint32_t kReportChannel = 600087;
    static constexpr const char* kSourceFile = ".\\Resources\\ShaderNodes\\ShaderHandle_Dx9";
    static constexpr int kReportLine = 82;

    explicit ShaderHandle_Dx9(const ShaderParam& parameters) : m_parameters(parameters) {}
    ~ShaderHandle_Dx9() override;

    const ShaderParam& parameters() const { return m_parameters; }
    std::uint32_t nodePathHash() const override { return m_parameters.nodePathHash; }

    // The macros of a definitions text ("A=1;B;C=x y"): one per piece with a name, named and
    // valued without blanks, valued "1" without "="; appended to `out`, texts interned (or kept
    // in `storage` when no string database runs).
    static void appendDefinitions(const char* definitions, std::vector<D3DXMACRO>& out,
                                  std::deque<std::string>& storage);

    // The included file of the name, looked up in the source's folder: S_OK with its bytes
    // when it is loaded; E_FAIL when it is still loading (the handle then waits for it) or the
    // tree has no such file.
    HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData, const void** data,
                 UINT* bytes) override;
    HRESULT Close(const void* data) override;

    // Set by Open when an included file is still loading.
    bool includePending() const { return m_includePending; }

protected:
    // The compiled code; an empty buffer when the source is missing or does not compile; none
    // while the source or an included file is still loading.
    Core::RefPtr<Core::Buffer> compile(const Define* defines, std::size_t count) override;

private:
    ShaderParam m_parameters;
    bool m_includePending = false;
    // The bytes handed out by Open, kept until the compilation is over.
    std::vector<Core::RefPtr<Core::Buffer>> m_opened;
};

} // namespace Render
