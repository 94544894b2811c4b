#pragma once
#include <cstddef>
#include <span>

namespace os {

// A block of read-only data built into the program under a name.
struct ExecutableResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

// The program's built-in data blocks, in ascending order of their names.
std::span<const ExecutableResource> executableResources();

} // namespace os
