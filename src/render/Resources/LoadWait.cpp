/*
 * Blocks the caller until a resource has loaded, driving the updates from inside the loop so the
 * load can progress while the caller waits.
 */
#include "render/Resources/LoadWait.h"

#include "core/CoreInternals.h"
#include "core/Vfs/ResourceBase.h"
#include "core/Vfs/ResourceManagerBase.h"

#include <cstdint>

namespace Render {

namespace {

// Longest wait for a read to end before the next update runs.
constexpr std::uint32_t kReadWaitMs = 5;

} // namespace

bool waitUntilLoaded(Core::ResourceBase& resource)
{
    Core::ResourceManagerBase* manager = resource.manager();
    while (!resource.isLoaded()) {
        // The update and the wait below use the pointer unchecked, so a resource without a manager
        // has to end here.
        if (resource.hasFailed() || manager == nullptr) {
            return false;
        }
        if (resource.record().state() == Core::ResourceManagerBase::ResourceData::Off && !resource.requestLoad()) {
            return false;
        }
        // Read before the update, so a read that ends during the update already makes the count
        // differ from this value.
        const std::uint64_t seen = manager->endedReads();
        if (const Core::CoreInternals* internals = Core::CoreInternals::instance()) {
            internals->tick();
        } else {
            manager->update(0);
        }
        if (!resource.isLoaded() && !resource.hasFailed()) {
            manager->waitForEndedReads(seen, kReadWaitMs);
        }
    }
    return true;
}

} // namespace Render
