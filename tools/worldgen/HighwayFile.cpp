// "/ini/highway.ini": the points of each countryway on the map, from town A to town B (a point
// every few cells on the straight way, each with the way's kind as its value), and the trek
// speed and daily costs.
#include "Files.h"
#include "IniText.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Worldgen {

namespace {
constexpr int kPointSpacing = 16; // cells between highway points
}

std::string highwayIni()
{
    const auto& towns = World::towns();
    const auto& ways = World::countryways();
    IniText ini;
    ini.comment("Highways between towns, written by scripts/worldgen: x, y, value per point.");
    ini.section("SeaMapData");
    ini.keyReal("TrekSpeed", 5);
    ini.key("TrekDailyCosts", 10);
    for (std::size_t i = 0; i < ways.size(); ++i) {
        const Town& a = towns[static_cast<std::size_t>(ways[i].townA)];
        const Town& b = towns[static_cast<std::size_t>(ways[i].townB)];
        const int length = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        const int steps = std::clamp(length / kPointSpacing, 1, 254);
        ini.section(format("highway%02zu", i));
        for (int p = 0; p <= steps; ++p) {
            const double x = a.x + (b.x - a.x) * static_cast<double>(p) / steps;
            const double y = a.y + (b.y - a.y) * static_cast<double>(p) / steps;
            ini.keyReals(format("pos%02d", p), {std::round(x), std::round(y), static_cast<double>(ways[i].kind)});
        }
    }
    return ini.text();
}

} // namespace Worldgen
