/*
 * Forwards block requests to another allocator while counting them, so a test can compare
 * allocations with frees. It owns no memory, and the wrapped allocator must outlive it.
 */
#pragma once
#include "platform/kit/MemoryAllocator.h"

#include <atomic>

namespace testsupport {

// Wraps an allocator and counts the blocks that pass through it.
class CountingAllocator final : public kit::MemoryAllocator {
public:
    explicit CountingAllocator(kit::MemoryAllocator& inner) : m_inner(inner) {}

    void* blockAlloc(std::size_t numBytes) override
    {
        // Counted before forwarding, so a request that the inner allocator fails still counts.
        ++allocations;
        return m_inner.blockAlloc(numBytes);
    }
    void blockFree(void* p, std::size_t numBytes) override
    {
        ++frees;
        m_inner.blockFree(p, numBytes);
    }

    kit::MemoryAllocator& inner() const { return m_inner; }

    std::atomic<int> allocations{0};
    std::atomic<int> frees{0};

private:
    kit::MemoryAllocator& m_inner;
};

} // namespace testsupport
