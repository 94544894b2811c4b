/*
 * Hands out aligned blocks from the C++ heap and records the rounded size and alignment of each in
 * a map, which freeing, resizing and shutdown then consult. One mutex guards the map and the byte
 * total, and it is released before a method calls another that takes it.
 */
#include "services/gui/CMySysAlloc.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace NGFxGUI {

namespace {

bool isPowerOfTwo(std::size_t value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

CMySysAlloc::CMySysAlloc(std::size_t granularity, std::size_t segmentSize)
    : m_granularity(std::max<std::size_t>(granularity, 1)), m_segmentSize(segmentSize)
{
}

CMySysAlloc::~CMySysAlloc() { ShutdownHeapEngine(); }

void* CMySysAlloc::Alloc(std::size_t size, std::size_t align)
{
    if (size == 0 || !isPowerOfTwo(align) || size > m_segmentSize) {
        return nullptr;
    }
    // Rounds up to whole granules: in steps of 64 KiB, 1 byte takes 65536 bytes and 65537 bytes
    // take 131072.
    const std::size_t bytes = (size + m_granularity - 1) / m_granularity * m_granularity;
    const std::size_t alignment = std::max(align, alignof(std::max_align_t));
    void* block = ::operator new(bytes, std::align_val_t(alignment), std::nothrow);
    if (block == nullptr) {
        return nullptr;
    }
    const std::lock_guard guard(m_lock);
    m_blocks.emplace(block, Block{bytes, alignment});
    m_mapped += bytes;
    return block;
}

bool CMySysAlloc::Free(void* block, std::size_t, std::size_t)
{
    Block held{};
    {
        const std::lock_guard guard(m_lock);
        const auto found = m_blocks.find(block);
        if (found == m_blocks.end()) {
            return false;
        }
        held = found->second;
        m_mapped -= held.bytes;
        m_blocks.erase(found);
    }
    ::operator delete(block, std::align_val_t(held.align));
    return true;
}

void* CMySysAlloc::Realloc(void* block, std::size_t oldSize, std::size_t newSize, std::size_t align)
{
    std::size_t kept = 0;
    {
        const std::lock_guard guard(m_lock);
        const auto found = m_blocks.find(block);
        if (found == m_blocks.end()) {
            return nullptr;
        }
        // The slack from rounding is used first: a 100-byte request holding 65536 bytes grows to
        // 60000 in place. A new size of 0 falls through to Alloc, which refuses it, so the old
        // block stays held.
        if (newSize != 0 && newSize <= found->second.bytes && found->second.align >= align) {
            return block;
        }
        // Caps the copy at the block's recorded size, even if oldSize claims more.
        kept = std::min({oldSize, newSize, found->second.bytes});
    }
    void* grown = Alloc(newSize, align);
    if (grown == nullptr) {
        return nullptr;
    }
    std::memcpy(grown, block, kept);
    Free(block, oldSize, align);
    return grown;
}

void CMySysAlloc::ShutdownHeapEngine()
{
    // Swapped out under the lock, so a second shutdown, such as the destructor's, finds nothing
    // left to free.
    std::unordered_map<void*, Block> blocks;
    {
        const std::lock_guard guard(m_lock);
        blocks.swap(m_blocks);
        m_mapped = 0;
    }
    for (const auto& [block, held] : blocks) {
        ::operator delete(block, std::align_val_t(held.align));
    }
}

std::size_t CMySysAlloc::bytesMapped() const
{
    const std::lock_guard guard(m_lock);
    return m_mapped;
}

} // namespace NGFxGUI
