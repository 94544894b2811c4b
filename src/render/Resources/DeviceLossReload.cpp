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
        if (Core::ResourceManagerBase::ResourceData* data = manager.findData(id)) {
            manager.evict(*data);
        }
        if (manager.findData(id) != nullptr) {
            manager.load(id);
        }
    }
}

} // namespace Render
