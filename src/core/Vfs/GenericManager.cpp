/*
 * Hands the page name and id to the shared base and wraps each record in a GenericResource.
 */
#include "core/Vfs/GenericManager.h"

#include "core/Vfs/GenericResource.h"

namespace Core {

GenericManager::GenericManager(const char* statusPageName, std::uint32_t managerId)
    : FileBytesManager(statusPageName, managerId)
{
}

RefPtr<ResourceBase> GenericManager::createResource(ResourceData& data)
{
    return RefPtr<ResourceBase>(makeRef<GenericResource>(data, *this).get());
}

} // namespace Core
