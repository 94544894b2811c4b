/*
 * Looks files up by path hash in the generic manager; requestFile is findFile plus a load request,
 * and passes on the empty result when nothing is found.
 */
#include "client/FileRequest.h"

#include "core/Vfs/GenericManager.h"

namespace Client {

Core::RefPtr<Core::GenericResource> findFile(std::uint32_t pathHash)
{
    Core::GenericManager* manager = Core::GenericManager::instance();
    if (manager == nullptr) {
        return {};
    }
    const Core::RefPtr<Core::ResourceBase> resource = manager->getResource(pathHash);
    // Takes a reference of its own, since the local one ends with this function. The cast is
    // unchecked.
    return Core::RefPtr<Core::GenericResource>(static_cast<Core::GenericResource*>(resource.get()));
}

Core::RefPtr<Core::GenericResource> requestFile(std::uint32_t pathHash)
{
    Core::RefPtr<Core::GenericResource> resource = findFile(pathHash);
    if (resource) {
        resource->requestLoad();
    }
    return resource;
}

} // namespace Client
