#pragma once
// The town's buildings, walls and props: one asset for every asset name the building table
// (data/ini/buildings.ini) gives a variant of a building type or a decoration, in its own list
// or a region's, and for its construction sites; the wall pieces (the region's built wall, the
// planned wall and the quay wall of data/ini/client.ini) as pieces of two bones, "joint1" and
// "joint2", that the wall bends from one end to the other; and a siege's ram and the towers'
// shots that the configuration names. Buildings are boxes of the variant's
// width and depth under a roof in the colour of the list that first names them, with the node
// "icon_top" over the roof and the locators their kind shows: chimney smoke, a flag, a pigeon,
// smoke and fire for the defences.
#include "AssetFiles.h"
#include "MeshFiles.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The render meshes of the data folder's buildings, walls and props; an error text when its
// building table cannot be read.
std::vector<MeshSource> townBuildingMeshes(const std::filesystem::path& dataFolder, std::string& error);
// Their asset definitions by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> townBuildingAssetSources(const std::filesystem::path& dataFolder,
                                                                          std::string& error);
// The material sources they draw with, by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> townBuildingMaterialSources();

} // namespace Assetgen
