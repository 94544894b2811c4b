/*
 * Keeps a current router per thread and one default heap for the process. currentHeap looks in the
 * thread's router first, then at the installed default heap, and falls back to the C library's
 * allocator. Routers and the default heap hold plain pointers and do not own the allocators.
 */
#include "platform/kit/MemoryRouter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace kit {

namespace {
thread_local MemoryRouter* t_router = nullptr;
std::atomic<MemoryAllocator*> g_defaultHeap{nullptr};
} // namespace

void* MallocAllocator::blockAlloc(std::size_t numBytes)
{
    // malloc(0) may return null, which would look like exhausted memory, so at least one byte is
    // requested.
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
{
    // The Stack slot stays null here; stack() may be used only after an allocator has been put
    // there.
    setAllocator(Slot::Temp, &heap);
    setAllocator(Slot::Heap, &heap);
    setAllocator(Slot::Debug, &heap);
    setName(name);
}

MemoryAllocator* MemoryRouter::setAllocator(Slot slot, MemoryAllocator* allocator)
{
    MemoryAllocator*& entry = m_slots[static_cast<std::size_t>(slot)];
    MemoryAllocator* previous = entry;
    entry = allocator;
    return previous;
}

// The slot must already be filled, because the previous pointer is dereferenced for the return
// value; this holds for all three replace functions.
MemoryAllocator& MemoryRouter::replaceTemp(MemoryAllocator& temp) { return *setAllocator(Slot::Temp, &temp); }

MemoryAllocator& MemoryRouter::replaceHeap(MemoryAllocator& heap) { return *setAllocator(Slot::Heap, &heap); }

MemoryAllocator& MemoryRouter::replaceDebug(MemoryAllocator& debug) { return *setAllocator(Slot::Debug, &debug); }

MemoryRouter* MemoryRouter::current() { return t_router; }

void MemoryRouter::setCurrent(MemoryRouter* router) { t_router = router; }

MemoryAllocator& MemoryRouter::currentHeap()
{
    if (t_router != nullptr) {
        if (MemoryAllocator* heap = t_router->allocator(Slot::Heap)) {
            return *heap;
        }
    }
    return defaultHeap();
}

MemoryAllocator& MemoryRouter::defaultHeap()
{
    // Pairs with the release store in setDefaultHeap, so a thread that sees the new pointer also
    // sees the heap as set up before it was installed.
    MemoryAllocator* heap = g_defaultHeap.load(std::memory_order_acquire);
    return heap != nullptr ? *heap : MallocAllocator::instance();
}

void MemoryRouter::setDefaultHeap(MemoryAllocator* heap) { g_defaultHeap.store(heap, std::memory_order_release); }

} // namespace kit
