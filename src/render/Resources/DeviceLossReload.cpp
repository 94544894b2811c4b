#include "render/Resources/DeviceLossReload.h"

#include "core/Vfs/ResourceManagerBase.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Render {

void unloadForDeviceLoss(Core::ResourceManagerBase& manager)
{
    std::lock_guard lock(manager.lock());
    manager.suspendUpdates();
    std::vector<std::uint32_t> ids;
    manager.forEachLoaded(&ids);
    for (const std::uint32_t id : ids) {
        Core::ResourceManagerBase::ResourceData* data = manager.findData(id);
        if (data == nullptr) {
            continue;
        }
        // One being read again keeps its read, which makes it anew once the reset resumes the
        // manager; evicting it would leave that read to a record that may be gone.
        if (data->state() == Core::ResourceManagerBase::ResourceData::Reloading) {
            manager.unloadReloading(*data);
            continue;
        }
        manager.evict(*data);
        if (manager.findData(id) != nullptr) {
            manager.load(id);
        }
    }
}

} // namespace Render
