#pragma once
#include "platform/kit/MemoryAllocator.h"

#include <cstddef>

namespace kit {

// The C library's allocator.
class MallocAllocator final : public MemoryAllocator {
public:
    void* blockAlloc(std::size_t numBytes) override;
    void blockFree(void* p, std::size_t numBytes) override;

    static MallocAllocator& instance();
};

// The per-thread memory router: where a thread's allocations go. It holds the thread's
// scratch stack (last-in-first-out memory for short-lived arrays), its temporary allocator,
// its heap allocator (every allocation of the system goes there) and its debug allocator.
// A memory system fills a router for a thread and empties it again; allocation hooks
// replace the temporary, heap and debug allocators by wrappers and put them back later.
class MemoryRouter {
public:
    // An empty router, to be filled by a memory system.
    MemoryRouter() = default;
    // A router whose temporary, heap and debug allocators are all `heap`.
    explicit MemoryRouter(MemoryAllocator& heap, const char* name = "worker");
    MemoryRouter(const MemoryRouter&) = delete;
    MemoryRouter& operator=(const MemoryRouter&) = delete;

    enum class Slot { Stack, Temp, Heap, Debug };
    // The allocator in a slot, or null while the slot is empty.
    MemoryAllocator* allocator(Slot slot) const { return m_slots[static_cast<std::size_t>(slot)]; }
    // Puts an allocator (or null) into a slot; returns the previous one.
    MemoryAllocator* setAllocator(Slot slot, MemoryAllocator* allocator);

    // The allocators of a filled router.
    MemoryAllocator& stack() const { return *allocator(Slot::Stack); }
    MemoryAllocator& temp() const { return *allocator(Slot::Temp); }
    MemoryAllocator& heap() const { return *allocator(Slot::Heap); }
    MemoryAllocator& debug() const { return *allocator(Slot::Debug); }

    // Replace an allocator (hooks wrap the previous one); return the previous one.
    MemoryAllocator& replaceTemp(MemoryAllocator& temp);
    MemoryAllocator& replaceHeap(MemoryAllocator& heap);
    MemoryAllocator& replaceDebug(MemoryAllocator& debug);

    // The thread name the router was set up with; the text must outlive the router.
    const char* name() const { return m_name; }
    void setName(const char* name) { m_name = name != nullptr ? name : ""; }

    // The calling thread's router, or null when the thread has none.
    static MemoryRouter* current();
    static void setCurrent(MemoryRouter* router);
    // The calling thread's heap allocator; for a thread without a router (or with an empty
    // heap slot) the process's default heap.
    static MemoryAllocator& currentHeap();

    // The default heap: safe from any thread. A running memory system installs its shared
    // heap here; null puts the C library's allocator back.
    static MemoryAllocator& defaultHeap();
    static void setDefaultHeap(MemoryAllocator* heap);

private:
    MemoryAllocator* m_slots[4] = {};
    const char* m_name = "";
};

} // namespace kit
