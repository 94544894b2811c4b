#include "core/Vfs/HavokFileManager.h"

#include "core/Vfs/HavokFileResource.h"

namespace Core {

HavokFileManager::HavokFileManager(const char* statusPageName, std::uint32_t managerId)
{
    setManagerId(managerId);
    registerStatsPage(statusPageName);
}

RefPtr<ResourceBase> HavokFileManager::createResource(ResourceData& data)
{
    return RefPtr<ResourceBase>(makeRef<HavokFileResource>(data, *this).get());
}

std::unique_ptr<ResourceManagerBase::ResourceData> HavokFileManager::createData(std::uint32_t id)
{
    return createDataOf<HavokFileData>(id);
}

bool HavokFileManager::loadData(ResourceData& data, Buffer& buffer)
{
    static_cast<HavokFileData&>(data).m_buffer = &buffer;
    return true;
}

bool HavokFileManager::unloadData(ResourceData& data)
{
    static_cast<HavokFileData&>(data).m_buffer.reset();
    return true;
}

} // namespace Core
