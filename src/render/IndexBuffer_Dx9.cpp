/*
 * Implements the index buffer handle on top of its manager's record, which data() fetches for each
 * call. Locking and the description go through the staging helpers, while saving reads the
 * Direct3D buffer directly after waiting for the load.
 */
#include "render/IndexBuffer_Dx9.h"

#include "platform/kit/StreamWriter.h"
#include "render/BufferStaging_Dx9.h"
#include "render/Resources/BufferForms.h"
#include "render/Resources/LoadWait.h"
#include "render/VertexBuffer_Dx9.h"

namespace Render {

IndexBuffer_Dx9::IndexBuffer_Dx9(IndexBufferManager_Dx9::IndexBufferData& data, IndexBufferManager_Dx9& manager)
    : IndexBuffer(data, manager)
{
}

IndexBufferManager_Dx9::IndexBufferData& IndexBuffer_Dx9::data() const
{
    // The cast holds because the constructor accepts nothing but an IndexBufferData.
    return static_cast<IndexBufferManager_Dx9::IndexBufferData&>(record());
}

std::vector<char> IndexBuffer_Dx9::archiveForm(const D3DINDEXBUFFER_DESC& description)
{
    IndexBufferForm form;
    form.description = description;
    std::vector<char> bytes;
    // Null contents give the form without index bytes.
    form.write(bytes, nullptr);
    return bytes;
}

void* IndexBuffer_Dx9::lock(std::uint32_t offset, std::uint32_t size, std::uint32_t flags)
{
    IndexBufferManager_Dx9::IndexBufferData& record = data();
    // Flags are translated by the vertex buffer's rule, which also looks at this buffer's usage.
    return lockStaged(record, offset, size, VertexBuffer_Dx9::d3dLockFlags(flags, record.description.Usage));
}

void IndexBuffer_Dx9::unlock() { unlockStaged(data()); }

std::uint32_t IndexBuffer_Dx9::size() const { return data().description.Size; }

void IndexBuffer_Dx9::description(D3DINDEXBUFFER_DESC& out) const { describeStaged(data(), out); }

void IndexBuffer_Dx9::saveToBuffer(std::vector<char>& bytes)
{
    if (!waitUntilLoaded(*this)) {
        return;
    }
    IDirect3DIndexBuffer9* buffer = data().buffer.get();
    void* contents = nullptr;
    // Offset 0 with size 0 locks the entire buffer.
    if (buffer == nullptr || FAILED(buffer->Lock(0, 0, &contents, D3DLOCK_READONLY)) || contents == nullptr) {
        return;
    }
    IndexBufferForm form;
    buffer->GetDesc(&form.description);
    // Must run before Unlock, which ends the validity of contents.
    form.write(bytes, contents);
    buffer->Unlock();
}

void IndexBuffer_Dx9::save(kit::StreamWriter& stream)
{
    std::vector<char> bytes;
    saveToBuffer(bytes);
    // Empty means the buffer could not be read; the stream is then left untouched.
    if (!bytes.empty()) {
        stream.write(bytes.data(), bytes.size());
    }
}

IDirect3DIndexBuffer9* IndexBuffer_Dx9::d3dBuffer() const { return data().buffer.get(); }

} // namespace Render
