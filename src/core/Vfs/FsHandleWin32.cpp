/*
 * Reads a disk file through a position kept in the handle and passed to each read. The constructor
 * notes the file's size once, and seeking, skipping and the whole read work from that size. Only
 * read takes the disk lock and moves the position by what it got, while readAll leaves the
 * position alone.
 */
#include "core/Vfs/FsHandleWin32.h"

#include "core/MallocBuffer.h"
#include "core/Vfs/Win32HddLock.h"

#include <algorithm>
#include <mutex>

namespace Core {

FsHandleWin32::FsHandleWin32(const std::string& path)
{
    os::FileInfo info;
    m_file = os::File::openRead(path, nullptr, &info);
    // When opening fails the size stays 0, so isOk is false from the start.
    if (m_file.isOpen()) {
        m_size = info.size;
    }
}

std::int32_t FsHandleWin32::read(void* buffer, std::int32_t count)
{
    if (!m_file.isOpen() || count <= 0) {
        return 0;
    }
    std::int64_t n = 0;
    {
        // The lock covers only the disk access; the position belongs to this handle and needs
        // none.
        std::lock_guard lock(Win32HddLock::section());
        n = m_file.readAt(buffer, static_cast<std::size_t>(count), m_position);
    }
    if (n <= 0) {
        return 0;
    }
    m_position += static_cast<std::uint64_t>(n);
    return static_cast<std::int32_t>(n);
}

FsHandle::Result FsHandleWin32::seek64(std::int64_t offset, int whence)
{
    if (!m_file.isOpen()) {
        return Failure;
    }
    std::int64_t target = 0;
    switch (whence) {
    case SeekStart: target = offset; break;
    case SeekCurrent: target = static_cast<std::int64_t>(m_position) + offset; break;
    case SeekEnd: m_position = m_size; return Success;
    default: return Failure;
    }
    // The end is allowed: with size 100 and position 40, an offset of 60 succeeds and 61 fails,
    // leaving the position as it was.
    if (target < 0 || static_cast<std::uint64_t>(target) > m_size) {
        return Failure;
    }
    m_position = static_cast<std::uint64_t>(target);
    return Success;
}

std::int64_t FsHandleWin32::skip64(std::int64_t count)
{
    if (count <= 0) {
        return 0;
    }
    // read is not bounded by m_size, so a file that grew after opening can put the position past
    // it; the test keeps the unsigned difference from wrapping. With size 100 and position 90,
    // skipping 25 gives 10.
    const std::uint64_t left = m_size > m_position ? m_size - m_position : 0;
    const std::uint64_t n = std::min(static_cast<std::uint64_t>(count), left);
    m_position += n;
    return static_cast<std::int64_t>(n);
}

FsHandle::ConnectionRef FsHandleWin32::readAsync(const ReadMethod& method, const Message& request)
{
    return readAsyncOnWorker(method, request);
}

RefPtr<Buffer> FsHandleWin32::readAll()
{
    // A file too large for one buffer is a failed read, not an empty file.
    if (!m_file.isOpen() || m_size > kMaxReadAllSize) {
        return {};
    }
    auto buffer = RefPtr<MallocBuffer>::adopt(new MallocBuffer(static_cast<std::uint32_t>(m_size)));
    const std::int64_t n = m_file.readAt(buffer->bytes(), static_cast<std::size_t>(m_size), 0);
    // A file that shrank since it was opened comes short here and gives none.
    if (n != static_cast<std::int64_t>(m_size)) {
        return {};
    }
    return RefPtr<Buffer>(buffer.get());
}

} // namespace Core
