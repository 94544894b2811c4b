#pragma once
#include "core/Vfs/FsWriterHandle.h"
#include "platform/os/File.h"

#include <string>

namespace Core {

// Writes a disk file, created anew (an existing file is emptied). A writer whose file could
// not be created, or whose write or flush failed, is not ok and writes nothing.
class FsWriterWin32 : public FsWriterHandle {
public:
    explicit FsWriterWin32(const std::string& path);
    // Writes the file opened for writing already.
    explicit FsWriterWin32(os::File file);

    bool isOk() const override { return m_file.isOpen(); }
    std::int32_t write(const void* buffer, std::int32_t count) override;
    // Hands the data to the disk.
    void flush() override;
    bool seekTellSupported() const override { return true; }
    Result seek(std::int32_t offset, int whence) override { return seek64(offset, whence); }
    std::int32_t tell() const override { return static_cast<std::int32_t>(tell64()); }
    Result seek64(std::int64_t offset, int whence) override;
    std::int64_t tell64() const override;

private:
    os::File m_file;
};

} // namespace Core
