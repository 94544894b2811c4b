#include "render/IndexBuffer_Dx9.h"

#include "platform/kit/StreamWriter.h"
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
    return static_cast<IndexBufferManager_Dx9::IndexBufferData&>(record());
}

std::vector<char> IndexBuffer_Dx9::archiveForm(const D3DINDEXBUFFER_DESC& description)
{
    IndexBufferForm form;
    form.description = description;
    std::vector<char> bytes;
    form.write(bytes, nullptr);
    return bytes;
}

void* IndexBuffer_Dx9::lock(std::uint32_t offset, std::uint32_t size, std::uint32_t flags)
{
    IndexBufferManager_Dx9::IndexBufferData& record = data();
    if (IDirect3DIndexBuffer9* buffer = record.buffer.get()) {
        void* bytes = nullptr;
        if (FAILED(buffer->Lock(offset, size, &bytes,
                                VertexBuffer_Dx9::d3dLockFlags(flags, record.description.Usage)))) {
            return nullptr;
        }
        return bytes;
    }
    const std::size_t end = std::size_t{offset} + size;
    if (record.memoryCopy.size() < end) {
        record.memoryCopy.resize(end, 0);
    }
    return record.memoryCopy.data() + offset;
}

void IndexBuffer_Dx9::unlock()
{
    IndexBufferManager_Dx9::IndexBufferData& record = data();
    if (!record.memoryCopy.empty()) {
        return;
    }
    if (IDirect3DIndexBuffer9* buffer = record.buffer.get()) {
        buffer->Unlock();
    }
}

std::uint32_t IndexBuffer_Dx9::size() const { return data().description.Size; }

void IndexBuffer_Dx9::description(D3DINDEXBUFFER_DESC& out) const
{
    const IndexBufferManager_Dx9::IndexBufferData& record = data();
    if (IDirect3DIndexBuffer9* buffer = record.buffer.get()) {
        buffer->GetDesc(&out);
        return;
    }
    out = record.description;
}

void IndexBuffer_Dx9::saveToBuffer(std::vector<char>& bytes)
{
    if (!waitUntilLoaded(*this)) {
        return;
    }
    IDirect3DIndexBuffer9* buffer = data().buffer.get();
    void* contents = nullptr;
    if (buffer == nullptr || FAILED(buffer->Lock(0, 0, &contents, D3DLOCK_READONLY)) || contents == nullptr) {
        return;
    }
    IndexBufferForm form;
    buffer->GetDesc(&form.description);
    form.write(bytes, contents);
    buffer->Unlock();
}

void IndexBuffer_Dx9::save(kit::StreamWriter& stream)
{
    std::vector<char> bytes;
    saveToBuffer(bytes);
    if (!bytes.empty()) {
        stream.write(bytes.data(), bytes.size());
    }
}

IDirect3DIndexBuffer9* IndexBuffer_Dx9::d3dBuffer() const { return data().buffer.get(); }

} // namespace Render
