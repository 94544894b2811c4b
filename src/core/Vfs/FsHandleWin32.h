#pragma once
#include "core/Vfs/FsHandle.h"
#include "platform/os/File.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Core {

// Reads a disk file with positioned reads under the disk lock. A file that cannot be opened
// still gives a handle, which reports no data.
class FsHandleWin32 : public FsHandle {
public:
    explicit FsHandleWin32(const std::string& path);

    bool isOk() const override { return m_position < m_size; }
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t skip(std::int32_t count) override { return static_cast<std::int32_t>(skip64(count)); }
    bool seekTellSupported() const override { return true; }
    Result seek(std::int32_t offset, int whence) override { return seek64(offset, whence); }
    std::int32_t tell() const override { return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_position)); }
    ConnectionRef readAsync(const ReadMethod& method, const Message& request) override;
    // The whole file in one read, outside the disk lock; none for a file of 0x7FFFFFFF bytes
    // or more, or when the read comes short.
    RefPtr<Buffer> readAll() override;
    bool isDiskFile() const override { return true; }
    Result seek64(std::int64_t offset, int whence) override;
    std::int64_t tell64() const override { return static_cast<std::int64_t>(m_position); }
    std::int64_t skip64(std::int64_t count) override;

    bool isOpen() const { return m_file.isOpen(); }
    // The open file and its size when it was opened, for sending it straight to a socket.
    const os::File& file() const { return m_file; }
    std::uint64_t size() const { return m_size; }
    // Where the opened file really lies, every link resolved.
    std::optional<std::string> realPath() const { return m_file.realPath(); }

private:
    os::File m_file;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
};

} // namespace Core
