// "/ini/critter.ini": the animals that sit on buildings and ships, each with the range of palette
// values its colour variants are drawn from (first to last). A critter is named as its place on
// a mesh names it ("critter_<name>_…"), which is also its asset's name.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

struct Critter {
    const char* asset;
    int firstPalette;
    int lastPalette;
};

const std::array<Critter, 6> kCritters = {{
    {"seagull", 0, 3},
    {"pigeon", 0, 2},
    {"crow", 0, 1},
    {"stork", 0, 0},
    {"cat", 1, 4},
    {"rooster", 2, 5},
}};

} // namespace

std::string critterIni()
{
    IniText ini;
    ini.comment("Critters, written by scripts/worldgen: asset, first and last palette value.");
    ini.section("Critters");
    for (std::size_t i = 0; i < kCritters.size(); ++i) {
        ini.key(format("Critter%zu", i),
                format("%s, %d, %d", kCritters[i].asset, kCritters[i].firstPalette, kCritters[i].lastPalette));
    }
    return ini.text();
}

} // namespace Worldgen
