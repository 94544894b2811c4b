/*
 * Delays producing the content until a call needs it, then leaves the work to the memory handle.
 * Reading, skipping, seeking and setting a checkpoint all pass through ensureGenerated first,
 * while isOk and tell only look at the buffer.
 */
#include "core/Vfs/FsGeneratedHandle.h"

namespace Core {

bool FsGeneratedHandle::ensureGenerated()
{
    if (!m_buffer) {
        m_buffer = generate();
    }
    return static_cast<bool>(m_buffer);
}

// Stays true after a failed generate, so a read loop must also stop when read gives 0.
bool FsGeneratedHandle::isOk() const { return !m_buffer || FsMemoryHandle::isOk(); }

std::int32_t FsGeneratedHandle::read(void* buffer, std::int32_t count)
{
    return ensureGenerated() ? FsMemoryHandle::read(buffer, count) : 0;
}

std::int32_t FsGeneratedHandle::skip(std::int32_t count) { return ensureGenerated() ? FsMemoryHandle::skip(count) : 0; }

FsHandle::Result FsGeneratedHandle::setCheckpoint(std::int32_t limit)
{
    return ensureGenerated() ? FsMemoryHandle::setCheckpoint(limit) : Failure;
}

FsHandle::Result FsGeneratedHandle::seek(std::int32_t offset, int whence)
{
    return ensureGenerated() ? FsMemoryHandle::seek(offset, whence) : Failure;
}

std::int32_t FsGeneratedHandle::tell() const { return m_buffer ? m_position : 0; }

RefPtr<Buffer> FsGeneratedHandle::readAll()
{
    ensureGenerated();
    return m_buffer;
}

} // namespace Core
