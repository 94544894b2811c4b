#pragma once
#include "platform/kit/FreeListMemorySystem.h"

namespace kit {

// The free-list memory system that also counts how blocks are used: per size class the
// allocations and the most blocks live at once. At quit it reports the counts through the
// kit's error handler (as reports), to show which block sizes the program leans on.
class OptimizerMemorySystem final : public FreeListMemorySystem {
public:
    static constexpr std::uint32_t kUsageReportId = 0x6b000030;

    explicit OptimizerMemorySystem(MemoryAllocator& base);

    const FreeListPool::Usage& usage() const { return *m_usage; }

protected:
    void quitShared() override;

private:
    OptimizerMemorySystem(MemoryAllocator& base, std::unique_ptr<FreeListPool::Usage> usage);

    std::unique_ptr<FreeListPool::Usage> m_usage;
};

} // namespace kit
