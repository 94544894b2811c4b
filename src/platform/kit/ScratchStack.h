#pragma once
#include "platform/kit/MemoryAllocator.h"

#include <cstddef>
#include <vector>

namespace kit {

// A thread's last-in-first-out memory for short-lived arrays: blocks are cut from chunks of
// a fixed size taken from the source allocator and kept for reuse; blocks larger than a chunk
// come from the source directly. A block freed out of order is kept until the blocks above
// it are freed too. Belongs to one thread.
class ScratchStack final : public MemoryAllocator {
public:
    static constexpr std::size_t kAlignment = 16;

    ScratchStack(MemoryAllocator& source, std::size_t chunkSize);
    ScratchStack(const ScratchStack&) = delete;
    ScratchStack& operator=(const ScratchStack&) = delete;
    // Gives every chunk and large block back to the source.
    ~ScratchStack() override;

    void* blockAlloc(std::size_t numBytes) override;
    // A block that is not live here is a kit assert and is left alone.
    void blockFree(void* p, std::size_t numBytes) override;

    std::size_t liveBlocks() const { return m_blocks.size(); }
    std::size_t chunkCount() const { return m_chunks.size(); }

private:
    struct Block {
        char* p;
        std::size_t size;
        std::size_t chunkBefore; // bump position before the block was cut
        std::size_t offsetBefore;
        bool large;
        bool freed;
    };

    MemoryAllocator& m_source;
    std::size_t m_chunkSize;
    std::vector<char*> m_chunks;
    std::size_t m_chunk = 0;  // chunk being cut
    std::size_t m_offset = 0; // bytes used in it
    std::vector<Block> m_blocks;
};

} // namespace kit
