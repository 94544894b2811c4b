#pragma once
#include "platform/kit/MemoryAllocator.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace kit {

// Checks every block: each block is framed by guard bytes on both sides and recorded until it
// is freed. Freeing a block twice, freeing a block it never handed out, freeing with another
// size than allocated and damaged guard bytes are kit errors; blocks still live when the
// allocator is checked for leaks are kit warnings. Safe from any thread.
class CheckingAllocator final : public MemoryAllocator {
public:
    static constexpr std::size_t kGuardSize = 16;
    static constexpr unsigned char kGuardByte = 0xFD;

    static constexpr std::uint32_t kDoubleFreeId = 0x6b000020;
    static constexpr std::uint32_t kUnknownBlockId = 0x6b000021;
    static constexpr std::uint32_t kSizeMismatchId = 0x6b000022;
    static constexpr std::uint32_t kOverrunId = 0x6b000023;
    static constexpr std::uint32_t kLeakId = 0x6b000024;

    explicit CheckingAllocator(MemoryAllocator& base);
    CheckingAllocator(const CheckingAllocator&) = delete;
    CheckingAllocator& operator=(const CheckingAllocator&) = delete;
    // Gives blocks still live back to the base without a report.
    ~CheckingAllocator() override;

    void* blockAlloc(std::size_t numBytes) override;
    // Errors are reported and the block is then freed when it is a live block of this
    // allocator (with the size it was allocated with); anything else is left alone.
    void blockFree(void* p, std::size_t numBytes) override;
    MemoryStatistics memoryStatistics() const override;
    void resetPeakMemoryStatistics() override;

    // Reports every live block as a leak (in allocation order) and a summary, then frees
    // them. Returns the number of leaked blocks.
    std::size_t reportLeaksAndFree();
    std::size_t liveBlocks() const;

private:
    struct Live {
        std::size_t size;
        std::uint64_t serial;
    };

    static bool guardsIntact(const unsigned char* p, std::size_t size, bool& front);
    void releaseRaw(void* user, std::size_t size);

    MemoryAllocator& m_base;
    mutable std::mutex m_mutex;
    std::unordered_map<const void*, Live> m_live;
    std::unordered_set<const void*> m_freed; // freed addresses not handed out again since
    std::uint64_t m_serial = 0;
    std::size_t m_inUse = 0;
    std::size_t m_peakInUse = 0;
};

} // namespace kit
