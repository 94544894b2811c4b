#pragma once
// The GL device's smaller objects: vertex declarations, shaders (their tokens kept as given),
// occlusion queries and recorded state blocks.

#include "platform/render/gl/GlLink.h"
#include "platform/render/gl/GlShaderCode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace gl {

class GlDeclaration final : public IDirect3DVertexDeclaration9 {
public:
    // The elements up to and including the end element.
    GlDeclaration(std::shared_ptr<GlDeviceShared> shared, std::vector<D3DVERTEXELEMENT9> elements);

    HRESULT GetDevice(IDirect3DDevice9** device) override { return m_link.device(device); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
    const std::vector<D3DVERTEXELEMENT9>& elements() const { return m_elements; }

private:
    GlLink m_link;
    std::vector<D3DVERTEXELEMENT9> m_elements;
};

// A shader's tokens: the version token up to and including the end token 0x0000FFFF, comments
// and instructions stepped over by their lengths (at most 2^20 tokens).
std::vector<DWORD> shaderTokens(const DWORD* function);

// What a shader of the GL device holds beside its interface: its tokens as given, what GL takes
// of them, and the GL shader object made from its text on first use.
class GlShaderBody {
public:
    GlShaderBody(std::shared_ptr<GlDeviceShared> shared, std::vector<DWORD> tokens);
    virtual ~GlShaderBody();
    GlShaderBody(const GlShaderBody&) = delete;
    GlShaderBody& operator=(const GlShaderBody&) = delete;

    const std::vector<DWORD>& tokens() const { return m_tokens; }
    const GlShaderCode& code() const { return m_code; }
    // Unique for the process's life: programs are kept by the serials of their shaders.
    std::uint64_t serial() const { return m_serial; }
    // The compiled GL shader; 0 when the shader has no text or GL refuses it (said once).
    std::uint32_t glShader();

private:
    std::shared_ptr<GlDeviceShared> m_shared;
    std::vector<DWORD> m_tokens;
    GlShaderCode m_code;
    std::uint64_t m_serial;
    std::uint32_t m_glShader = 0;
    bool m_compiled = false;
};

template <class Interface>
class GlShader final : public Interface, public GlShaderBody {
public:
    GlShader(std::shared_ptr<GlDeviceShared> shared, std::vector<DWORD> tokens)
        : GlShaderBody(std::move(shared), std::move(tokens))
    {
    }
    HRESULT GetFunction(void* data, UINT* size) override;
};

extern template class GlShader<IDirect3DVertexShader9>;
extern template class GlShader<IDirect3DPixelShader9>;

// An occlusion query over GL's samples-passed query.
class GlQuery final : public IDirect3DQuery9 {
public:
    GlQuery();
    ~GlQuery() override;
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;

private:
    std::uint32_t m_name = 0;
    bool m_begun = false;
    bool m_ended = false;
};

// The state calls made between BeginStateBlock and EndStateBlock, made again by Apply.
class GlStateBlock final : public IDirect3DStateBlock9 {
public:
    using Call = std::function<void(IDirect3DDevice9*)>;
    GlStateBlock(std::shared_ptr<GlDeviceShared> shared, std::vector<Call> calls);
    HRESULT Capture() override { return S_OK; }
    // Fails once the device is gone.
    HRESULT Apply() override;

private:
    std::shared_ptr<GlDeviceShared> m_shared;
    std::vector<Call> m_calls;
};

} // namespace gl
