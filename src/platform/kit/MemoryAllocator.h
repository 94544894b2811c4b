#pragma once
#include <cstddef>

namespace kit {

// A source of memory blocks. Blocks are freed with the size they were allocated with.
// Allocators that take part in a memory system may be used from several threads.
class MemoryAllocator {
public:
    struct MemoryStatistics {
        std::size_t allocated = 0; // bytes taken from the allocator's own source
        std::size_t inUse = 0;     // bytes in blocks handed out
        std::size_t peakInUse = 0;
        std::size_t available = 0; // bytes held ready without asking the source
    };

    virtual ~MemoryAllocator() = default;

    virtual void* blockAlloc(std::size_t numBytes) = 0;
    virtual void blockFree(void* p, std::size_t numBytes) = 0;

    // Buffers may come back larger than asked: the size is updated to what was handed out.
    virtual void* bufAlloc(std::size_t& reqNumBytesInOut);
    virtual void bufFree(void* p, std::size_t numBytes);
    // Moves the first min(old, requested) bytes into a new buffer and frees the old one.
    virtual void* bufRealloc(void* pOld, std::size_t oldNumBytes, std::size_t& reqNumBytesInOut);

    virtual void blockAllocBatch(void** ptrsOut, std::size_t numPtrs, std::size_t blockSize);
    virtual void blockFreeBatch(void** ptrsIn, std::size_t numPtrs, std::size_t blockSize);

    virtual MemoryStatistics memoryStatistics() const { return {}; }
    // Bytes actually behind a block allocated with `numBytes`.
    virtual std::size_t allocatedSize(const void* p, std::size_t numBytes) const;
    virtual void resetPeakMemoryStatistics() {}
};

// The block from the allocator; an allocator that has none left is a kit error ("out of
// memory"), after which std::bad_alloc is thrown. Never null.
void* blockAllocOrFail(MemoryAllocator& allocator, std::size_t numBytes);
// Reports that a request of `numBytes` cannot be met and throws std::bad_alloc.
[[noreturn]] void outOfMemory(std::size_t numBytes);

} // namespace kit
