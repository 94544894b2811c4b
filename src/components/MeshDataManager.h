#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/Vfs/ResourceBase.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "render/Visibility/MeshData.h"

#include <cstdint>
#include <memory>

namespace Components {

// The picking triangles of one asset mesh, loaded by the mesh-data manager.
class MeshDataResource : public Core::ResourceBase {
public:
    using ResourceBase::ResourceBase;

    // The triangles while loaded, else none; taken under the manager's lock, so that a reload
    // does not change them underneath.
    Core::RefPtr<Visibility::MeshData> meshData() const;
};

// The resource manager of the picking triangles of asset meshes whose type is not a render
// mesh: each file holds one stored mesh-data object. The asset database makes one and puts it
// in place as the current instance.
class MeshDataManager : public Core::ResourceManagerBase, public Core::CountedSingleton<MeshDataManager> {
public:
    static constexpr const char* kSingletonName = "MeshDataManager";
    static constexpr std::uint32_t kManagerId = 0xFF80000Du;
    static constexpr const char* kStatusPageName = "meshdatamanager.xml";

    class MeshDataData : public ResourceData {
    public:
        using ResourceData::ResourceData;
        Core::RefPtr<Visibility::MeshData> meshData;
    };

    // Registers the stored mesh-data type with the process's type library.
    MeshDataManager();
    ~MeshDataManager() override;

    // The resource of the file's path hash, or none when the tree has no such file. Does not
    // load it.
    Core::RefPtr<MeshDataResource> getResource(std::uint32_t pathHash);

    Core::RefPtr<Core::ResourceBase> createResource(ResourceData& data) override;
    std::unique_ptr<ResourceData> createData(std::uint32_t id) override;
    // Reads one stored object (or the null entry) from the bytes; true when an object was read.
    // Damaged bytes end in a fatal report.
    bool loadData(ResourceData& data, Core::Buffer& buffer) override;
    bool unloadData(ResourceData& data) override;
};

} // namespace Components
