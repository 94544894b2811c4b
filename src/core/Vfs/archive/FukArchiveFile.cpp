#include "core/Vfs/archive/FukArchiveFile.h"

#include "core/Vfs/FsHandle.h"

namespace Core {

FukArchiveFile::FukArchiveFile(FsHandle* handle) : m_handle(handle) {}

FukArchiveFile::~FukArchiveFile() = default;

std::int32_t FukArchiveFile::readAt(std::uint64_t offset, void* buffer, std::int32_t count)
{
    const std::lock_guard lock(m_lock);
    if (count <= 0 || m_handle->seek64(static_cast<std::int64_t>(offset), FsHandle::SeekStart) != FsHandle::Success) {
        return 0;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::int32_t done = 0;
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
