/*
 * Reads from a shared buffer by moving a position over it, without a copy of the content. Both
 * read and skip ask available how far they may go, and seek keeps the position between 0 and the
 * buffer's size. A handle without a buffer acts as an empty file, except that readAll gives none.
 */
#include "core/Vfs/FsMemoryHandle.h"

#include <algorithm>
#include <cstring>

namespace Core {

FsMemoryHandle::FsMemoryHandle(Buffer* buffer) : m_buffer(buffer) {}

bool FsMemoryHandle::isOk() const { return m_buffer && static_cast<std::uint32_t>(m_position) < m_buffer->size(); }

std::int32_t FsMemoryHandle::available(std::int32_t count) const
{
    if (!m_buffer || count <= 0) {
        return 0;
    }
    // Taken in 64 bits so that the difference can be negative, then clamped: with size 100 and
    // position 90, a request for 25 gives 10.
    const std::int64_t left = static_cast<std::int64_t>(m_buffer->size()) - m_position;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, count));
}

std::int32_t FsMemoryHandle::read(void* buffer, std::int32_t count)
{
    const std::int32_t n = available(count);
    if (n > 0) {
        std::memcpy(buffer, m_buffer->data() + m_position, static_cast<std::size_t>(n));
        m_position += n;
    }
    return n;
}

std::int32_t FsMemoryHandle::skip(std::int32_t count)
{
    const std::int32_t n = available(count);
    m_position += n;
    return n;
}

FsHandle::Result FsMemoryHandle::setCheckpoint(std::int32_t)
{
    // The limit is ignored, since the whole buffer stays at hand and any distance can be rewound.
    m_checkpoint = m_position;
    return Success;
}

FsHandle::Result FsMemoryHandle::rewindToCheckpoint()
{
    if (m_checkpoint < 0) {
        return Failure;
    }
    // The checkpoint is kept, so the same place can be returned to again.
    m_position = m_checkpoint;
    return Success;
}

FsHandle::Result FsMemoryHandle::seek(std::int32_t offset, int whence)
{
    const std::int64_t size = m_buffer ? m_buffer->size() : 0;
    std::int64_t target = 0;
    switch (whence) {
    case SeekStart: target = offset; break;
    case SeekCurrent: target = static_cast<std::int64_t>(m_position) + offset; break;
    case SeekEnd: target = size; break;
    default: return Failure;
    }
    // Without a buffer the size is 0, and only a target of 0 succeeds.
    if (target < 0 || target > size) {
        return Failure;
    }
    m_position = static_cast<std::int32_t>(target);
    return Success;
}

// The position plays no part and does not move; the caller shares the buffer with this handle.
RefPtr<Buffer> FsMemoryHandle::readAll() { return m_buffer; }

} // namespace Core
