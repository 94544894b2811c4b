// "/ini/obstacles.ini": the assets of the obstacles a sea battle can hold, by obstacle kind.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

struct Obstacle {
    const char* asset;
    double radius; // battle units
};

const std::array<Obstacle, 8> kObstacles = {{
    {"obstacle_rock_small", 12},
    {"obstacle_rock_large", 24},
    {"obstacle_reef", 30},
    {"obstacle_wreck", 16},
    {"obstacle_sandbank", 40},
    {"obstacle_skerry", 20},
    {"obstacle_ice_floe", 18},
    {"obstacle_ice_field", 36},
}};

} // namespace

std::string obstaclesIni()
{
    IniText ini;
    ini.comment("Sea-battle obstacles, written by scripts/worldgen.");
    for (std::size_t kind = 0; kind < kObstacles.size(); ++kind) {
        ini.section(format("Obstacle%02zu", kind));
        ini.key("Asset", kObstacles[kind].asset);
        ini.keyReal("Radius", kObstacles[kind].radius);
    }
    return ini.text();
}

} // namespace Worldgen
