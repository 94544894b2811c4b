/*
 * Manages address space with mmap and mprotect, and reads the state of an address back from the
 * kernel's list of mappings. Memory goes from reserved to committed by a change of protection
 * alone, which is why queryMemory can tell the two apart by the permissions.
 */
#include "platform/os/VirtualMemory.h"

#include "platform/os/SystemInfo.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>

namespace os {

void* reserveMemory(std::size_t size)
{
    if (size == 0) {
        return nullptr;
    }
    // PROT_NONE makes every access fault until commitMemory; MAP_NORESERVE sets no swap aside for
    // the range.
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool commitMemory(void* address, std::size_t size)
{
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

bool releaseMemory(void* address, std::size_t size)
{
    return munmap(address, size) == 0;
}

void preferLargePages(void* address, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    // The start rounds up and the end down to 2 MiB: 0x300000 with size 0x500000 gives 0x400000 to
    // 0x800000. A range without a whole large page gives end <= first and no call.
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + size) & ~(kLargePage - 1);
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#else
    (void)address;
    (void)size;
#endif
}

MemoryRegion queryMemory(const void* address)
{
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t page = pageSize();
    MemoryRegion region;
    // The answer if the list cannot be read or no mapping lies at or above the address: one free
    // page.
    region.base = reinterpret_cast<void*>(target & ~(page - 1));
    region.size = page;

    // The kernel lists every mapping of the process in address order, neighbours with the
    // same protection already merged.
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) {
        return region;
    }
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s", &start, &end, perms) != 3) {
            continue;
        }
        // The list ascends, so the address lies in a gap; the free run is measured from its own
        // page up to this mapping.
        if (target < start) {
            region.size = start - (target & ~(page - 1));
            break;
        }
        if (target < end) {
            region.base = reinterpret_cast<void*>(start);
            region.size = end - start;
            const bool accessible = perms[0] == 'r' || perms[1] == 'w' || perms[2] == 'x';
            region.state = accessible ? MemoryState::Committed : MemoryState::Reserved;
            break;
        }
    }
    std::fclose(maps);
    return region;
}

} // namespace os
