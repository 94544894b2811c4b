/*
 * Keeps a loaded file's buffer in its resource record as it is, without parsing, so loading and
 * unloading always report success.
 */
#include "core/Vfs/FileBytesManager.h"

namespace Core {

FileBytesManager::FileBytesManager(const char* statusPageName, std::uint32_t managerId)
{
    setManagerId(managerId);
    registerStatsPage(statusPageName);
}

std::unique_ptr<ResourceManagerBase::ResourceData> FileBytesManager::createData(std::uint32_t id)
{
    return createDataOf<FileBytesData>(id);
}

bool FileBytesManager::loadData(ResourceData& data, Buffer& buffer)
{
    // The cast relies on createData having made the record a FileBytesData.
    static_cast<FileBytesData&>(data).m_buffer = &buffer;
    return true;
}

bool FileBytesManager::unloadData(ResourceData& data)
{
    static_cast<FileBytesData&>(data).m_buffer.reset();
    return true;
}

} // namespace Core
