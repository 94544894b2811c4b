#include "platform/kit/MemoryRouter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kit {

namespace {
thread_local MemoryRouter* t_router = nullptr;
}

void* MemoryAllocator::bufAlloc(std::size_t& numBytesInOut) { return blockAlloc(numBytesInOut); }

void MemoryAllocator::bufFree(void* p, std::size_t numBytes) { blockFree(p, numBytes); }

void* MemoryAllocator::bufRealloc(void* old, std::size_t oldNumBytes, std::size_t& numBytesInOut)
{
    void* fresh = bufAlloc(numBytesInOut);
    if (old != nullptr) {
        std::memcpy(fresh, old, std::min(oldNumBytes, numBytesInOut));
        bufFree(old, oldNumBytes);
    }
    return fresh;
}

void* MallocAllocator::blockAlloc(std::size_t numBytes)
{
    void* p = std::malloc(numBytes == 0 ? 1 : numBytes);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void MallocAllocator::blockFree(void* p, std::size_t)
{
    std::free(p);
}

MallocAllocator& MallocAllocator::instance()
{
    static MallocAllocator allocator;
    return allocator;
}

MemoryRouter::MemoryRouter(MemoryAllocator& heap, const char* name)
    : m_heap(&heap), m_name(name)
{
}

MemoryAllocator& MemoryRouter::replaceHeap(MemoryAllocator& heap)
{
    MemoryAllocator& previous = *m_heap;
    m_heap = &heap;
    return previous;
}

MemoryRouter* MemoryRouter::current() { return t_router; }

void MemoryRouter::setCurrent(MemoryRouter* router) { t_router = router; }

MemoryAllocator& MemoryRouter::currentHeap()
{
    return t_router != nullptr ? t_router->heap() : MallocAllocator::instance();
}

} // namespace kit
