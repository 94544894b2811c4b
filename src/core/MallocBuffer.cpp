#include "core/MallocBuffer.h"

#include "platform/kit/MemoryAllocator.h"
#include "platform/kit/MemoryRouter.h"

#include <cstddef>
#include <cstring>

namespace Core {

namespace {

// The size prefix keeps the data aligned like any heap block.
constexpr std::size_t kPrefix = 16;

} // namespace

MallocBuffer::MallocBuffer(std::uint32_t size)
{
    auto* block = static_cast<char*>(kit::blockAllocOrFail(kit::MemoryRouter::currentHeap(), kPrefix + size));
    const std::uint64_t stored = size;
    std::memcpy(block, &stored, sizeof stored);
    m_data = block + kPrefix;
    m_size = size;
}

MallocBuffer::~MallocBuffer()
{
    char* block = static_cast<char*>(m_data) - kPrefix;
    std::uint64_t stored = 0;
    std::memcpy(&stored, block, sizeof stored);
    kit::MemoryRouter::currentHeap().blockFree(block, kPrefix + static_cast<std::size_t>(stored));
}

} // namespace Core
