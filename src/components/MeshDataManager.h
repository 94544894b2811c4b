#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Components {

// The picking triangles of one asset mesh, loaded by the mesh-data manager.
class MeshDataResource : public Core::ReferencedObject {
public:
    explicit MeshDataResource(std::uint32_t pathHash) : m_pathHash(pathHash) {}

    std::uint32_t id() const { return m_pathHash; }
    // Starts loading the triangles.
    bool requestLoad();

private:
    std::uint32_t m_pathHash;
};

// The resource manager of the picking triangles of asset meshes whose type is not a render
// mesh. The asset database makes one and puts it in place as the current instance.
class MeshDataManager : public Core::ReferencedObject, public Core::CountedSingleton<MeshDataManager> {
public:
    static constexpr const char* kSingletonName = "MeshDataManager";

    MeshDataManager();
    ~MeshDataManager() override;

    // The resource of the file's path hash, or none when there is no such file.
    Core::RefPtr<MeshDataResource> getResource(std::uint32_t pathHash);
};

} // namespace Components
