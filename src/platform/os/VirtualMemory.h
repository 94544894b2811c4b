#pragma once
#include <cstddef>

namespace os {

// Address space reserved without memory behind it, committed (readable and writable) in parts,
// and released as a whole.

// Reserves `size` bytes of address space (no access yet); null when the system refuses.
void* reserveMemory(std::size_t size);
// Makes [address, address + size) of a reservation readable and writable; address and size
// are multiples of the page size. False when the system refuses.
bool commitMemory(void* address, std::size_t size);
// Gives a whole reservation back: `size` is the size it was reserved with.
bool releaseMemory(void* address, std::size_t size);

// Asks the system to back the whole large pages inside [address, address + size) of ordinary
// memory with large pages when they are first touched: a big buffer about to be filled then
// takes a few page faults instead of thousands. A hint only: nothing is moved or changed, and
// systems without large pages ignore it.
void preferLargePages(void* address, std::size_t size);

enum class MemoryState { Free, Reserved, Committed };

// The run of pages around an address that share one state.
struct MemoryRegion {
    void* base = nullptr;
    std::size_t size = 0;
    MemoryState state = MemoryState::Free;
};

MemoryRegion queryMemory(const void* address);

} // namespace os
