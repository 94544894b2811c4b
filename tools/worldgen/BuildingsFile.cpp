// "/ini/buildings.ini": the variants of the 51 building keys for the whole map and per region,
// construction sites, town types, residential values.
#include "Files.h"
#include "IniText.h"

#include <array>
#include <cctype>

namespace Worldgen {

namespace {

// One building key with the data that buildingsIni spreads over two sections: variants and size go
// to "Buildings", the town type to "TownType". The size is shared by all variants of a key.
struct BuildingType {
    const char* key;
    // How many numbered lines the key gets in "Buildings"; 0 writes none. Each number also picks a
    // letter for the asset name, so a count above 26 would run past 'z'.
    int variants;
    double width;
    double depth;
    int townType;
};

// DECO must stay the last row: its count of 0 keeps it out of the variant loop, and the TownType
// loop leaves out the last entry. The array size must follow the number of rows, since a row too
// few would leave an entry with a null key, which the comparison in the region loop cannot take.
const std::array<BuildingType, 51> kTypes = {{
    {"BLD_PROD_WOOD", 2, 12, 10, 1},       {"BLD_PROD_BRICKS", 2, 12, 12, 1},   {"BLD_PROD_GRAIN", 2, 16, 12, 1},
    {"BLD_PROD_HEMP", 2, 14, 12, 1},       {"BLD_PROD_WOOL", 2, 14, 10, 1},     {"BLD_PROD_ORE", 1, 12, 12, 2},
    {"BLD_PROD_HONEY", 1, 10, 8, 1},       {"BLD_PROD_SALT", 1, 12, 10, 1},     {"BLD_PROD_METAL", 1, 12, 10, 2},
    {"BLD_PROD_MEAD", 1, 10, 10, 2},       {"BLD_PROD_CLOTH", 1, 12, 10, 2},    {"BLD_PROD_ALE", 2, 10, 10, 1},
    {"BLD_PROD_STOCKFISH", 1, 12, 8, 1},   {"BLD_PROD_CLOTHES", 1, 10, 10, 3},  {"BLD_PROD_CHEESE", 1, 10, 10, 2},
    {"BLD_PROD_PITCH", 1, 10, 8, 1},       {"BLD_PROD_PELTS", 1, 10, 10, 2},    {"BLD_PROD_MEAT", 1, 12, 10, 1},
    {"BLD_PROD_WINE", 1, 14, 12, 2},       {"BLD_TOWN_MARKETSTAND", 2, 4, 4, 1}, {"BLD_TOWN_CRANE", 1, 6, 6, 1},
    {"BLD_TOWN_PIER", 1, 8, 20, 1},        {"BLD_TOWN_PREDEF_SITE", 1, 12, 12, 1}, {"BLD_TOWN_TOWNHALL", 1, 20, 16, 1},
    {"BLD_TOWN_CHURCH", 2, 24, 16, 1},     {"BLD_TOWN_SHIPYARD", 1, 24, 20, 1}, {"BLD_TOWN_TAVERN", 1, 12, 10, 1},
    {"BLD_TOWN_GUILD", 1, 14, 12, 2},      {"BLD_TOWN_MARKETHALL", 1, 16, 12, 2}, {"BLD_TOWN_BUILDER", 1, 12, 10, 1},
    {"BLD_TOWN_MONUMENT", 1, 6, 6, 3},     {"BLD_TOWN_TREK_SQUARE", 1, 16, 16, 1}, {"BLD_TOWN_CART_SQUARE", 1, 12, 12, 1},
    {"BLD_TOWN_CART_DEPOT", 1, 12, 10, 1}, {"BLD_TOWN_CHAPEL", 1, 10, 8, 1},    {"BLD_TOWN_FOUNTAIN_SMALL", 1, 2, 2, 1},
    {"BLD_TOWN_FOUNTAIN_BIG", 1, 6, 6, 2}, {"BLD_TOWN_SQUARE", 1, 16, 16, 2},   {"BLD_TOWN_HOSPITAL", 1, 16, 12, 2},
    {"BLD_TOWN_SCHOOL", 1, 14, 10, 2},     {"BLD_TOWN_COINAGE", 1, 12, 10, 3},  {"BLD_DEFENSE_GATE", 1, 12, 8, 1},
    {"BLD_DEFENSE_SENTRY_TOWER", 1, 6, 6, 1}, {"BLD_DEFENSE_SENTRY_TOWER_WALL", 1, 6, 6, 1},
    {"BLD_DEFENSE_FORTIFIED_TOWER", 1, 8, 8, 2}, {"BLD_DEFENSE_FORTIFIED_TOWER_WALL", 1, 8, 8, 2},
    {"BLD_DEFENSE_WALL", 1, 8, 2, 1},      {"BLD_TRADER_OFFICE", 1, 14, 12, 1}, {"BLD_TRADER_DEPOT", 1, 12, 10, 1},
    {"BLD_TRADER_HOUSING", 3, 8, 8, 1},    {"DECO", 0, 4, 4, 1},
}};

struct Decoration {
    const char* asset;
    const char* flags;
    double width;
    double depth;
};

// The position gives the key, DECO_0 to DECO_5. Region 7 replaces DECO_0 and DECO_4 by number, so
// reordering these rows changes which decorations it swaps out.
const std::array<Decoration, 6> kDecorations = {{
    {"deco_tree_oak", "BP_PURE_DECO|BP_VEGETATION", 4, 4},
    {"deco_tree_pine", "BP_PURE_DECO|BP_VEGETATION", 3, 3},
    {"deco_bush", "BP_PURE_DECO|BP_VEGETATION", 2, 2},
    {"deco_rock", "BP_PURE_DECO", 3, 2},
    {"deco_reeds", "BP_VEGETATION", 2, 2},
    {"deco_icefloe", "BP_PURE_DECO|BP_ICE_FLOE", 6, 4},
}};

std::string lower(const char* text)
{
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF, which a plain char can hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string variantLine(const std::string& asset, const char* flags, double width, double depth)
{
    return asset + "," + flags + "," + real(width) + "," + real(depth);
}

// Relies on consecutive letters: 0 gives 'a', 2 gives 'c'.
char letter(int variant) { return static_cast<char>('a' + variant); }

} // namespace

std::string buildingsIni()
{
    IniText ini;
    ini.comment("Building types and their variants, written by scripts/worldgen.");
    ini.comment("Variant lines: asset, placement flags, width, depth.");

    ini.section("Buildings");
    for (const BuildingType& type : kTypes) {
        for (int v = 0; v < type.variants; ++v) {
            // The key counts in digits and the asset in letters: variant 1 of BLD_PROD_WOOD is
            // keyed BLD_PROD_WOOD_1 and names the asset bld_prod_wood_b.
            ini.key(format("%s_%d", type.key, v),
                    variantLine(lower(type.key) + "_" + letter(v), "BP_NONE", type.width, type.depth));
        }
    }
    for (std::size_t d = 0; d < kDecorations.size(); ++d) {
        const Decoration& deco = kDecorations[d];
        ini.key(format("DECO_%zu", d), variantLine(deco.asset, deco.flags, deco.width, deco.depth));
    }

    // The northern regions build in their own style; the far north has pines and ice.
    for (int region = 1; region <= 7; ++region) {
        ini.section(format("region%d", region));
        // Regions 5, 6 and 7 restate variant 0 of four keys with a northern asset. Regions 1, 2
        // and 4 get a section without keys.
        if (region >= 5) {
            for (const char* key : {"BLD_PROD_WOOD", "BLD_PROD_GRAIN", "BLD_TOWN_CHURCH", "BLD_TRADER_HOUSING"}) {
                for (const BuildingType& type : kTypes) {
                    // Compares the text, as two char pointers would only compare addresses. The
                    // search is there to take width and depth from the main table, so a size
                    // changed there carries over; a key not found in it writes no line.
                    if (std::string(type.key) == key) {
                        ini.key(format("%s_0", key),
                                variantLine(lower(key) + "_north_a", "BP_NONE", type.width, type.depth));
                    }
                }
            }
        }
        if (region == 3) {
            // The southern winery brings its own size, 16 by 12 instead of the 14 by 12 in the
            // main table.
            ini.key("BLD_PROD_WINE_0", variantLine("bld_prod_wine_south_a", "BP_NONE", 16, 12));
        }
        if (region == 7) {
            // Takes the place of the oak in the general list, while DECO_4 below puts a small ice
            // floe where the reeds stand.
            ini.key("DECO_0", variantLine("deco_tree_pine", "BP_PURE_DECO|BP_VEGETATION", 3, 3));
            ini.key("DECO_4", variantLine("deco_icefloe_small", "BP_PURE_DECO|BP_ICE_FLOE", 4, 3));
        }
    }

    ini.section("Construction");
    ini.key("Site", "site_generic");
    ini.key("SiteChurch", "site_church");
    ini.key("SiteGate", "site_gate");
    ini.key("SiteWall", "site_wall");
    ini.key("Site2x2", "site_2x2");
    ini.key("Site4x4", "site_4x4");
    ini.key("Site6x6", "site_6x6");
    ini.key("Site6x4", "site_6x4");

    ini.section("TownType");
    // Stops one short of the end to leave out DECO. Adding to t rather than subtracting from
    // size() avoids unsigned wrap-around.
    for (std::size_t t = 0; t + 1 < kTypes.size(); ++t) {
        ini.key(kTypes[t].key, kTypes[t].townType);
    }

    // A house holds up to "Mieter" (100) people. Its size class follows its occupants (the
    // first value for the largest); rent (1-10 coins) is paid per occupant and day by the rich,
    // middle and poor (0 to 2), upkeep (1-100 coins) per house and day by its style (0 empty, 1-3
    // poor, 4-6 middle, 7-9 rich). A full poor house earns about 90 coins a day, a rich one about
    // 260; a house with its materials costs some 9,000 coins.
    ini.section("Residential");
    const std::array<int, 3> renters = {80, 40, 10};
    // Read with the same index as renters, so both arrays must keep the same length. The first
    // entry is the rich rent here, but the largest size class there.
    const std::array<int, 3> rent = {3, 2, 1};
    for (std::size_t size = 0; size < renters.size(); ++size) {
        ini.key(format("Size_%zu_Renter", size), renters[size]);
        ini.key(format("Rent%zu", size), rent[size]);
    }
    ini.key("FillRate", 65);
    // The index is the style from 0 to 9. With 100 people, a poor house of style 2 brings 100 * 1
    // - 10 = 90 coins a day, and a rich one of style 8 brings 100 * 3 - 40 = 260.
    const std::array<int, 10> upkeep = {5, 8, 10, 12, 15, 20, 25, 30, 40, 50};
    for (std::size_t level = 0; level < upkeep.size(); ++level) {
        ini.key(format("Unterhalt%zu", level), upkeep[level]);
    }

    ini.section("Production");
    ini.keyReal("SpaceFactor", 0.18);
    return ini.text();
}

} // namespace Worldgen
