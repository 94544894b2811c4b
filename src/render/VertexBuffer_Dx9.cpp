/*
 * Gives access to one manager record through a handle that holds no buffer data itself: the
 * accessors read or write the record, so handles of the same record see the same stride, channels
 * and bounds. Locking goes through the staging helpers, which work before the Direct3D buffer
 * exists, while saving needs the loaded buffer and reads its contents. A successful lock must be
 * paired with an unlock.
 */
#include "render/VertexBuffer_Dx9.h"

#include "platform/kit/StreamWriter.h"
#include "render/BufferStaging_Dx9.h"
#include "render/Resources/BufferForms.h"
#include "render/Resources/LoadWait.h"

namespace Render {

VertexBuffer_Dx9::VertexBuffer_Dx9(VertexBufferManager_Dx9::VertexBufferData& data, VertexBufferManager_Dx9& manager)
    : VertexBuffer(data, manager)
{
}

VertexBufferManager_Dx9::VertexBufferData& VertexBuffer_Dx9::data() const
{
    // The constructor accepts only a VertexBufferData record, so the downcast holds.
    return static_cast<VertexBufferManager_Dx9::VertexBufferData&>(record());
}

std::vector<char> VertexBuffer_Dx9::archiveForm(const D3DVERTEXBUFFER_DESC& description,
                                                const std::array<float, 8>& bounds,
                                                const std::vector<std::uint16_t>& channels, std::uint32_t stride)
{
    VertexBufferForm form;
    form.description = description;
    form.bounds = bounds;
    form.channels = channels;
    form.stride = stride;
    std::vector<char> bytes;
    // The null contents pointer leaves the vertex bytes out; saveToBuffer passes the locked bytes
    // instead.
    form.write(bytes, nullptr);
    return bytes;
}

DWORD VertexBuffer_Dx9::d3dLockFlags(std::uint32_t flags, DWORD usage)
{
    DWORD d3dFlags = 0;
    // The mode is one two-bit value, not two separate flags: 3 matches no case and adds no mode
    // flag, just like 0.
    switch (flags & kLockModeMask) {
    case kLockReadOnly: d3dFlags = D3DLOCK_READONLY; break;
    case kLockDiscard: d3dFlags = (usage & D3DUSAGE_DYNAMIC) != 0 ? D3DLOCK_DISCARD : 0; break;
    default: break;
    }
    if ((flags & kLockNoOverwrite) != 0) {
        d3dFlags |= D3DLOCK_NOOVERWRITE;
    }
    return d3dFlags;
}

void* VertexBuffer_Dx9::lock(std::uint32_t offset, std::uint32_t size, std::uint32_t flags)
{
    VertexBufferManager_Dx9::VertexBufferData& record = data();
    // The usage comes from the stored description, so the flags can be worked out before the
    // buffer exists.
    return lockStaged(record, offset, size, d3dLockFlags(flags, record.description.Usage));
}

void VertexBuffer_Dx9::unlock() { unlockStaged(data()); }

std::uint32_t VertexBuffer_Dx9::size() const { return data().description.Size; }

std::uint32_t VertexBuffer_Dx9::stride() const { return data().stride; }

void VertexBuffer_Dx9::description(D3DVERTEXBUFFER_DESC& out) const { describeStaged(data(), out); }

void VertexBuffer_Dx9::channels(std::vector<std::uint16_t>& out) const
{
    const std::vector<std::uint16_t>& own = data().channels;
    out.insert(out.end(), own.begin(), own.end());
}

void VertexBuffer_Dx9::setBounds(const std::array<float, 8>& bounds) { data().bounds = bounds; }

std::array<float, 8> VertexBuffer_Dx9::bounds() const { return data().bounds; }

void VertexBuffer_Dx9::saveToBuffer(std::vector<char>& bytes)
{
    if (!waitUntilLoaded(*this)) {
        return;
    }
    VertexBufferManager_Dx9::VertexBufferData& record = data();
    IDirect3DVertexBuffer9* buffer = record.buffer.get();
    void* contents = nullptr;
    // Offset and size 0 lock the whole buffer. A failure leaves before the form is written, so the
    // caller's bytes stay as they were.
    if (buffer == nullptr || FAILED(buffer->Lock(0, 0, &contents, D3DLOCK_READONLY)) || contents == nullptr) {
        return;
    }
    VertexBufferForm form;
    buffer->GetDesc(&form.description);
    form.bounds = record.bounds;
    form.channels = record.channels;
    form.stride = record.stride;
    // The contents pointer is valid only until Unlock, so the form is written first.
    form.write(bytes, contents);
    buffer->Unlock();
}

void VertexBuffer_Dx9::save(kit::StreamWriter& stream)
{
    std::vector<char> bytes;
    saveToBuffer(bytes);
    if (!bytes.empty()) {
        stream.write(bytes.data(), bytes.size());
    }
}

IDirect3DVertexBuffer9* VertexBuffer_Dx9::d3dBuffer() const { return data().buffer.get(); }

} // namespace Render
