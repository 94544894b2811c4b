#pragma once
#include <cstddef>

namespace kit {

// A source of memory blocks. Blocks are freed with the size they were allocated with.
class MemoryAllocator {
public:
    virtual ~MemoryAllocator() = default;
    virtual void* blockAlloc(std::size_t numBytes) = 0;
    virtual void blockFree(void* p, std::size_t numBytes) = 0;

    // Buffers may be resized. The size is the one requested in, the one handed out back; the
    // defaults build on the block operations and hand out exactly what was asked.
    virtual void* bufAlloc(std::size_t& numBytesInOut);
    virtual void bufFree(void* p, std::size_t numBytes);
    virtual void* bufRealloc(void* old, std::size_t oldNumBytes, std::size_t& numBytesInOut);
};

// The C library's allocator.
class MallocAllocator final : public MemoryAllocator {
public:
    void* blockAlloc(std::size_t numBytes) override;
    void blockFree(void* p, std::size_t numBytes) override;

    static MallocAllocator& instance();
};

// The per-thread memory router: where a thread's allocations go. A thread that has no router
// of its own allocates from the process-wide C library allocator.
class MemoryRouter {
public:
    explicit MemoryRouter(MemoryAllocator& heap, const char* name = "worker");
    MemoryRouter(const MemoryRouter&) = delete;
    MemoryRouter& operator=(const MemoryRouter&) = delete;

    MemoryAllocator& heap() const { return *m_heap; }
    // Replaces the heap allocator (allocation hooks wrap the previous one); returns the previous one.
    MemoryAllocator& replaceHeap(MemoryAllocator& heap);
    const char* name() const { return m_name; }

    // The calling thread's router, or null when the thread has none.
    static MemoryRouter* current();
    static void setCurrent(MemoryRouter* router);
    // The calling thread's heap allocator (the C library's when the thread has no router).
    static MemoryAllocator& currentHeap();

private:
    MemoryAllocator* m_heap;
    const char* m_name;
};

} // namespace kit
