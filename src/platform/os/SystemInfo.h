#pragma once
#include <cstddef>

namespace os {

// Processors the system has online (at least 1).
unsigned processorCount();
// Size of one page of virtual memory in bytes.
std::size_t pageSize();
// Alignment of the addresses that reserving address space returns (a page on this system).
std::size_t allocationGranularity();

} // namespace os
