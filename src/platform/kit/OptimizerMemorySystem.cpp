#include "platform/kit/OptimizerMemorySystem.h"

#include "platform/kit/Error.h"

#include <cstdio>

namespace kit {

OptimizerMemorySystem::OptimizerMemorySystem(MemoryAllocator& base)
    : OptimizerMemorySystem(base, std::make_unique<FreeListPool::Usage>())
{
}

OptimizerMemorySystem::OptimizerMemorySystem(MemoryAllocator& base, std::unique_ptr<FreeListPool::Usage> usage)
    : FreeListMemorySystem(base, usage.get()), m_usage(std::move(usage))
{
}

void OptimizerMemorySystem::quitShared()
{
    for (std::size_t sizeClass = 0; sizeClass < m_usage->size(); ++sizeClass) {
        const FreeListPool::ClassUsage& usage = (*m_usage)[sizeClass];
        const unsigned long long allocations = usage.allocations.load();
        if (allocations == 0) {
            continue;
        }
        const long long peak = usage.peakLive.load();
        char text[128];
        if (sizeClass < FreeListPool::kClassCount) {
            std::snprintf(text, sizeof text, "Blocks of %zu bytes: %llu allocations, at most %lld live",
                          FreeListPool::classSize(sizeClass), allocations, peak);
        } else {
            std::snprintf(text, sizeof text, "Blocks over %zu bytes: %llu allocations, at most %lld live",
                          FreeListPool::kLargestSmallBlock, allocations, peak);
        }
        raise(Error::Report, kUsageReportId, text, __FILE__, __LINE__);
    }
    FreeListMemorySystem::quitShared();
}

} // namespace kit
