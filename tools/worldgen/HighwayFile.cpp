// "/ini/highway.ini": the points of each countryway on the map, from town A to town B (points at
// most a few cells apart along the way over land, each with the way's kind as its value), and the
// trek speed and daily costs.
#include "Files.h"
#include "Geography.h"
#include "IniText.h"

namespace Worldgen {

std::string highwayIni()
{
    const auto& ways = Geography::world().ways();
    IniText ini;
    ini.comment("Highways between towns, written by scripts/worldgen: x, y, value per point.");
    ini.section("SeaMapData");
    ini.keyReal("TrekSpeed", 5);
    ini.key("TrekDailyCosts", 10);
    for (std::size_t i = 0; i < ways.size(); ++i) {
        ini.section(format("highway%02zu", i));
        for (std::size_t p = 0; p < ways[i].points.size(); ++p) {
            const Cell point = ways[i].points[p];
            ini.keyInts(format("pos%02zu", p), {point.x, point.y, ways[i].kind});
        }
    }
    return ini.text();
}

} // namespace Worldgen
