/*
 * Fetches rule files through the resource manager without waiting. A caller requests a file, polls
 * until it is settled and only then asks whether it has content.
 */
#include "shared/Data/Files/RuleFileRequest.h"

#include "core/Hash.h"
#include "core/Vfs/GenericManager.h"

namespace Shared {

Core::RefPtr<Core::GenericResource> requestRuleFile(const char* path)
{
    Core::GenericManager* manager = Core::GenericManager::instance();
    if (manager == nullptr) {
        return {};
    }
    Core::RefPtr<Core::ResourceBase> resource = manager->getResource(Core::hashString(0, path));
    if (!resource) {
        return {};
    }
    resource->requestLoad();
    return Core::RefPtr<Core::GenericResource>(static_cast<Core::GenericResource*>(resource.get()));
}

bool ruleFileSettled(const Core::RefPtr<Core::GenericResource>& resource)
{
    // No resource counts as settled, so a missing file needs no special case while polling.
    return !resource || resource->isLoaded() || resource->hasFailed();
}

bool ruleFileHasContent(const Core::RefPtr<Core::GenericResource>& resource) { return resource && resource->isLoaded(); }

} // namespace Shared
