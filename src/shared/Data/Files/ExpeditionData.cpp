/*
 * Rebuilds the expedition settings and the list of ports from a parsed ini. The map values come
 * first, then the numbered port sections, and the region count read in the first part decides
 * where the second one stops.
 */
#include "shared/Data/Files/ExpeditionData.h"

#include "shared/Data/Files/IniValues.h"

#include <algorithm>

namespace Shared {

namespace {

std::uint8_t good(const IniValues& ini, const std::string& section, const char* key)
{
    // A missing key and a number from 21 to 255 both come out as 20, so no stored good exceeds 20.
    return std::min(static_cast<std::uint8_t>(ini.uintValue(section.c_str(), key, Database::kNoGood)),
                    Database::kNoGood);
}

} // namespace

void ExpeditionData::read(const IniValues& ini)
{
    explorationDist = ini.uintValue("Map", "ExplorationDist", 25);
    defaultDuration = static_cast<std::uint16_t>(ini.uintValue("Map", "DefaultDuration", 17));
    mapSizeX = static_cast<std::uint16_t>(ini.uintValue("Map", "MapSizeX", 537));
    mapSizeY = static_cast<std::uint16_t>(ini.uintValue("Map", "MapSizeY", 251));
    regionCount = static_cast<std::uint8_t>(ini.uintValue("Regions", "Number", 6));
    iconPosition = {ini.realValue("Map", "IconPosX", 35.0f), 0.0f, ini.realValue("Map", "IconPosY", 470.0f), 1.0f};
    portSizeFactor = ini.realValue("Portsize", "Factor", 0.6f);

    ports.clear();
    for (std::uint32_t n = 0;; ++n) {
        const std::string section = IniValues::name("Expedition%02u", n);
        const auto region = static_cast<std::uint8_t>(ini.uintValue(section.c_str(), "Region", 255));
        // A section without a region reads as 255, which no 8-bit count exceeds, so the first gap
        // ends the list. With 6 regions, 5 is kept, while 6 ends the list and hides later
        // sections.
        if (region >= regionCount) {
            break;
        }
        ExpeditionPort& port = ports.emplace_back();
        port.posX = static_cast<std::int16_t>(ini.intValue(section.c_str(), "XPos", 0));
        port.posY = static_cast<std::int16_t>(ini.intValue(section.c_str(), "YPos", 0));
        port.exports = {good(ini, section, "ExportA"), good(ini, section, "ExportB")};
        port.imports = {good(ini, section, "ImportA"), good(ini, section, "ImportB")};
        port.distance = static_cast<std::int16_t>(ini.intValue(section.c_str(), "Distance", 100));
        port.region = region;
    }
}

} // namespace Shared
