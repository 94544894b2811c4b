/*
 * Reads the obstacle assets from numbered ini sections, carrying the last named asset forward over
 * sections without one.
 */
#include "shared/Data/Files/ObstacleAsset.h"

#include "shared/Data/Files/IniValues.h"

namespace Shared {

std::vector<ObstacleAsset> ObstacleAsset::read(const IniValues& ini)
{
    std::vector<ObstacleAsset> list;
    std::string current;
    for (std::uint32_t kind = 0; kind < kMaxKinds; ++kind) {
        const std::string section = IniValues::name("Obstacle%02u", kind);
        if (ini.has(section.c_str(), "Asset")) {
            current = ini.text(section.c_str(), "Asset", "");
        }
        // If section 02 is the first to name an asset, it becomes entry 0.
        if (!current.empty()) {
            list.push_back(ObstacleAsset{current});
        }
    }
    return list;
}

} // namespace Shared
