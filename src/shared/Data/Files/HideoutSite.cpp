/*
 * Builds the site list by probing numbered ini sections from 0 and stopping at the first gap, so a
 * site's position always equals its section number.
 */
#include "shared/Data/Files/HideoutSite.h"

#include "shared/Data/Files/IniValues.h"

namespace Shared {

std::vector<HideoutSite> HideoutSite::read(const IniValues& ini)
{
    std::vector<HideoutSite> sites;
    for (std::uint32_t site = 0; site < kMaxSites; ++site) {
        const std::string section = IniValues::name("Hideout%u", site);
        if (!ini.has(section.c_str(), "MapPosX")) {
            break;
        }
        const std::int32_t x = ini.intValue(section.c_str(), "MapPosX", -1);
        if (x < 0) {
            break;
        }
        HideoutSite entry;
        // The check above saw 32 bits; the cast keeps the low 16, so 40000 is stored as -25536.
        entry.mapX = static_cast<std::int16_t>(x);
        entry.mapY = static_cast<std::int16_t>(ini.intValue(section.c_str(), "MapPosY", 0));
        entry.symbolAsset = ini.text(section.c_str(), "SymbolAsset", kNoAsset);
        sites.push_back(entry);
    }
    return sites;
}

} // namespace Shared
