#pragma once
#include "platform/kit/MemoryRouter.h"

#include <cstddef>

namespace Core {

// Wraps a thread's heap allocator and reports every block it hands out or takes back to
// allocation tracking.
class NettrackHookAllocator final : public kit::MemoryAllocator {
public:
    explicit NettrackHookAllocator(kit::MemoryAllocator& wrapped);

    void* blockAlloc(std::size_t numBytes) override;
    void blockFree(void* p, std::size_t numBytes) override;
    // Buffers are reported with the size asked for, not the one handed out.
    void* bufAlloc(std::size_t& numBytesInOut) override;
    void bufFree(void* p, std::size_t numBytes) override;
    // Reports the release of the old buffer before the new one.
    void* bufRealloc(void* old, std::size_t oldNumBytes, std::size_t& numBytesInOut) override;

    kit::MemoryAllocator& wrapped() const { return m_wrapped; }

    // Wraps the router's heap allocator in a hook kept by the calling thread, which must be the
    // router's own; once per thread.
    static void hookThread(kit::MemoryRouter& router);
    // Puts the wrapped allocator back and destroys the thread's hook; nothing when the thread
    // has none.
    static void unhookThread(kit::MemoryRouter& router);
    // The calling thread's hook, or null.
    static NettrackHookAllocator* threadHook();

private:
    kit::MemoryAllocator& m_wrapped;
};

} // namespace Core
