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

// A material source ("materials/<name>.matsource"): its shader pair ("/<effect>.vsh" and
// "/<effect>.psh"), its three pipeline states and its parameters, the vectors and then, unless
// empty, the texture of "g_diffuseMap". That is its default entry; each of the passes named in
// `withoutDepth` (maps seen from straight above) gets an entry of its own that draws the same
// without depth.
struct MaterialSource {
    std::string name;
    std::string description;
    std::string blend;
    std::string depthStencil;
    std::string raster;
    std::string effect = "default";
    std::vector<std::pair<std::string, std::string>> vectors = {};
    std::string diffuseMap = "/invalid2d.dds";
    std::vector<std::string> withoutDepth = {};
};

std::string materialSourceText(const MaterialSource& material);

// Each asset's definition text by its path below the data folder.
std::vector<std::pair<std::string, std::string>> assetSources();
// Each material source's text by its path below the data folder.
std::vector<std::pair<std::string, std::string>> materialSources();

} // namespace Assetgen
