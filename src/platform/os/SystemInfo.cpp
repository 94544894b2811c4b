/*
 * Asks sysconf for the processor count and page size, falling back to 1 and 4096 when the answer
 * is not positive.
 */
#include "platform/os/SystemInfo.h"

#include <unistd.h>

namespace os {

unsigned processorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<unsigned>(count) : 1U;
}

std::size_t pageSize()
{
    // Asked once, on the first call.
    static const std::size_t size = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
    }();
    return size;
}

std::size_t allocationGranularity() { return pageSize(); }

} // namespace os
