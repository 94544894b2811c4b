#pragma once
// The ships of the sea battle and the town's harbour, one per ship type: a hull with a deck, a
// mast per sail, the rig's bones as nodes named as the ship-type rows name them (fore-and-aft
// sails lying along the keel at rest, square yards across), cannon locators along both sides and
// the burning ship's smoke and fire locators.
#include "MeshFiles.h"

#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

std::vector<MeshSource> shipMeshes();
std::vector<std::pair<std::string, std::string>> shipAssetSources();

} // namespace Assetgen
