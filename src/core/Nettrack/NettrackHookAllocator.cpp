/*
 * Forwards a thread's heap requests to the wrapped allocator and reports the blocks to allocation
 * tracking; requests that come back null are not reported as allocations. Installing the hook
 * replaces the router's heap by an object held in a thread-local pointer, and removing it reverses
 * that.
 */
#include "core/Nettrack/NettrackHookAllocator.h"

#include "core/Nettrack/Nettrack.h"
#include "core/Report.h"

#include <memory>

namespace Core {

namespace {
thread_local std::unique_ptr<NettrackHookAllocator> t_hook;
}

NettrackHookAllocator::NettrackHookAllocator(kit::MemoryAllocator& wrapped)
    : m_wrapped(wrapped)
{
}

void* NettrackHookAllocator::blockAlloc(std::size_t numBytes)
{
    void* block = m_wrapped.blockAlloc(numBytes);
    if (block != nullptr) {
        Nettrack::allocation(block, numBytes);
    }
    return block;
}

void NettrackHookAllocator::blockFree(void* p, std::size_t numBytes)
{
    m_wrapped.blockFree(p, numBytes);
    if (p != nullptr) {
        Nettrack::release(p);
    }
}

void* NettrackHookAllocator::bufAlloc(std::size_t& numBytesInOut)
{
    // Saved first, because the wrapped allocator may overwrite the argument with the size it hands
    // out.
    const std::size_t requested = numBytesInOut;
    void* buffer = m_wrapped.bufAlloc(numBytesInOut);
    if (buffer != nullptr) {
        Nettrack::allocation(buffer, requested);
    }
    return buffer;
}

void NettrackHookAllocator::bufFree(void* p, std::size_t numBytes)
{
    m_wrapped.bufFree(p, numBytes);
    if (p != nullptr) {
        Nettrack::release(p);
    }
}

void* NettrackHookAllocator::bufRealloc(void* old, std::size_t oldNumBytes, std::size_t& numBytesInOut)
{
    // Reported before the call because the buffer may come back at the same address; a release
    // reported afterwards would then cancel the new allocation.
    if (old != nullptr) {
        Nettrack::release(old);
    }
    const std::size_t requested = numBytesInOut;
    void* buffer = m_wrapped.bufRealloc(old, oldNumBytes, numBytesInOut);
    if (buffer != nullptr) {
        Nettrack::allocation(buffer, requested);
    }
    return buffer;
}

void NettrackHookAllocator::hookThread(kit::MemoryRouter& router)
{
    // A second hook would wrap the first, and storing it in t_hook would destroy the very
    // allocator it refers to.
    if (t_hook != nullptr) {
        CORE_ERROR(0, "Core::NettrackHookAllocator::hookThread", "%s", "The thread's router is already hooked.");
    }
    t_hook = std::make_unique<NettrackHookAllocator>(router.heap());
    router.replaceHeap(*t_hook);
}

void NettrackHookAllocator::unhookThread(kit::MemoryRouter& router)
{
    if (t_hook == nullptr) {
        return;
    }
    // If another allocator has been put into the router since, restoring the wrapped one would
    // silently discard it.
    if (&router.heap() != t_hook.get()) {
        CORE_ERROR(0, "Core::NettrackHookAllocator::unhookThread", "%s",
                   "The router's heap is not this thread's tracking hook.");
    }
    // The router must let go of the hook before the next line destroys it.
    router.replaceHeap(t_hook->wrapped());
    t_hook.reset();
}

NettrackHookAllocator* NettrackHookAllocator::threadHook() { return t_hook.get(); }

} // namespace Core
