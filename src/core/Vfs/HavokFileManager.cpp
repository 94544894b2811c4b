#include "core/Vfs/HavokFileManager.h"

#include "core/SingletonInstance.h"
#include "core/Vfs/HavokFileResource.h"
#include "platform/kit/SingletonList.h"

namespace Core {

namespace {

kit::SingletonRecord s_record{
    "HavokFileManager",
    nullptr,
    [](void* p) { static_cast<HavokFileManager*>(p)->removeReference(); },
};

} // namespace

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

HavokFileManager* HavokFileManager::instance() { return static_cast<HavokFileManager*>(s_record.instance); }

void HavokFileManager::replaceInstance(HavokFileManager* manager) { replaceSingletonInstance(s_record, manager); }

kit::SingletonRecord& HavokFileManager::singletonRecord() { return s_record; }

} // namespace Core
