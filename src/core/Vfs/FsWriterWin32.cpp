/*
 * Writes to a disk file and uses the open file itself as the ok state, so a failure is recorded by
 * closing it.
 */
#include "core/Vfs/FsWriterWin32.h"

#include <utility>

namespace Core {

FsWriterWin32::FsWriterWin32(const std::string& path) : m_file(os::File::createWrite(path)) {}

FsWriterWin32::FsWriterWin32(os::File file) : m_file(std::move(file)) {}

std::int32_t FsWriterWin32::write(const void* buffer, std::int32_t count)
{
    // A count of zero or less writes nothing and leaves the writer ok.
    if (!m_file.isOpen() || count <= 0) {
        return 0;
    }
    const std::int64_t n = m_file.write(buffer, static_cast<std::size_t>(count));
    if (n < 0) {
        // Closing makes isOk false and turns every later write into a no-op returning 0.
        m_file.close();
        return 0;
    }
    return static_cast<std::int32_t>(n);
}

void FsWriterWin32::flush()
{
    // Data that may not have reached the disk leaves the writer not ok, like a failed write.
    if (m_file.isOpen() && !m_file.flush()) {
        m_file.close();
    }
}

FsWriterHandle::Result FsWriterWin32::seek64(std::int64_t offset, int whence)
{
    if (!m_file.isOpen()) {
        return Failure;
    }
    // A whence other than SeekCurrent and SeekEnd counts from the start.
    const os::File::From from = whence == SeekCurrent ? os::File::From::Current
                                : whence == SeekEnd   ? os::File::From::End
                                                      : os::File::From::Start;
    return m_file.seek(offset, from) ? Success : Failure;
}

std::int64_t FsWriterWin32::tell64() const
{
    const auto position = m_file.tell();
    // A position that cannot be told reads as 0, the same as the start of the file.
    return position ? static_cast<std::int64_t>(*position) : 0;
}

} // namespace Core
