#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"

#include <cstdint>

namespace Core {

// Reads a counted buffer in place; a whole read hands out the buffer itself.
class FsMemoryHandle : public FsHandle {
public:
    explicit FsMemoryHandle(Buffer* buffer);

    bool isOk() const override;
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t skip(std::int32_t count) override;
    bool checkpointSupported() const override { return true; }
    Result setCheckpoint(std::int32_t limit) override;
    Result rewindToCheckpoint() override;
    bool seekTellSupported() const override { return true; }
    Result seek(std::int32_t offset, int whence) override;
    std::int32_t tell() const override { return m_position; }
    RefPtr<Buffer> readAll() override;

protected:
    // The bytes from the position on that a request for `count` may take.
    std::int32_t available(std::int32_t count) const;

    RefPtr<Buffer> m_buffer;
    std::int32_t m_position = 0;
    std::int32_t m_checkpoint = -1; // -1: none
};

} // namespace Core
