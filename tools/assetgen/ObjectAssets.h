#pragma once
// The small assets the views hang on and around their objects: selection circles and the
// direction arrow, the status icons' sheet, the ground fog, the cannon, the flag, and the
// effect-only assets (burning, hits, the crater, and the construction, destruction and placement
// effects of every building size), whose meshes hold nothing but particle locators.
#include "MeshFiles.h"

#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The render meshes of these assets.
std::vector<MeshSource> objectMeshes();
// Their asset definitions by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> objectAssetSources();

} // namespace Assetgen
