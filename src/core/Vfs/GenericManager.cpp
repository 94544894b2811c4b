#include "core/Vfs/GenericManager.h"

#include "core/Vfs/GenericResource.h"

namespace Core {

GenericManager::GenericManager(const char* statusPageName, std::uint32_t managerId)
{
    setManagerId(managerId);
    registerStatsPage(statusPageName);
}

RefPtr<ResourceBase> GenericManager::createResource(ResourceData& data)
{
    return RefPtr<ResourceBase>(makeRef<GenericResource>(data, *this).get());
}

std::unique_ptr<ResourceManagerBase::ResourceData> GenericManager::createData(std::uint32_t id)
{
    return createDataOf<GenericData>(id);
}

bool GenericManager::loadData(ResourceData& data, Buffer& buffer)
{
    static_cast<GenericData&>(data).m_buffer = &buffer;
    return true;
}

bool GenericManager::unloadData(ResourceData& data)
{
    static_cast<GenericData&>(data).m_buffer.reset();
    return true;
}

} // namespace Core
