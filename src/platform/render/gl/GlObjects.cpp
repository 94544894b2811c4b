/*
 * Shaders, queries, declarations and state blocks of the device. A shader's tokens are measured
 * and copied by shaderTokens, read into GlShaderCode on construction, and compiled only when
 * glShader is first called. A query moves from begun to ended before its result can be read.
 * Shaders and state blocks reach the device through the shared record and check its pointer first,
 * as they may outlive it.
 */
#include "platform/render/gl/GlObjects.h"

#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/GlProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <span>

namespace gl {

// Passing false keeps declarations out of the default-pool count, so they do not hold up a reset.
GlDeclaration::GlDeclaration(std::shared_ptr<GlDeviceShared> shared, std::vector<D3DVERTEXELEMENT9> elements)
    : m_link(std::move(shared), D3DPOOL_MANAGED, false), m_elements(std::move(elements))
{
}

// With null elements it reports the count alone, so a caller can size its array and call again.
// Too small an array fails and leaves the count unchanged.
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
    constexpr std::size_t kMaxTokens = std::size_t{1} << 20;
    constexpr DWORD kEndToken = 0x0000FFFFu;
    constexpr DWORD kCommentOpcode = 0xFFFEu;
    std::vector<DWORD> tokens;
    if (function == nullptr) {
        return tokens;
    }
    // The version token is copied without a look at its value; the walk by lengths starts after
    // it.
    tokens.push_back(function[0]);
    std::size_t index = 1;
    while (index < kMaxTokens) {
        const DWORD first = function[index];
        if (first == kEndToken) {
            tokens.push_back(first);
            break;
        }
        // A comment's length in bits 16..30, an instruction's in bits 24..27: the words that
        // follow may hold anything, the end token's value too.
        const std::size_t length = (first & 0xFFFFu) == kCommentOpcode ? (first >> 16) & 0x7FFFu : (first >> 24) & 0xFu;
        // 0x02000001 has length 2, so three words are copied; the comment 0x0003FFFE has length 3,
        // so four are. The cap cuts the last copy short, and the result then has no end token.
        const std::size_t next = std::min(index + 1 + length, kMaxTokens);
        tokens.insert(tokens.end(), function + index, function + next);
        index = next;
    }
    return tokens;
}

namespace {
// Atomic, so shaders made on different threads get different serials; the first is 1.
std::atomic<std::uint64_t> g_nextShaderSerial{0};
} // namespace

// m_code reads m_tokens, so the class must declare m_tokens first: members are initialised in
// declaration order, not in the order of this list.
GlShaderBody::GlShaderBody(std::shared_ptr<GlDeviceShared> shared, std::vector<DWORD> tokens)
    : m_shared(std::move(shared)), m_tokens(std::move(tokens)),
      m_code(GlShaderCode::read(std::span(reinterpret_cast<const std::uint8_t*>(m_tokens.data()),
                                          m_tokens.size() * sizeof(DWORD)))),
      m_serial(++g_nextShaderSerial)
{
    // The problem is only reported: the object is still made, and GetFunction still returns its
    // tokens.
    if (m_code.problem != nullptr) {
        std::fprintf(stderr, "GL device: a %s shader cannot be drawn with: %s\n", m_code.vertex ? "vertex" : "pixel",
                     m_code.problem);
    }
}

GlShaderBody::~GlShaderBody()
{
    // The device hears of the serial while the GL shader still exists; once the device is gone
    // there is nobody to tell.
    if (m_shared->device != nullptr) {
        m_shared->device->forgetShader(m_serial);
    }
    if (m_glShader != 0) {
        glDeleteShader(m_glShader);
    }
}

std::uint32_t GlShaderBody::glShader()
{
    if (!m_compiled) {
        // Set before the attempt, so a shader that fails to compile is not tried again on each
        // call and keeps returning 0.
        m_compiled = true;
        if (!m_code.glsl.empty()) {
            m_glShader = GlProgram::compileShader(m_code.vertex, m_code.glsl);
        }
    }
    return m_glShader;
}

// Sizes are in bytes, not tokens. Null data asks for the size alone, and too small a buffer fails
// without being written.
template <class Interface>
HRESULT GlShader<Interface>::GetFunction(void* data, UINT* size)
{
    if (size == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const UINT bytes = static_cast<UINT>(tokens().size() * sizeof(DWORD));
    if (data != nullptr) {
        if (*size < bytes) {
            return D3DERR_INVALIDCALL;
        }
        std::memcpy(data, tokens().data(), bytes);
    }
    *size = bytes;
    return S_OK;
}

// The template's body is visible only here, so another interface would need its own instantiation.
template class GlShader<IDirect3DVertexShader9>;
template class GlShader<IDirect3DPixelShader9>;

GlQuery::GlQuery() { glGenQueries(1, &m_name); }

GlQuery::~GlQuery()
{
    // GL allows one active samples-passed query per context; left running, this one would make the
    // next glBeginQuery fail.
    if (m_begun && !m_ended) {
        glEndQuery(GL_SAMPLES_PASSED);
    }
    glDeleteQueries(1, &m_name);
}

HRESULT GlQuery::Issue(DWORD flags)
{
    if (flags == D3DISSUE_BEGIN) {
        // A second begin restarts the count: the running query is ended, and beginning it again
        // drops its result.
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
    // Begin clears this flag, so a restarted query gives no result until it is ended again.
    if (!m_ended) {
        return D3DERR_INVALIDCALL;
    }
    GLuint available = 0;
    glGetQueryObjectuiv(m_name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available == 0) {
        // Without a flush the commands may stay queued, and a caller polling in a loop could wait
        // a long time.
        if ((flags & D3DGETDATA_FLUSH) != 0) {
            glFlush();
        }
        return S_FALSE;
    }
    GLuint samples = 0;
    glGetQueryObjectuiv(m_name, GL_QUERY_RESULT, &samples);
    // Null or too small data still succeeds, which lets a caller ask just whether the result is
    // ready.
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
    // Calls run in the order they were recorded, so a later one setting the same state wins.
    for (const auto& call : m_calls) {
        call(device);
    }
    return S_OK;
}

} // namespace gl
