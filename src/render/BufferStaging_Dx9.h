#pragma once
#include "platform/render/D3d9.h"

#include <cstddef>
#include <cstdint>

namespace Render {

// The lock and unlock that the vertex and index buffer handles share. A record holds its
// Direct3D buffer once loaded; before that, writes go to its memory copy, which the load
// places in the new buffer.

// Locks the loaded buffer with the given Direct3D flags (null when the lock fails), or while
// there is none, the range of the memory copy, grown with zeros to cover it.
template <class Data>
void* lockStaged(Data& record, std::uint32_t offset, std::uint32_t size, DWORD d3dFlags)
{
    if (auto* buffer = record.buffer.get()) {
        void* bytes = nullptr;
        if (FAILED(buffer->Lock(offset, size, &bytes, d3dFlags))) {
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

// Unlocks the loaded buffer; nothing while writes go to the memory copy.
template <class Data>
void unlockStaged(Data& record)
{
    if (!record.memoryCopy.empty()) {
        return;
    }
    if (auto* buffer = record.buffer.get()) {
        buffer->Unlock();
    }
}

// The loaded buffer's description, or the stored one while not loaded.
template <class Data, class Description>
void describeStaged(const Data& record, Description& out)
{
    if (auto* buffer = record.buffer.get()) {
        buffer->GetDesc(&out);
        return;
    }
    out = record.description;
}

} // namespace Render
