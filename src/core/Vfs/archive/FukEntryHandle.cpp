/*
 * Presents a window of the shared archive file as a handle with its own position. Seeks, skips and
 * checkpoints change only numbers here; the shared handle is moved only when read() calls readAt()
 * with the entry's start added.
 */
#include "core/Vfs/archive/FukEntryHandle.h"

#include "core/Vfs/archive/FukArchiveFile.h"

#include <algorithm>

namespace Core {

FukEntryHandle::FukEntryHandle(FukArchiveFile* file, std::uint64_t start, std::uint32_t length)
    : FsHandle(file->handle()), m_file(file), m_start(start), m_length(length)
{
}

FukEntryHandle::~FukEntryHandle() = default;

std::int32_t FukEntryHandle::read(void* buffer, std::int32_t count)
{
    if (count <= 0) {
        return 0;
    }
    // At position 90 of 100, a request for 50 becomes 10. The unsigned difference relies on
    // m_position never passing m_length.
    const auto n =
        static_cast<std::int32_t>(std::min<std::uint32_t>(static_cast<std::uint32_t>(count), m_length - m_position));
    if (n == 0) {
        return 0;
    }
    const std::int32_t got = m_file->readAt(m_start + m_position, buffer, n);
    if (got > 0) {
        m_position += static_cast<std::uint32_t>(got);
    }
    return got;
}

// The limit is ignored: a checkpoint is just a saved position, so it holds however far reading
// goes on.
FsHandle::Result FukEntryHandle::setCheckpoint(std::int32_t)
{
    m_checkpoint = m_position;
    return Success;
}

FsHandle::Result FukEntryHandle::rewindToCheckpoint()
{
    // Stays -1 until the first setCheckpoint().
    if (m_checkpoint < 0) {
        return Failure;
    }
    m_position = static_cast<std::uint32_t>(m_checkpoint);
    return Success;
}

FsHandle::Result FukEntryHandle::seek64(std::int64_t offset, int whence)
{
    const std::int64_t target = windowSeekTarget(m_position, m_length, offset, whence);
    if (target < 0) {
        return Failure;
    }
    m_position = static_cast<std::uint32_t>(target);
    return Success;
}

std::int64_t FukEntryHandle::skip64(std::int64_t count)
{
    if (count <= 0) {
        return 0;
    }
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int64_t>(count, m_length - m_position));
    m_position += n;
    return n;
}

} // namespace Core
