#pragma once
#include "platform/kit/FreeListPool.h"
#include "platform/kit/MemorySystem.h"

#include <memory>

namespace kit {

// The default memory system: each thread allocates small blocks from free lists of its own,
// without a shared lock; the lists are fed from one pool of slabs over the base allocator.
// Larger blocks, the debug allocator and threads without a router use the base allocator or
// the pool directly.
class FreeListMemorySystem : public MemorySystem {
public:
    explicit FreeListMemorySystem(MemoryAllocator& base);
    ~FreeListMemorySystem() override;

protected:
    // With `usage`, the pool counts how blocks are used.
    FreeListMemorySystem(MemoryAllocator& base, FreeListPool::Usage* usage);

    MemoryAllocator& sharedHeap() override { return *m_pool; }
    MemoryAllocator& debugHeap() override { return baseAllocator(); }
    std::unique_ptr<MemoryAllocator> makeThreadHeap() override;
    void retireThreadHeap(MemoryAllocator& heap) override;
    void quitShared() override;

private:
    std::unique_ptr<FreeListPool> m_pool;
};

} // namespace kit
