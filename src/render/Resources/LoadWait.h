#pragma once
namespace Core {
class ResourceBase;
} // namespace Core

namespace Render {

// Waits until the resource is loaded, asking for its load when it is off and running the
// core's per-frame update (the manager's own without a core) while it waits. False when the
// load fails.
bool waitUntilLoaded(Core::ResourceBase& resource);

} // namespace Render
