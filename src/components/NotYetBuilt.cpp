// Calls into parts of the scene components that are not built yet. Each body does no work and
// names the behaviour it stands for; the code that builds the real thing replaces it here.
#include "components/MeshDataManager.h"

namespace Components {

// The mesh-data manager: the picking triangles of asset meshes are not loaded yet, so no
// picking mesh has a resource.
MeshDataManager::MeshDataManager() = default;

MeshDataManager::~MeshDataManager() = default;

Core::RefPtr<MeshDataResource> MeshDataManager::getResource(std::uint32_t) { return {}; }

bool MeshDataResource::requestLoad() { return false; }

} // namespace Components
