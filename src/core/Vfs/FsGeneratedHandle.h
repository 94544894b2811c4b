#pragma once
#include "core/Vfs/FsMemoryHandle.h"

namespace Core {

// A handle whose content is produced by `generate` the first time it is needed and then read
// like a memory handle. A `generate` that gives nothing is tried again at the next need.
// Its asynchronous read completes at once, on the calling thread.
class FsGeneratedHandle : public FsMemoryHandle {
public:
    FsGeneratedHandle() : FsMemoryHandle(nullptr) {}

    // True while nothing is generated yet.
    bool isOk() const override;
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t skip(std::int32_t count) override;
    Result setCheckpoint(std::int32_t limit) override;
    Result seek(std::int32_t offset, int whence) override;
    std::int32_t tell() const override;
    RefPtr<Buffer> readAll() override;

    // The content, or none.
    virtual RefPtr<Buffer> generate() = 0;

protected:
    // Generates when there is no buffer yet; true when there is one afterwards.
    bool ensureGenerated();
};

} // namespace Core
