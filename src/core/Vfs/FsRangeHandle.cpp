/*
 * Clips each read and skip to what is left of the window, then passes it to the inner handle,
 * which does the real moving. m_position counts from the window's start and grows by what the
 * inner handle reports. The two positions have to move together, so nothing else may move the
 * inner handle while the window is in use.
 */
#include "core/Vfs/FsRangeHandle.h"

#include <algorithm>

namespace Core {

FsRangeHandle::FsRangeHandle(FsHandle* inner, std::uint64_t start, std::uint32_t length)
    : FsHandle(inner), m_start(start), m_length(length)
{
    if (start != 0) {
        inner->skip64(static_cast<std::int64_t>(start));
    }
}

std::int32_t FsRangeHandle::cut(std::int32_t count) const
{
    if (count <= 0) {
        return 0;
    }
    // With length 100 and position 90, a count of 20 becomes 10. The subtraction cannot wrap as
    // long as m_position stays at or below m_length.
    return static_cast<std::int32_t>(std::min<std::uint32_t>(static_cast<std::uint32_t>(count), m_length - m_position));
}

std::int32_t FsRangeHandle::read(void* buffer, std::int32_t count)
{
    const std::int32_t n = cut(count);
    if (n == 0) {
        return 0;
    }
    const std::int32_t got = inner()->read(buffer, n);
    if (got > 0) {
        m_position += static_cast<std::uint32_t>(got);
    }
    return got;
}

std::int32_t FsRangeHandle::skip(std::int32_t count)
{
    const std::int32_t n = cut(count);
    if (n == 0) {
        return 0;
    }
    const std::int32_t got = inner()->skip(n);
    if (got > 0) {
        m_position += static_cast<std::uint32_t>(got);
    }
    return got;
}

bool FsRangeHandle::checkpointSupported() const { return inner()->checkpointSupported(); }

FsHandle::Result FsRangeHandle::setCheckpoint(std::int32_t limit) { return inner()->setCheckpoint(limit); }

FsHandle::Result FsRangeHandle::rewindToCheckpoint() { return inner()->rewindToCheckpoint(); }

bool FsRangeHandle::seekTellSupported() const { return inner()->seekTellSupported(); }

FsHandle::Result FsRangeHandle::seek(std::int32_t offset, int whence)
{
    const std::int64_t target = windowSeekTarget(m_position, m_length, offset, whence);
    if (target < 0) {
        return Failure;
    }
    switch (whence) {
    case SeekStart:
        m_position = static_cast<std::uint32_t>(offset);
        // Window offsets become inner offsets by adding the start: offset 50 in a window that
        // starts at 1000 seeks to 1050.
        return inner()->seek64(static_cast<std::int64_t>(m_start) + offset, SeekStart);
    case SeekEnd:
        m_position = m_length;
        return inner()->seek64(static_cast<std::int64_t>(m_start + m_length), SeekStart);
    default:
        m_position = static_cast<std::uint32_t>(target);
        // A relative step needs no translation, because the inner handle already stands at m_start
        // + m_position.
        return inner()->seek64(offset, SeekCurrent);
    }
}

std::int32_t FsRangeHandle::tell() const
{
    return static_cast<std::int32_t>(inner()->tell64() - static_cast<std::int64_t>(m_start));
}

} // namespace Core
