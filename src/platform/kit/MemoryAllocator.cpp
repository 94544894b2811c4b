/*
 * Default behaviour for allocators that supply just blockAlloc and blockFree: the buffer and batch
 * calls are built on those two. The free functions at the end turn a failed allocation into a
 * reported error followed by an exception.
 */
#include "platform/kit/MemoryAllocator.h"

#include "platform/kit/Error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace kit {

namespace {
constexpr std::uint32_t kOutOfMemoryId = 0x6b000001;
}

// Leaves the size as requested; an override that hands out more must raise it.
void* MemoryAllocator::bufAlloc(std::size_t& reqNumBytesInOut) { return blockAlloc(reqNumBytesInOut); }

void MemoryAllocator::bufFree(void* p, std::size_t numBytes) { blockFree(p, numBytes); }

void* MemoryAllocator::bufRealloc(void* pOld, std::size_t oldNumBytes, std::size_t& reqNumBytesInOut)
{
    void* p = bufAlloc(reqNumBytesInOut);
    // If the new buffer is null, the old one is neither copied nor freed and still belongs to the
    // caller.
    if (p != nullptr && pOld != nullptr) {
        // The smaller size bounds the copy: growing from 100 to 300 bytes or shrinking from 300 to
        // 100 copies 100.
        std::memcpy(p, pOld, std::min(oldNumBytes, reqNumBytesInOut));
        bufFree(pOld, oldNumBytes);
    }
    return p;
}

void MemoryAllocator::blockAllocBatch(void** ptrsOut, std::size_t numPtrs, std::size_t blockSize)
{
    for (std::size_t i = 0; i < numPtrs; ++i) {
        ptrsOut[i] = blockAlloc(blockSize);
    }
}

void MemoryAllocator::blockFreeBatch(void** ptrsIn, std::size_t numPtrs, std::size_t blockSize)
{
    for (std::size_t i = 0; i < numPtrs; ++i) {
        // Null entries are skipped, so a partly filled array can be passed.
        if (ptrsIn[i] != nullptr) {
            blockFree(ptrsIn[i], blockSize);
        }
    }
}

std::size_t MemoryAllocator::allocatedSize(const void*, std::size_t numBytes) const { return numBytes; }

void* blockAllocOrFail(MemoryAllocator& allocator, std::size_t numBytes)
{
    if (void* p = allocator.blockAlloc(numBytes)) {
        return p;
    }
    outOfMemory(numBytes);
}

void outOfMemory(std::size_t numBytes)
{
    char text[96];
    std::snprintf(text, sizeof text, "Out of memory: %zu bytes requested", numBytes);
    raise(Error::ErrorKind, kOutOfMemoryId, text, __FILE__, __LINE__);
    // Reached when raise returns; it keeps the promise that this function does not return.
    throw std::bad_alloc();
}

} // namespace kit
