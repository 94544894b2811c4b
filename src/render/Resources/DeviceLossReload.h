#pragma once
namespace Core {
class ResourceManagerBase;
} // namespace Core

namespace Render {

// What the Direct3D managers do at a device loss: under the manager's lock, suspend its
// update, collect the ids its loaded-resource walk names (default-pool objects), unload each
// and, while the manager still holds its record, ask for its load again. The reads finish but
// wait in the suspended manager until the reset resumes it.
void unloadForDeviceLoss(Core::ResourceManagerBase& manager);

} // namespace Render
