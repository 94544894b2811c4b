/*
 * Serves two independent needs: block requests go straight to the C library's heap, while morecore
 * hands out one contiguous region by moving a break through it. The region is reserved on the
 * first morecore call with a valid size and committed in steps, under one mutex; the block calls
 * do not touch it.
 */
#include "core/DlMallocAllocator.h"

#include "core/Report.h"
#include "platform/os/SystemInfo.h"
#include "platform/os/VirtualMemory.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace Core {

namespace {

// The region grower's state.
struct Region {
    // The pointers keep start <= brk <= committedEnd <= limit; a null start means that nothing is
    // reserved.
    char* start = nullptr;
    char* brk = nullptr;
    char* committedEnd = nullptr;
    char* limit = nullptr;
    std::size_t commitStep = 0;
};

std::mutex g_regionMutex;
Region g_region;

bool isPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

bool reserveRegion(Region& region)
{
    const std::size_t granularity = os::allocationGranularity();
    if (!isPowerOfTwo(os::pageSize()) || !isPowerOfTwo(granularity)) {
        CORE_ERROR(DlMallocAllocator::kPageSizeErrorCode, "Core::DlMallocAllocator::morecore",
                   "page size or allocation granularity is not a power of two");
    }
    // The larger value wins: a granularity of 64 KiB gives a step of 1 MiB.
    const std::size_t step = std::max(granularity, DlMallocAllocator::kMinCommitStep);
    char* start = static_cast<char*>(os::reserveMemory(DlMallocAllocator::kRegionSize));
    if (start == nullptr) {
        return false;
    }
    const std::size_t first = std::max(step, DlMallocAllocator::kInitialCommit);
    if (!os::commitMemory(start, first)) {
        // The caller's region still has a null start here, so a later call can try the reservation
        // again.
        os::releaseMemory(start, DlMallocAllocator::kRegionSize);
        return false;
    }
    region = Region{start, start, start + first, start + DlMallocAllocator::kRegionSize, step};
    return true;
}

} // namespace

DlMallocAllocator& DlMallocAllocator::instance()
{
    static DlMallocAllocator allocator;
    return allocator;
}

// malloc(0) may return null, which would look like a failure, so a request for zero bytes asks for
// one.
void* DlMallocAllocator::blockAlloc(std::size_t numBytes) { return std::malloc(numBytes == 0 ? 1 : numBytes); }

void DlMallocAllocator::blockFree(void* p, std::size_t) { std::free(p); }

void* DlMallocAllocator::bufRealloc(void* pOld, std::size_t, std::size_t& reqNumBytesInOut)
{
    if (pOld == nullptr) {
        return blockAlloc(reqNumBytesInOut);
    }
    // A size of zero could make realloc free the block, hence the one byte; when realloc fails,
    // the old block stays valid.
    return std::realloc(pOld, reqNumBytesInOut == 0 ? 1 : reqNumBytesInOut);
}

void* DlMallocAllocator::morecore(std::ptrdiff_t n)
{
    if (n % kRequestGranularity != 0) {
        return moreCoreFailure();
    }
    std::lock_guard lock(g_regionMutex);
    Region& region = g_region;
    if (region.start == nullptr && !reserveRegion(region)) {
        return moreCoreFailure();
    }
    if (n == 0) {
        return region.brk;
    }
    if (n < 0) {
        const auto down = static_cast<std::size_t>(-n);
        if (down > static_cast<std::size_t>(region.brk - region.start)) {
            return moreCoreFailure();
        }
        // Only the break moves: the pages stay committed, so growing back up to committedEnd needs
        // no new commit.
        region.brk -= down;
        return region.brk;
    }
    const auto up = static_cast<std::size_t>(n);
    if (up > static_cast<std::size_t>(region.limit - region.brk)) {
        return moreCoreFailure();
    }
    if (region.brk + up > region.committedEnd) {
        // With the break at committedEnd and a step of 1 MiB, a 64 KiB request commits 1 MiB, and
        // the next 15 such requests commit nothing.
        const std::size_t more = std::max(region.commitStep, up);
        if (more > static_cast<std::size_t>(region.limit - region.committedEnd) ||
            !os::commitMemory(region.committedEnd, more)) {
            return moreCoreFailure();
        }
        region.committedEnd += more;
    }
    char* old = region.brk;
    region.brk += up;
    return old;
}

void DlMallocAllocator::releaseRegion()
{
    std::lock_guard lock(g_regionMutex);
    if (g_region.start != nullptr) {
        os::releaseMemory(g_region.start, kRegionSize);
    }
    g_region = Region{};
}

} // namespace Core
