#pragma once
// The sea battle's own assets: the battle map "sea000map", whose terrain group names the water
// material, the cloud layer over the battle (data/ini/seabattle.ini), the obstacles of
// data/ini/obstacles.ini and the shots of the battle's ammunition kinds.
#include "AssetFiles.h"
#include "MeshFiles.h"

#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

std::vector<MeshSource> seaBattleMeshes();
std::vector<std::pair<std::string, std::string>> seaBattleAssetSources();
std::vector<std::pair<std::string, std::string>> seaBattleMaterialSources();

} // namespace Assetgen
