#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

enum class FileMode : std::uint8_t {
    Read,  // an existing file, read from the start
    Write, // created, or emptied when it exists
};

enum class FileError : std::uint8_t { None, NotFound, AccessDenied, IsDirectory, Other };

// A disk file opened by path: sequential reads and writes and its size. Closed when destroyed.
class File {
public:
    struct Opened;

    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    static Opened open(const std::string& path, FileMode mode);

    bool isOpen() const { return m_handle >= 0; }
    // Bytes delivered: fewer than asked only at the end of the file or on a read error.
    std::size_t read(void* data, std::size_t size);
    // Bytes written: fewer than asked only when the disk refuses the rest.
    std::size_t write(const void* data, std::size_t size);
    // Size in bytes; 0 for a closed file.
    std::uint64_t size() const;
    void close();

private:
    explicit File(int handle) : m_handle(handle) {}

    int m_handle = -1;
};

struct File::Opened {
    File file;
    FileError error = FileError::None;

    bool ok() const { return error == FileError::None; }
};

} // namespace os
