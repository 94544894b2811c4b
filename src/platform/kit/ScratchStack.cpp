#include "platform/kit/ScratchStack.h"

#include "platform/kit/Error.h"
#include "platform/kit/PoolPoison.h"

namespace kit {

namespace {
constexpr std::uint32_t kForeignBlockId = 0x6b000010;

std::size_t roundUp(std::size_t n, std::size_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }
} // namespace

ScratchStack::ScratchStack(MemoryAllocator& source, std::size_t chunkSize)
    : m_source(source), m_chunkSize(roundUp(chunkSize == 0 ? kAlignment : chunkSize, kAlignment))
{
}

ScratchStack::~ScratchStack()
{
    for (const Block& block : m_blocks) {
        if (block.large) {
            m_source.blockFree(block.p, block.size);
        }
    }
    for (char* chunk : m_chunks) {
        pool::show(chunk, m_chunkSize);
        m_source.blockFree(chunk, m_chunkSize);
    }
}

void* ScratchStack::blockAlloc(std::size_t numBytes)
{
    const std::size_t size = roundUp(numBytes == 0 ? 1 : numBytes, kAlignment);
    m_blocks.reserve(m_blocks.size() + 1);
    if (size > m_chunkSize || size < numBytes) {
        char* p = static_cast<char*>(blockAllocOrFail(m_source, numBytes));
        m_blocks.push_back({p, numBytes, m_chunk, m_offset, true, false});
        return p;
    }
    std::size_t chunk = m_chunk;
    std::size_t offset = m_offset;
    if (m_chunks.empty() || offset + size > m_chunkSize) {
        if (!m_chunks.empty()) {
            ++chunk;
        }
        offset = 0;
        if (chunk == m_chunks.size()) {
            m_chunks.reserve(m_chunks.size() + 1);
            m_chunks.push_back(static_cast<char*>(blockAllocOrFail(m_source, m_chunkSize)));
            pool::hide(m_chunks.back(), m_chunkSize);
        }
    }
    char* p = m_chunks[chunk] + offset;
    m_blocks.push_back({p, size, m_chunk, m_offset, false, false});
    m_chunk = chunk;
    m_offset = offset + size;
    pool::show(p, numBytes);
    return p;
}

void ScratchStack::blockFree(void* p, std::size_t)
{
    if (p == nullptr) {
        return;
    }
    auto it = m_blocks.rbegin();
    while (it != m_blocks.rend() && (it->p != p || it->freed)) {
        ++it;
    }
    if (it == m_blocks.rend()) {
        raise(Error::Assert, kForeignBlockId, "Freeing a block that is not live on the scratch stack", __FILE__,
              __LINE__);
        return;
    }
    it->freed = true;
    if (!it->large) {
        pool::hide(it->p, it->size);
    }
    while (!m_blocks.empty() && m_blocks.back().freed) {
        const Block& top = m_blocks.back();
        if (top.large) {
            m_source.blockFree(top.p, top.size);
        }
        m_chunk = top.chunkBefore;
        m_offset = top.offsetBefore;
        m_blocks.pop_back();
    }
}

} // namespace kit
