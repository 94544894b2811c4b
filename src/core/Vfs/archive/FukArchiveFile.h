#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Core {

class FsHandle;

// One open handle of an archive file, shared by every entry read from it: each read moves the
// handle to its offset first, under a lock, so entries on several threads take turns. Small
// reads that walk through the file, forwards or backwards (small entries read in archive order,
// or in the order the mounted tree lists them, which is the reverse), are served from a block
// read in their direction: one read of the file for many entries.
class FukArchiveFile : public ReferencedObject {
public:
    // The handle can seek (checked by the caller).
    explicit FukArchiveFile(FsHandle* handle);
    ~FukArchiveFile() override;

    // Reads up to `count` bytes at the offset; the bytes read (fewer only where data ends).
    std::int32_t readAt(std::uint64_t offset, void* buffer, std::int32_t count);
    FsHandle* handle() const { return m_handle.get(); }

private:
    static constexpr std::int32_t kSmallRead = 32 * 1024;
    static constexpr std::uint64_t kBlockSize = 256 * 1024;

    // The block of the file that holds [offset, offset + count) for a small read next to the
    // last one; false for any other read.
    bool fillBlockFor(std::uint64_t offset, std::uint64_t count);
    // Reads from the handle at the offset, under the lock.
    std::int32_t readDirect(std::uint64_t offset, unsigned char* out, std::int32_t count);

    RefPtr<FsHandle> m_handle;
    std::mutex m_lock;
    std::vector<unsigned char> m_block; // room for the block, made at the first one
    std::uint64_t m_blockStart = 0;     // the block's place in the file
    std::uint64_t m_blockSize = 0;      // and the bytes it holds
    std::uint64_t m_lastStart = 0;      // the span of the last read
    std::uint64_t m_lastEnd = 0;
};

} // namespace Core
