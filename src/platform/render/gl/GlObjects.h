#pragma once
// The GL device's smaller objects: vertex declarations, shaders (their tokens kept as given),
// occlusion queries and recorded state blocks.

#include "platform/render/gl/GlLink.h"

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

// A shader's tokens: up to and including the end token 0x0000FFFF.
std::vector<DWORD> shaderTokens(const DWORD* function);

template <class Interface>
class GlShader final : public Interface {
public:
    explicit GlShader(std::vector<DWORD> tokens) : m_tokens(std::move(tokens)) {}
    HRESULT GetFunction(void* data, UINT* size) override;
    const std::vector<DWORD>& tokens() const { return m_tokens; }

private:
    std::vector<DWORD> m_tokens;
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
