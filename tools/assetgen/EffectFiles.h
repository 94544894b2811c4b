#pragma once
// The particle-effect sources ("effects/<name>.effect.xml") and the effect-system settings
// ("ini/effects.ini").
#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

// Each effect's source text by its path below the data folder.
std::vector<std::pair<std::string, std::string>> effectSources();
std::string effectsIni();

} // namespace Assetgen
