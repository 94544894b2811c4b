#pragma once
#include "platform/kit/MemoryAllocator.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kit {

// Small blocks by size class, cut from slabs of the base allocator that the pool keeps until
// it is destroyed; larger blocks are the base allocator's. Any block of a class may serve any
// request of that class, whichever thread freed it. Used directly, the pool is an allocator
// safe from any thread (each call takes its lock); thread free lists take and give blocks in
// batches.
class FreeListPool final : public MemoryAllocator {
public:
    static constexpr std::size_t kGranularity = 16;
    static constexpr std::size_t kLargestSmallBlock = 512;
    static constexpr std::size_t kClassCount = kLargestSmallBlock / kGranularity;
    static constexpr std::size_t kSlabSize = 64 * 1024;

    // A free block starts with the link to the next one. In sanitizer builds a free block is
    // hidden as a whole: the pool reaches its link through nextOf and setNext alone.
    struct FreeBlock {
        FreeBlock* next;
    };
    static FreeBlock* nextOf(FreeBlock* block);
    static void setNext(FreeBlock* block, FreeBlock* next);
    // A block of the class goes out for numBytes (the rest of it stays hidden), or comes back.
    static void handOut(void* p, std::size_t numBytes);
    static void takeBack(void* p, std::size_t numBytes);

    // Per size class (the last entry counts the large blocks): how the blocks are used.
    struct ClassUsage {
        std::atomic<std::uint64_t> allocations{0};
        std::atomic<std::int64_t> live{0};
        std::atomic<std::int64_t> peakLive{0};
    };
    using Usage = std::array<ClassUsage, kClassCount + 1>;

    static bool isSmall(std::size_t numBytes) { return numBytes <= kLargestSmallBlock; }
    static std::size_t classOf(std::size_t numBytes) { return numBytes == 0 ? 0 : (numBytes - 1) / kGranularity; }
    static std::size_t classSize(std::size_t sizeClass) { return (sizeClass + 1) * kGranularity; }

    // With `usage`, every allocation and free is counted there.
    FreeListPool(MemoryAllocator& base, Usage* usage);
    FreeListPool(const FreeListPool&) = delete;
    FreeListPool& operator=(const FreeListPool&) = delete;
    ~FreeListPool() override;

    void* blockAlloc(std::size_t numBytes) override;
    void blockFree(void* p, std::size_t numBytes) override;

    // Takes up to `count` blocks of the class (at least one; cuts a new slab when none is
    // free) and returns them as a chain.
    FreeBlock* take(std::size_t sizeClass, std::size_t count, std::size_t& taken);
    // Gives a chain of `count` blocks of the class back.
    void give(std::size_t sizeClass, FreeBlock* first, FreeBlock* last, std::size_t count);

    MemoryAllocator& base() const { return m_base; }
    Usage* usage() const { return m_usage; }
    void countAllocation(std::size_t numBytes);
    void countFree(std::size_t numBytes);

private:
    struct List {
        FreeBlock* head = nullptr;
        std::size_t count = 0;
    };

    void cutSlab(std::size_t sizeClass);

    MemoryAllocator& m_base;
    Usage* m_usage;
    std::mutex m_mutex;
    std::array<List, kClassCount> m_lists;
    std::vector<void*> m_slabs;
};

} // namespace kit
