#pragma once
// The weather over a town, named by data/ini/weather.ini: light and heavy cloud cover, rain, a
// storm (rain under dark clouds), snow and a blizzard. Each spreads over a square of the town's
// size about its origin, the town's middle, with the ground at y = 0; clouds, storm clouds, rain
// and snow each draw in a blended colour of their own.
#include "AssetFiles.h"
#include "MeshFiles.h"

#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The render meshes of these assets.
std::vector<MeshSource> weatherMeshes();
// Their asset definitions by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> weatherAssetSources();
// The layers' material sources by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> weatherMaterialSources();

} // namespace Assetgen
