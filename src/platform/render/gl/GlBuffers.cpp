/*
 * Keeps the contents of vertex and index buffers twice, in memory and in a GL buffer, and carries
 * writes from the first to the second. A lock hands out a pointer into the memory copy and notes
 * its range and flags; the matching unlock uses those notes to decide what to upload. The vertex
 * and index buffer classes add only their descriptions and the link to the device. Buffers in
 * system memory or scratch have no GL buffer, and for them name 0 stands for that throughout.
 */
#include "platform/render/gl/GlBuffers.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace gl {

GlBufferStore::GlBufferStore(UINT length, DWORD usage, D3DPOOL pool) : m_bytes(length)
{
    if (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) {
        return;
    }
    m_glUsage = (usage & D3DUSAGE_DYNAMIC) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glGenBuffers(1, &m_name);
    // The copy target binds buffers without touching the vertex array's element buffer.
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
    // The memory copy starts as zeros, so GL's buffer starts with the same defined contents.
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_bytes.size()), m_bytes.data(), m_glUsage);
}

GlBufferStore::~GlBufferStore()
{
    if (m_name != 0) {
        glDeleteBuffers(1, &m_name);
    }
}

// One lock at a time: a second is refused until unlock(). A size of 0 means from the offset to the
// end, so offset 16 in a 64-byte buffer locks 48 bytes.
HRESULT GlBufferStore::lock(UINT offset, UINT size, void** data, DWORD flags)
{
    if (data == nullptr || m_locked || offset > m_bytes.size()) {
        return D3DERR_INVALIDCALL;
    }
    // Subtracting is sound because the offset was checked above; adding offset and size could wrap
    // around.
    if (size != 0 && size > m_bytes.size() - offset) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DLOCK_DISCARD) != 0 && (flags & D3DLOCK_READONLY) == 0 && m_name != 0) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_bytes.size()), nullptr, m_glUsage);
    }
    m_locked = true;
    m_lockFlags = flags;
    m_lockOffset = offset;
    m_lockSize = size == 0 ? static_cast<UINT>(m_bytes.size() - offset) : size;
    *data = m_bytes.data() + offset;
    return S_OK;
}

HRESULT GlBufferStore::unlock()
{
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    if ((m_lockFlags & D3DLOCK_READONLY) != 0 || m_name == 0) {
        return S_OK;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
    // The discarding lock gave GL new storage with undefined contents, so the whole copy goes up
    // even if only a part was locked.
    if ((m_lockFlags & D3DLOCK_DISCARD) != 0) {
        glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(m_bytes.size()), m_bytes.data());
    } else if (m_lockSize != 0) {
        glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(m_lockOffset), static_cast<GLsizeiptr>(m_lockSize),
                        m_bytes.data() + m_lockOffset);
    }
    return S_OK;
}

std::vector<std::uint8_t> GlBufferStore::readBack() const
{
    std::vector<std::uint8_t> bytes(m_bytes.size());
    // A buffer without a GL name answers zeros of its full length, not its memory copy.
    if (m_name != 0 && !bytes.empty()) {
        glBindBuffer(GL_COPY_READ_BUFFER, m_name);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
    }
    return bytes;
}

const GlBufferStore* storeOfBuffer(IUnknown* buffer)
{
    // The casts also take a null pointer, which falls through both to the null at the end.
    if (const auto* vertices = dynamic_cast<const GlVertexBuffer*>(buffer)) {
        return &vertices->store();
    }
    if (const auto* indices = dynamic_cast<const GlIndexBuffer*>(buffer)) {
        return &indices->store();
    }
    return nullptr;
}

GlVertexBuffer::GlVertexBuffer(std::shared_ptr<GlDeviceShared> shared, UINT length, DWORD usage, DWORD fvf,
                               D3DPOOL pool)
    : m_link(std::move(shared), pool, true), m_store(length, usage, pool)
{
    m_desc.Format = 1; // D3DFMT_VERTEXDATA
    m_desc.Type = D3DRTYPE_VERTEXBUFFER;
    m_desc.Usage = usage;
    m_desc.Pool = pool;
    m_desc.Size = length;
    m_desc.FVF = fvf;
}

HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return S_OK;
}

GlIndexBuffer::GlIndexBuffer(std::shared_ptr<GlDeviceShared> shared, UINT length, DWORD usage, D3DFORMAT format,
                             D3DPOOL pool)
    : m_link(std::move(shared), pool, true), m_store(length, usage, pool)
{
    m_desc.Format = format;
    m_desc.Type = D3DRTYPE_INDEXBUFFER;
    m_desc.Usage = usage;
    m_desc.Pool = pool;
    m_desc.Size = length;
}

HRESULT GlIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return S_OK;
}

} // namespace gl
