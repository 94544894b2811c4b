#pragma once
// The ships of the sea battle and the town's harbour, one per ship type: a hull with a deck, a
// mast per sail, the rig's bones as nodes named as the ship-type rows name them (fore-and-aft
// sails lying along the keel at rest, square yards across), cannon locators along both sides and
// the burning ship's smoke and fire locators. The hull, the deck and the masts are wood of their
// own colours, the sails the owner's palette colour.
#include "AssetFiles.h"
#include "MeshFiles.h"

#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The wood of every ship, of the sea battle's and of the sea map's models alike.
inline constexpr const char* kShipHullMaterial = "ship_hull";
inline constexpr const char* kShipDeckMaterial = "ship_deck";
inline constexpr const char* kShipMastMaterial = "ship_mast";

// "/materials/<name>.mat".
std::string shipMaterialPath(const char* name);

std::vector<MeshSource> shipMeshes();
std::vector<std::pair<std::string, std::string>> shipAssetSources();
// The wood's material sources by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> shipMaterialSources();

} // namespace Assetgen
