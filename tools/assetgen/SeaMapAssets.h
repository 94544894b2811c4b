#pragma once
// The objects of the sea map: a model per ship type of data/ini/shipdata.ini ("SeaMapAsset"), a
// hull, a deck and a mast in the ships' wood and a sail in the owner's palette colour, its bow
// towards −z (heading 0 sails north on the map); and the storm's cloud of data/ini/seamapdata.ini
// ([Storm] Asset) in a dark blended grey.
#include "MeshFiles.h"

#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The render meshes of these assets.
std::vector<MeshSource> seaMapMeshes();
// Their asset definitions by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> seaMapAssetSources();
// The storm cloud's material source by its path below the data folder.
std::vector<std::pair<std::string, std::string>> seaMapMaterialSources();

} // namespace Assetgen
