#pragma once
// The cart trains: in town a team of two oxen ("cart_trek_oxen", its node "root" carrying the cart
// and its node "rotationPivot" between the animals' shoulders) and the cart behind it
// ("cart_trek", its body on the node "base", which turns after the team); on the sea map the
// whole train as one model ("cart_trek_siege"), larger than life so that it can be seen from the
// map's camera. The client configuration's "Trek", "TrekOxen" and "TrekWm" name them.
#include "MeshFiles.h"

#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The render meshes of the cart trains.
std::vector<MeshSource> trekMeshes();
// Their asset definitions by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> trekAssetSources();

} // namespace Assetgen
