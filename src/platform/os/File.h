#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace os {

// What the system keeps about a file: its size and its last write time in whole seconds
// since 1970-01-01 UTC.
struct FileInfo {
    std::uint64_t size = 0;
    std::int64_t writeTime = 0;
};

// An open disk file, closed when the object goes. Reads are positioned (they neither use nor
// move a file pointer), so one file may be read from several threads.
class File {
public:
    enum class OpenError { None, NotFound, NotAFile, Denied, Other };
    enum class From { Start, Current, End };

    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }

    // An existing regular file for reading; a folder, a pipe or a device is NotAFile. With
    // `info`, what the system keeps about the opened file is stored there.
    static File openRead(const std::string& path, OpenError* error = nullptr, FileInfo* info = nullptr);
    // A file for writing, created or truncated to nothing; the folder must exist.
    static File createWrite(const std::string& path);
    // A new file for writing: fails when anything, a link included, has the name already.
    static File createNew(const std::string& path);

    bool isOpen() const { return m_fd >= 0; }
    void close();
    // The system's descriptor (-1 when closed), for handing the file to a socket.
    int nativeHandle() const { return m_fd; }

    std::optional<FileInfo> info() const;
    // Where the open file really lies (every link resolved); no value when the system
    // cannot tell.
    std::optional<std::string> realPath() const;
    // Reads up to `count` bytes at the offset; fewer only at the end of the file. -1 on failure.
    std::int64_t readAt(void* buffer, std::size_t count, std::uint64_t offset) const;
    // Writes all bytes at the file pointer; the count written, or -1 on failure.
    std::int64_t write(const void* buffer, std::size_t count);
    // Hands the written data to the disk.
    bool flush();
    // Moves the file pointer; the new position, or no value on failure.
    std::optional<std::uint64_t> seek(std::int64_t offset, From from);
    std::optional<std::uint64_t> tell() const;

private:
    explicit File(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace os
