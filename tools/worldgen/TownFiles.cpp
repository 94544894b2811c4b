// "/ini/townlist.ini" and "/ini/townpos.ini".
#include "Files.h"
#include "Geography.h"
#include "IniText.h"
#include "World.h"

#include <array>

namespace Worldgen {

namespace {

// Writes the list of town sites with its start lists and land ways, and the per-town settings for
// the sea map and the town view. Both builders walk World::towns() and the places from Geography
// side by side, so index i must mean the same town in both. That index is also the town's number
// in every list, section name and way, so reordering the towns changes the meaning of the
// hand-written lists and way terms here. This constant only announces the number of goods; each
// town's line carries its whole production list, so the two must agree.
constexpr int kProductionPerTown = 4;

// What a way between two towns asks beyond its road: the town it founds when it opens (kept free
// for it: no free game of up to 20 towns starts with it), and the towns that must all stand before
// it may open (a range of indexes); -1 for none.
struct WayTerms {
    int townA;
    int townB;
    int founds;
    int firstNeeded;
    int lastNeeded;
};
// The second way founds nothing but waits for towns 18 to 19. Town 18 is founded by the first way,
// so unless it already stands, that way has to open before this one can.
constexpr std::array<WayTerms, 2> kWayTerms = {{
    {18, 19, 18, -1, -1},
    {17, 20, -1, 18, 19},
}};

// Looks a way up by its two towns in the order given: 18, 19 finds its row, but 19, 18 would not
// and would get no terms. The pairs in the table must therefore follow the order that Geography
// uses.
WayTerms termsOf(int townA, int townB)
{
    for (const WayTerms& terms : kWayTerms) {
        if (terms.townA == townA && terms.townB == townB) {
            return terms;
        }
    }
    // A way without a row of its own founds no town and needs none.
    return {townA, townB, -1, -1, -1};
}

// Collects the indexes of the towns that pass the test, in ascending order; the list is empty if
// none does. The test is a plain function pointer, so the lambdas passed in cannot capture
// anything.
std::vector<std::int64_t> townsWhere(bool (*member)(int index, const Town& town))
{
    std::vector<std::int64_t> list;
    for (std::size_t i = 0; i < World::towns().size(); ++i) {
        if (member(static_cast<int>(i), World::towns()[i])) {
            list.push_back(static_cast<std::int64_t>(i));
        }
    }
    return list;
}

} // namespace

std::string townListIni()
{
    const auto& towns = World::towns();
    IniText ini;
    ini.comment("The town sites of the world, written by scripts/worldgen.");
    ini.comment("Town%u: the town's sea-map cell, then its production goods.");
    ini.section("Data");
    ini.key("towns", static_cast<std::int64_t>(towns.size()));
    ini.key("production_per_town", kProductionPerTown);
    const auto& places = Geography::world().towns();
    for (std::size_t i = 0; i < towns.size(); ++i) {
        const Town& town = towns[i];
        // The cell comes first and the goods follow, so a reader finds the first good at the third
        // value.
        std::vector<std::int64_t> line = {places[i].site.x, places[i].site.y};
        line.insert(line.end(), town.production.begin(), town.production.end());
        ini.keyInts(format("Town%zu", i), line);
    }

    ini.section("Townlist1");
    ini.keyInts("List", townsWhere([](int, const Town&) { return true; }));

    ini.section("Initial");
    // Every index from 0 to 23 occurs once. Town 18 stands 23rd, behind the first 20, which keeps
    // it out of free games of up to 20 towns if they take towns from the front. Keep it there when
    // changing the order.
    ini.keyInts("List", {5, 9, 13, 1, 19, 16, 22, 7, 11, 3, 14, 20, 0, 8, 12, 17, 4, 10, 15, 21, 2, 6, 18, 23});
    // Scenarios 1 to 3 split the towns by region, up to 2, then 3 and 4, then 5 and 6, so no town
    // is in two of them.
    ini.keyInts("Scenario1", townsWhere([](int, const Town& town) { return town.region <= 2; }));
    ini.keyInts("Scenario2", townsWhere([](int, const Town& town) { return town.region == 3 || town.region == 4; }));
    ini.keyInts("Scenario3", townsWhere([](int, const Town& town) { return town.region == 5 || town.region == 6; }));
    ini.keyInts("Scenario4", {0, 4, 8, 11, 14, 18, 21});
    ini.keyInts("Scenario5", {1, 5, 9, 12, 15, 19, 22});
    ini.keyInts("Scenario6", townsWhere([](int index, const Town&) { return index % 2 == 0; }));

    ini.section("Importtowns");
    ini.keyInts("List", townsWhere([](int, const Town& town) { return town.import; }));

    ini.section("Countrytowns");
    ini.comment("town A, town B, region A, region B, the town the way founds, the first and last town it needs,");
    ini.comment("kind A, kind B");
    const auto& ways = Geography::world().ways();
    for (std::size_t i = 0; i < ways.size(); ++i) {
        const LandWay& way = ways[i];
        const int regionA = towns[static_cast<std::size_t>(way.townA)].region;
        const int regionB = towns[static_cast<std::size_t>(way.townB)].region;
        const WayTerms terms = termsOf(way.townA, way.townB);
        // Numbers start at 1, so the first way is countryway01. The way has a single kind, written
        // for both ends. The way from 18 to 19 gives 18, 19, its two regions, 18, -1, -1 and the
        // kind twice.
        ini.keyInts(format("countryway%02zu", i + 1), {way.townA, way.townB, regionA, regionB, terms.founds,
                                                       terms.firstNeeded, terms.lastNeeded, way.kind, way.kind});
    }
    return ini.text();
}

std::string townPosIni()
{
    const auto& towns = World::towns();
    IniText ini;
    ini.comment("The towns on the sea map (1024 x 512 cells), written by scripts/worldgen.");
    const auto& places = Geography::world().towns();
    for (std::size_t i = 0; i < towns.size(); ++i) {
        const Town& town = towns[i];
        const TownPlace& place = places[i];
        ini.section(format("Stadt%zu", i));
        ini.comment(windows1252(town.name));
        ini.key("AnfahrtXPos", place.approach.x);
        ini.key("AnfahrtYPos", place.approach.y);
        // The cell's y goes into the third value, since the middle one is a constant 4.0 for every
        // town.
        ini.keyReals("StadtSymbolPos", {static_cast<double>(place.site.x), 4.0, static_cast<double>(place.site.y)});
        // Whole-number division maps four cells to one minimap step: x 513 gives 128, and a 1024 x
        // 512 map shrinks to 256 x 128.
        ini.key("MinimapSymbolXPos", place.site.x / 4);
        ini.key("MinimapSymbolYPos", place.site.y / 4);
        ini.key("Region", town.region);
        ini.key("TownType", town.townType);
        ini.key("AusrichtungDesMeeres", town.seaDirection);
        ini.key("Klima", town.climate);
        ini.key("SymbolAsset", format("townsymbol_size%d", town.townType));
        // The terrain name pads the index to two digits while the section name does not: town 7 is
        // Stadt7 with townterrain_07.
        ini.key("TerrainAsset", format("townterrain_%02zu", i));
        // Town map to world: the town's square x 0 … 768, y 0 … -768 lies at world x 384 … 1152,
        // z -384 … -1152, where the town view puts a town without an offset of its own.
        ini.keyReals("TerrainOffset", {384.0, -384.0});
        // The shader settings of every town view (data/ini/contextparameter.ini).
        ini.key("ParameterSet", "set_default_town");
        ini.key("AmFluss", town.river ? 1 : 0);
        ini.key("ClosedWall", town.closedWall ? 1 : 0);
        ini.key("NoHarbour", 0);
    }
    return ini.text();
}

} // namespace Worldgen
