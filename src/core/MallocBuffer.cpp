#include "core/MallocBuffer.h"

#include "platform/kit/MemoryAllocator.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/os/VirtualMemory.h"

#include <cstddef>
#include <cstring>

namespace Core {

namespace {

// The size prefix keeps the data aligned like any heap block.
constexpr std::size_t kPrefix = 16;
// From this size on the block asks for large pages: a whole file read into fresh memory
// otherwise takes a page fault every 4 KiB.
constexpr std::size_t kLargePagesFrom = std::size_t{4} << 20;

} // namespace

MallocBuffer::MallocBuffer(std::uint32_t size)
{
    auto* block = static_cast<char*>(kit::blockAllocOrFail(kit::MemoryRouter::currentHeap(), kPrefix + size));
    const std::uint64_t stored = size;
    std::memcpy(block, &stored, sizeof stored);
    m_data = block + kPrefix;
    m_size = size;
    if (size >= kLargePagesFrom) {
        os::preferLargePages(block, kPrefix + size);
    }
}

MallocBuffer::~MallocBuffer()
{
    char* block = static_cast<char*>(m_data) - kPrefix;
    std::uint64_t stored = 0;
    std::memcpy(&stored, block, sizeof stored);
    kit::MemoryRouter::currentHeap().blockFree(block, kPrefix + static_cast<std::size_t>(stored));
}

} // namespace Core
