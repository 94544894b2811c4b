#pragma once
#include "platform/kit/FreeListPool.h"

#include <array>

namespace kit {

// One thread's heap in the free-list memory system: per size class a list of free blocks that
// the thread alone touches, refilled from the shared pool and trimmed back into it in batches.
// Blocks of other threads' lists may be freed here: every block belongs to the pool.
class ThreadFreeList final : public MemoryAllocator {
public:
    static constexpr std::size_t kBatch = 32;
    static constexpr std::size_t kMaxKept = 2 * kBatch; // per class, before a batch goes back

    explicit ThreadFreeList(FreeListPool& pool) : m_pool(pool) {}
    ThreadFreeList(const ThreadFreeList&) = delete;
    ThreadFreeList& operator=(const ThreadFreeList&) = delete;

    void* blockAlloc(std::size_t numBytes) override;
    void blockFree(void* p, std::size_t numBytes) override;

    // Gives every kept block back to the pool.
    void returnAll();

private:
    struct List {
        FreeListPool::FreeBlock* head = nullptr;
        std::size_t count = 0;
    };

    FreeListPool& m_pool;
    std::array<List, FreeListPool::kClassCount> m_lists;
};

} // namespace kit
