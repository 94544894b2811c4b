#pragma once
// What the town view draws besides its objects, each resource under the path whose hash the
// view asks for: the ground's flat material, the sky dome's material, the materials of the
// minimap's quad, lines and building quads, and the post effect's texture shader and material.
#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// The material sources by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> townViewMaterialSources();
// The texture-shader sources by their paths below the data folder.
std::vector<std::pair<std::string, std::string>> townViewTextureShaderSources();

} // namespace Assetgen
