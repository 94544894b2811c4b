/*
 * Loads picking meshes as managed resources: loadData deserializes a file's bytes into the
 * manager's record, and MeshDataResource::meshData reads that record under the manager's lock.
 */
#include "components/MeshDataManager.h"

#include "core/Vfs/Buffer.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <mutex>

namespace Components {

Core::RefPtr<Visibility::MeshData> MeshDataResource::meshData() const
{
    // The reference is copied before the lock is released, so the caller's mesh survives a later
    // unload.
    std::lock_guard held(manager()->lock());
    return static_cast<const MeshDataManager::MeshDataData&>(record()).meshData;
}

MeshDataManager::MeshDataManager()
{
    setManagerId(kManagerId);
    registerStatsPage(kStatusPageName);
    Visibility::MeshData::registerType();
}

MeshDataManager::~MeshDataManager() = default;

Core::RefPtr<MeshDataResource> MeshDataManager::getResource(std::uint32_t pathHash)
{
    const Core::RefPtr<Core::ResourceBase> resource = ResourceManagerBase::getResource(pathHash);
    // The downcast holds because createResource makes nothing but MeshDataResource objects.
    return Core::RefPtr<MeshDataResource>(static_cast<MeshDataResource*>(resource.get()));
}

Core::RefPtr<Core::ResourceBase> MeshDataManager::createResource(ResourceData& data)
{
    // The temporary reference keeps the new resource alive until the returned one has taken its
    // own count.
    return Core::RefPtr<Core::ResourceBase>(Core::makeRef<MeshDataResource>(data, *this).get());
}

std::unique_ptr<Core::ResourceManagerBase::ResourceData> MeshDataManager::createData(std::uint32_t id)
{
    return createDataOf<MeshDataData>(id);
}

bool MeshDataManager::loadData(ResourceData& data, Core::Buffer& buffer)
{
    kit::MemoryStreamReader stream(buffer.data(), buffer.size());
    Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Fatal);
    Core::RefPtr<Visibility::MeshData> read;
    Serialization::TypeLibrary::instance()->loadConstruct(in, read);
    // Stored even when null: a null entry replaces the earlier mesh and the load reports false.
    static_cast<MeshDataData&>(data).meshData = read;
    return static_cast<bool>(read);
}

bool MeshDataManager::unloadData(ResourceData& data)
{
    static_cast<MeshDataData&>(data).meshData.reset();
    return true;
}

} // namespace Components
