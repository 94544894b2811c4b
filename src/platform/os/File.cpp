/*
 * Wraps a system file descriptor in an object that owns it, with -1 standing for closed. The
 * static openers make the object, and a failed one returns it closed, so callers check isOpen.
 * Reads carry their own offset, while write, seek and tell share the descriptor's file pointer.
 * Methods on a closed file report failure instead of asking the system.
 */
#include "platform/os/File.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace os {

// The source is left at -1, so that just one object closes the descriptor.
File::File(File&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

File& File::operator=(File&& other) noexcept
{
    // Without this test a move onto itself would close the file.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void File::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

File File::openRead(const std::string& path, OpenError* error, FileInfo* info)
{
    auto fail = [error](OpenError e) {
        if (error != nullptr) {
            *error = e;
        }
        return File();
    };
    // Non-blocking, so that opening a pipe cannot hang before the kind is checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR: return fail(OpenError::NotFound);
        case EACCES:
        case EPERM: return fail(OpenError::Denied);
        default: return fail(OpenError::Other);
        }
    }
    // The object owns the descriptor from here on, so the failing returns below close it too.
    File file(fd);
    struct stat st {};
    // Looks at the opened file, not the path, which may name another file by now.
    if (::fstat(fd, &st) != 0) {
        return fail(OpenError::Other);
    }
    if (!S_ISREG(st.st_mode)) {
        return fail(OpenError::NotAFile);
    }
    // The flag stays: it changes nothing for the reads of a regular file.
    if (info != nullptr) {
        *info = FileInfo{static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec)};
    }
    if (error != nullptr) {
        *error = OpenError::None;
    }
    return file;
}

File File::createWrite(const std::string& path)
{
    // A failed open gives -1, which makes a closed File. The process's umask takes its bits off
    // mode 0666.
    return File(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

File File::createNew(const std::string& path)
{
    return File(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
}

std::optional<FileInfo> File::info() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        return std::nullopt;
    }
    return FileInfo{static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec)};
}

std::optional<std::string> File::realPath() const
{
    if (m_fd < 0) {
        return std::nullopt;
    }
    // Asked for every file served: the names are put together on the stack.
    char link[32] = "/proc/self/fd/";
    // The prefix is 14 characters long, so the digits start right behind it: descriptor 7 gives
    // /proc/self/fd/7. The last byte is kept for the terminating zero.
    const auto digits = std::to_chars(link + 14, link + sizeof(link) - 1, m_fd);
    *digits.ptr = '\0';
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof(target));
    // readlink cuts a long target without telling, so a full buffer counts as a failure. It adds
    // no terminating zero either, hence the explicit length below.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(target)) {
        return std::nullopt;
    }
    return std::string(target, static_cast<std::size_t>(length));
}

// Repeats pread until the count is met or the file ends: 100 bytes asked at offset 950 of a
// 1000-byte file return 50. An error after some bytes still returns -1, with the buffer partly
// filled.
std::int64_t File::readAt(void* buffer, std::size_t count, std::uint64_t offset) const
{
    if (m_fd < 0) {
        return -1;
    }
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// Goes on after short writes. When it returns -1, earlier parts may already be in the file and the
// file pointer moved.
std::int64_t File::write(const void* buffer, std::size_t count)
{
    if (m_fd < 0) {
        return -1;
    }
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// fsync waits until the system has passed the data on; a closed file gives false.
bool File::flush() { return m_fd >= 0 && ::fsync(m_fd) == 0; }

std::optional<std::uint64_t> File::seek(std::int64_t offset, From from)
{
    if (m_fd < 0) {
        return std::nullopt;
    }
    const int whence = from == From::Start ? SEEK_SET : from == From::Current ? SEEK_CUR : SEEK_END;
    // The offset may be negative for Current and End; a target before the start of the file fails
    // and leaves the pointer where it was.
    const off_t result = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (result < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(result);
}

std::optional<std::uint64_t> File::tell() const
{
    if (m_fd < 0) {
        return std::nullopt;
    }
    // Moving by zero from the current place reports the position and changes nothing.
    const off_t result = ::lseek(m_fd, 0, SEEK_CUR);
    if (result < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(result);
}

} // namespace os
