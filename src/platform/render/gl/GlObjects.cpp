#include "platform/render/gl/GlObjects.h"

#include "platform/render/gl/GlDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace gl {

GlDeclaration::GlDeclaration(std::shared_ptr<GlDeviceShared> shared, std::vector<D3DVERTEXELEMENT9> elements)
    : m_link(std::move(shared), D3DPOOL_MANAGED, false), m_elements(std::move(elements))
{
}

HRESULT GlDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count)
{
    if (count == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (elements != nullptr) {
        if (*count < m_elements.size()) {
            return D3DERR_INVALIDCALL;
        }
        std::copy(m_elements.begin(), m_elements.end(), elements);
    }
    *count = static_cast<UINT>(m_elements.size());
    return S_OK;
}

std::vector<DWORD> shaderTokens(const DWORD* function)
{
    std::vector<DWORD> tokens;
    if (function == nullptr) {
        return tokens;
    }
    for (std::size_t i = 0; i < (1u << 20); ++i) {
        tokens.push_back(function[i]);
        if (function[i] == 0x0000FFFFu) {
            break;
        }
    }
    return tokens;
}

template <class Interface>
HRESULT GlShader<Interface>::GetFunction(void* data, UINT* size)
{
    if (size == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const UINT bytes = static_cast<UINT>(m_tokens.size() * sizeof(DWORD));
    if (data != nullptr) {
        if (*size < bytes) {
            return D3DERR_INVALIDCALL;
        }
        std::memcpy(data, m_tokens.data(), bytes);
    }
    *size = bytes;
    return S_OK;
}

template class GlShader<IDirect3DVertexShader9>;
template class GlShader<IDirect3DPixelShader9>;

GlQuery::GlQuery() { glGenQueries(1, &m_name); }

GlQuery::~GlQuery()
{
    if (m_begun && !m_ended) {
        glEndQuery(GL_SAMPLES_PASSED);
    }
    glDeleteQueries(1, &m_name);
}

HRESULT GlQuery::Issue(DWORD flags)
{
    if (flags == D3DISSUE_BEGIN) {
        if (m_begun && !m_ended) {
            glEndQuery(GL_SAMPLES_PASSED);
        }
        glBeginQuery(GL_SAMPLES_PASSED, m_name);
        m_begun = true;
        m_ended = false;
        return S_OK;
    }
    if (flags == D3DISSUE_END) {
        if (!m_begun || m_ended) {
            return D3DERR_INVALIDCALL;
        }
        glEndQuery(GL_SAMPLES_PASSED);
        m_ended = true;
        return S_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT GlQuery::GetData(void* data, DWORD size, DWORD flags)
{
    if (!m_ended) {
        return D3DERR_INVALIDCALL;
    }
    GLuint available = 0;
    glGetQueryObjectuiv(m_name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available == 0) {
        if ((flags & D3DGETDATA_FLUSH) != 0) {
            glFlush();
        }
        return S_FALSE;
    }
    GLuint samples = 0;
    glGetQueryObjectuiv(m_name, GL_QUERY_RESULT, &samples);
    if (data != nullptr && size >= sizeof(DWORD)) {
        const DWORD pixels = samples;
        std::memcpy(data, &pixels, sizeof pixels);
    }
    return S_OK;
}

GlStateBlock::GlStateBlock(std::shared_ptr<GlDeviceShared> shared, std::vector<Call> calls)
    : m_shared(std::move(shared)), m_calls(std::move(calls))
{
}

HRESULT GlStateBlock::Apply()
{
    IDirect3DDevice9* device = m_shared->device;
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    for (const auto& call : m_calls) {
        call(device);
    }
    return S_OK;
}

} // namespace gl
