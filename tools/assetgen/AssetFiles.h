#pragma once
// The asset definitions ("assets/<name>.xml") and the material sources they name
// ("materials/<name>.matsource").
#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The path of the render mesh the fallback asset draws: a unit cube, written with the binaries.
inline constexpr const char* kInvalidMeshPath = "/meshes/invalid.mesh";
// Its picking triangles, written with the binaries beside the mesh.
inline constexpr const char* kInvalidPickPath = "/meshes/invalid.pick";

// Each asset's definition text by its path below the data folder.
std::vector<std::pair<std::string, std::string>> assetSources();
// Each material source's text by its path below the data folder.
std::vector<std::pair<std::string, std::string>> materialSources();

} // namespace Assetgen
