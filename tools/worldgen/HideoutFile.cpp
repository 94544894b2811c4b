// "/ini/hideout.ini": the sites where pirates may keep a hideout, each on open water of the
// navigation image near a stretch of coast the pirates favour.
#include "Files.h"
#include "IniText.h"
#include "SeaMap.h"
#include "World.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace Worldgen {

namespace {

struct Haunt {
    int x; // the wanted cell; the site is the nearest water cell to it
    int y;
    const char* symbol;
};

const std::array<Haunt, 12> kHaunts = {{
    {60, 120, "hideout_cove"},      {140, 330, "hideout_cove"},    {230, 90, "hideout_skerry"},
    {300, 420, "hideout_cove"},     {390, 200, "hideout_wreck"},   {470, 310, "hideout_skerry"},
    {560, 140, "hideout_cove"},     {640, 380, "hideout_wreck"},   {720, 240, "hideout_cove"},
    {810, 110, "hideout_skerry"},   {880, 330, "hideout_cove"},    {960, 220, "hideout_wreck"},
}};

// The water cell nearest to (x, y), searched ring by ring; {-1, -1} when there is none.
std::array<int, 2> nearestWater(const SeaMap& seaMap, int x, int y)
{
    const int limit = World::kSeaMapWidth;
    for (int ring = 0; ring < limit; ++ring) {
        for (int dy = -ring; dy <= ring; ++dy) {
            for (int dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != ring) {
                    continue;
                }
                const int cx = x + dx;
                const int cy = y + dy;
                if (cx >= 0 && cy >= 0 && cx < World::kSeaMapWidth && cy < World::kSeaMapHeight &&
                    seaMap.isWater(cx, cy)) {
                    return {cx, cy};
                }
            }
        }
    }
    return {-1, -1};
}

} // namespace

std::string hideoutIni(const SeaMap& seaMap)
{
    IniText ini;
    ini.comment("Pirate hideout sites on the sea map, written by scripts/worldgen.");
    for (std::size_t site = 0; site < kHaunts.size(); ++site) {
        const Haunt& haunt = kHaunts[site];
        const std::array<int, 2> cell = nearestWater(seaMap, haunt.x, haunt.y);
        if (cell[0] < 0) {
            std::fprintf(stderr, "worldgen: hideout %zu has no water near it\n", site);
            continue;
        }
        ini.section(format("Hideout%zu", site));
        ini.key("MapPosX", cell[0]);
        ini.key("MapPosY", cell[1]);
        ini.key("SymbolAsset", haunt.symbol);
    }
    return ini.text();
}

} // namespace Worldgen
