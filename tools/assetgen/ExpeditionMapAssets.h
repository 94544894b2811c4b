#pragma once
// The expedition map's drawing: the quad material of its pass ("/materials/mediterranean.mat")
// and the asset "circlecarveout", whose material lays a soft light disc over the dark map where
// a point has been explored, from the round picture "/textures/circlecarveout.dds".
#include "MeshFiles.h"

#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The carve asset's render mesh: a flat unit square (the map draws only its material).
std::vector<MeshSource> expeditionMapMeshes();
// The carve asset's definition by its path below the data folder.
std::vector<std::pair<std::string, std::string>> expeditionMapAssetSources();
// The pass's quad material and the carve material by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> expeditionMapMaterialSources();
// The round picture of the carve material, a 64 × 64 image, by its path below the data folder.
std::vector<std::pair<std::string, std::vector<char>>> expeditionMapTextures();

} // namespace Assetgen
