#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsHandle.h"

#include <cstdint>

namespace Core {

class FukArchiveFile;

// Reads one entry of an archive: `length` bytes from `start` on, through the archive's shared
// handle with positioned reads, so that opening an entry opens nothing. The shared handle is
// also the inner handle, for asynchronous reads; it is read only through the archive file.
class FukEntryHandle : public FsHandle {
public:
    FukEntryHandle(FukArchiveFile* file, std::uint64_t start, std::uint32_t length);
    ~FukEntryHandle() override;

    bool isOk() const override { return m_position < m_length; }
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t skip(std::int32_t count) override { return static_cast<std::int32_t>(skip64(count)); }
    bool checkpointSupported() const override { return true; }
    Result setCheckpoint(std::int32_t limit) override;
    Result rewindToCheckpoint() override;
    bool seekTellSupported() const override { return true; }
    Result seek(std::int32_t offset, int whence) override { return seek64(offset, whence); }
    std::int32_t tell() const override { return static_cast<std::int32_t>(m_position); }
    Result seek64(std::int64_t offset, int whence) override;
    std::int64_t tell64() const override { return static_cast<std::int64_t>(m_position); }
    std::int64_t skip64(std::int64_t count) override;

private:
    RefPtr<FukArchiveFile> m_file;
    std::uint64_t m_start;
    std::uint32_t m_length;
    std::uint32_t m_position = 0;
    std::int64_t m_checkpoint = -1;
};

} // namespace Core
