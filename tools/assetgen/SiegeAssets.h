#pragma once
// The troops and shots of a siege: the soldier (a townsman's figure that idles, walks, runs,
// fights and falls), the battering ram (a roofed beam on wheels) and the towers' shots.
#include "MeshFiles.h"

#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

std::vector<MeshSource> siegeMeshes();
std::vector<std::pair<std::string, std::string>> siegeAssetSources();

} // namespace Assetgen
