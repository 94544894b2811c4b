#include "platform/os/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace os {

namespace {

FileError errorFromErrno(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return FileError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileError::AccessDenied;
    case EISDIR:
        return FileError::IsDirectory;
    default:
        return FileError::Other;
    }
}

} // namespace

File::File(File&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

File::~File() { close(); }

File::Opened File::open(const std::string& path, FileMode mode)
{
    const int flags = mode == FileMode::Read ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    int handle = -1;
    do {
        handle = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        return {File(), errorFromErrno(errno)};
    }
    struct stat info {};
    if (::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(handle);
        return {File(), FileError::IsDirectory};
    }
    return {File(handle), FileError::None};
}

std::size_t File::read(void* data, std::size_t size)
{
    auto* p = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (isOpen() && done < size) {
        const ssize_t n = ::read(m_handle, p + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t File::write(const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (isOpen() && done < size) {
        const ssize_t n = ::write(m_handle, p + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::uint64_t File::size() const
{
    struct stat info {};
    if (!isOpen() || ::fstat(m_handle, &info) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

void File::close()
{
    if (m_handle >= 0) {
        ::close(m_handle);
        m_handle = -1;
    }
}

} // namespace os
