#pragma once
#include "core/Vfs/FsHandle.h"

#include <cstdint>

namespace Core {

// A window of another handle's stream: `length` bytes from `start` on (an archive entry
// inside its archive file).
class FsRangeHandle : public FsHandle {
public:
    // The inner handle is fresh, at its start; it is moved to the window's start.
    FsRangeHandle(FsHandle* inner, std::uint64_t start, std::uint32_t length);

    bool isOk() const override { return m_position < m_length; }
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t skip(std::int32_t count) override;
    bool checkpointSupported() const override;
    Result setCheckpoint(std::int32_t limit) override;
    Result rewindToCheckpoint() override;
    bool seekTellSupported() const override;
    Result seek(std::int32_t offset, int whence) override;
    std::int32_t tell() const override;

private:
    std::int32_t cut(std::int32_t count) const;

    std::uint64_t m_start;
    std::uint32_t m_length;
    std::uint32_t m_position = 0;
};

} // namespace Core
