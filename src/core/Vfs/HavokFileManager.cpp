/*
 * Hands the page name and id to the shared base and wraps each record in a HavokFileResource.
 */
#include "core/Vfs/HavokFileManager.h"

#include "core/Vfs/HavokFileResource.h"

namespace Core {

HavokFileManager::HavokFileManager(const char* statusPageName, std::uint32_t managerId)
    : FileBytesManager(statusPageName, managerId)
{
}

RefPtr<ResourceBase> HavokFileManager::createResource(ResourceData& data)
{
    return RefPtr<ResourceBase>(makeRef<HavokFileResource>(data, *this).get());
}

} // namespace Core
