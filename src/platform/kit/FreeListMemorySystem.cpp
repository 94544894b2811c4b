#include "platform/kit/FreeListMemorySystem.h"

#include "platform/kit/ThreadFreeList.h"

namespace kit {

FreeListMemorySystem::FreeListMemorySystem(MemoryAllocator& base)
    : FreeListMemorySystem(base, nullptr)
{
}

FreeListMemorySystem::FreeListMemorySystem(MemoryAllocator& base, FreeListPool::Usage* usage)
    : MemorySystem(base), m_pool(std::make_unique<FreeListPool>(base, usage))
{
}

FreeListMemorySystem::~FreeListMemorySystem() = default;

std::unique_ptr<MemoryAllocator> FreeListMemorySystem::makeThreadHeap()
{
    return std::make_unique<ThreadFreeList>(*m_pool);
}

void FreeListMemorySystem::retireThreadHeap(MemoryAllocator& heap) { static_cast<ThreadFreeList&>(heap).returnAll(); }

void FreeListMemorySystem::quitShared()
{
    // The slabs go back to the base allocator; a fresh pool serves a later start.
    m_pool = std::make_unique<FreeListPool>(baseAllocator(), m_pool->usage());
}

} // namespace kit
