#pragma once
#include "platform/kit/MemoryAllocator.h"

#include <cstddef>
#include <cstdint>

namespace Core {

// The base allocator under every memory system: one process-wide instance over the C
// library's allocator. Safe from any thread.
class DlMallocAllocator final : public kit::MemoryAllocator {
public:
    // The region grower's reservation, its first commit and its smallest commit step.
    static constexpr std::size_t kRegionSize = 0x18000000;      // 384 MiB
    static constexpr std::size_t kInitialCommit = 0x2000000;    // 32 MiB
    static constexpr std::size_t kMinCommitStep = 0x100000;     // 1 MiB
    static constexpr std::ptrdiff_t kRequestGranularity = 0x10000; // requests are multiples of 64 KiB
    // Report code of the fatal error when the system's page size is unusable.
    static constexpr std::uint32_t kPageSizeErrorCode = 0x01040001;

    static DlMallocAllocator& instance();

    // Null when the memory is not there.
    void* blockAlloc(std::size_t numBytes) override;
    void blockFree(void* p, std::size_t numBytes) override;
    // With a null old block: a new block; else the block resized (its contents kept).
    void* bufRealloc(void* pOld, std::size_t oldNumBytes, std::size_t& reqNumBytesInOut) override;
    MemoryStatistics memoryStatistics() const override { return {}; }
    std::size_t allocatedSize(const void*, std::size_t numBytes) const override { return numBytes; }
    void resetPeakMemoryStatistics() override {}

    // The address that morecore returns on failure.
    static void* moreCoreFailure() { return reinterpret_cast<void*>(~std::uintptr_t{0}); }
    // Grows (n > 0) or shrinks (n < 0) a contiguous region of 384 MiB of reserved address
    // space by n bytes and returns the break before growing (after shrinking); n = 0 returns
    // the current break. n must be a multiple of 64 KiB. Growing past the region, shrinking
    // below its start and refused commits return moreCoreFailure() and change nothing.
    static void* morecore(std::ptrdiff_t n);
    // Test seam: gives the region back; the next call reserves it anew.
    static void releaseRegion();

private:
    DlMallocAllocator() = default;
};

} // namespace Core
