/*
 * Serves positioned reads from one seekable handle. readAt() takes the lock, tries the block for
 * small reads through fillBlockFor() and otherwise reads through readDirect(); both helpers rely
 * on the lock it holds. The span of the last read decides in which direction a new block is
 * filled.
 */
#include "core/Vfs/archive/FukArchiveFile.h"

#include "core/Vfs/FsHandle.h"

#include <cstring>

namespace Core {

FukArchiveFile::FukArchiveFile(FsHandle* handle) : m_handle(handle) {}

FukArchiveFile::~FukArchiveFile() = default;

std::int32_t FukArchiveFile::readAt(std::uint64_t offset, void* buffer, std::int32_t count)
{
    const std::lock_guard lock(m_lock);
    if (count <= 0) {
        return 0;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    const auto wanted = static_cast<std::uint64_t>(count);
    std::int32_t done = 0;
    if (count <= kSmallRead && fillBlockFor(offset, wanted)) {
        // A block cut short where the data ends may stop before the request does, or even before
        // its offset; the test keeps the unsigned difference from wrapping and gives 0 instead.
        const std::uint64_t held = m_blockStart + m_blockSize > offset ? m_blockStart + m_blockSize - offset : 0;
        done = static_cast<std::int32_t>(held < wanted ? held : wanted);
        if (done > 0) {
            std::memcpy(out, m_block.data() + (offset - m_blockStart), static_cast<std::size_t>(done));
        }
    } else {
        done = readDirect(offset, out, count);
    }
    m_lastStart = offset;
    m_lastEnd = offset + static_cast<std::uint64_t>(done);
    return done;
}

bool FukArchiveFile::fillBlockFor(std::uint64_t offset, std::uint64_t count)
{
    const std::uint64_t end = offset + count;
    if (offset >= m_blockStart && end <= m_blockStart + m_blockSize) {
        return true;
    }
    std::uint64_t start = 0;
    if (offset >= m_lastEnd && offset - m_lastEnd < kBlockSize) {
        start = offset; // forwards
    } else if (end <= m_lastStart && m_lastStart - end < kBlockSize) {
        // The block ends where the request ends: for an end at 300 KiB it starts at 44 KiB, for
        // one at 256 KiB or below it starts at 0.
        start = end > kBlockSize ? end - kBlockSize : 0; // backwards
    } else {
        return false;
    }
    m_block.resize(static_cast<std::size_t>(kBlockSize));
    const std::int32_t got = readDirect(start, m_block.data(), static_cast<std::int32_t>(kBlockSize));
    m_blockStart = start;
    m_blockSize = static_cast<std::uint64_t>(got);
    return true;
}

std::int32_t FukArchiveFile::readDirect(std::uint64_t offset, unsigned char* out, std::int32_t count)
{
    if (m_handle->seek64(static_cast<std::int64_t>(offset), FsHandle::SeekStart) != FsHandle::Success) {
        return 0;
    }
    std::int32_t done = 0;
    // One read may return less than asked, so reading goes on until the count is met or a read
    // gives nothing.
    while (done < count) {
        const std::int32_t n = m_handle->read(out + done, count - done);
        if (n <= 0) {
            break;
        }
        done += n;
    }
    return done;
}

} // namespace Core
