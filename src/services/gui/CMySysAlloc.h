#pragma once
// The movie runtime's system allocator: blocks of the runtime's memory map, which reserves its
// memory in segments of 128 MiB granted in steps of 64 KiB. Made before anything else of the
// runtime; its shutdown gives every block still held back at once.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace NGFxGUI {

class CMySysAlloc {
public:
    static constexpr std::size_t kGranularity = 0x10000;
    static constexpr std::size_t kSegmentSize = 0x8000000;

    CMySysAlloc() : CMySysAlloc(kGranularity, kSegmentSize) {}
    CMySysAlloc(std::size_t granularity, std::size_t segmentSize);
    ~CMySysAlloc();
    CMySysAlloc(const CMySysAlloc&) = delete;
    CMySysAlloc& operator=(const CMySysAlloc&) = delete;

    // A block of at least the size at the alignment (a power of two), or null.
    void* Alloc(std::size_t size, std::size_t align);
    // False for a block the map does not hold.
    bool Free(void* block, std::size_t size, std::size_t align);
    // The block grown or shrunk (its bytes kept up to the smaller size), or null; the old block
    // is then still held.
    void* Realloc(void* block, std::size_t oldSize, std::size_t newSize, std::size_t align);
    // Destroys the memory map: every block still held is freed.
    void ShutdownHeapEngine();

    std::size_t granularity() const { return m_granularity; }
    std::size_t segmentSize() const { return m_segmentSize; }
    // Bytes of the blocks held, each rounded up to the granularity.
    std::size_t bytesMapped() const;

private:
    struct Block {
        std::size_t bytes;
        std::size_t align;
    };

    std::size_t m_granularity;
    std::size_t m_segmentSize;
    mutable std::mutex m_lock;
    std::unordered_map<void*, Block> m_blocks;
    std::size_t m_mapped = 0;
};

} // namespace NGFxGUI
