#include "core/Vfs/GenericManager.h"

#include "core/SingletonInstance.h"
#include "core/Vfs/GenericResource.h"
#include "platform/kit/SingletonList.h"

namespace Core {

namespace {

kit::SingletonRecord s_record{
    "GenericManager",
    nullptr,
    [](void* p) { static_cast<GenericManager*>(p)->removeReference(); },
};

} // namespace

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

GenericManager* GenericManager::instance() { return static_cast<GenericManager*>(s_record.instance); }

void GenericManager::replaceInstance(GenericManager* manager) { replaceSingletonInstance(s_record, manager); }

kit::SingletonRecord& GenericManager::singletonRecord() { return s_record; }

} // namespace Core
