#include "World.h"

namespace Worldgen {

const std::vector<Town>& World::towns()
{
    // Region 1 the western island's eastern coast, 2 to 4 the continent's northern shore from
    // west to east (2 with the peninsula), 5 the eastern shore, 6 the northern lands' southern
    // shore, 7 the north-western islands. The place is where the town is wanted: the town goes
    // to the coast nearest to it along its sea direction (river towns: the river's mouth).
    static const std::vector<Town> kTowns = {
        {"Aldersund", 1, 85, 150, 2, 2, 0, {4, 2, 17, 11}},
        {"Fennwick", 1, 112, 255, 2, 3, 0, {4, 10, 0, 15}},
        {"Kelloby", 1, 112, 340, 2, 1, 0, {2, 11, 6, 9}},
        {"Hamarvik", 1, 126, 396, 2, 2, 0, {0, 1, 4, 13}, true},
        {"Brinehold", 2, 185, 445, 0, 2, 0, {7, 12, 2, 1}},
        {"Saltmere", 2, 255, 420, 0, 3, 0, {7, 3, 17, 11}},
        {"Torvhaven", 2, 300, 300, 6, 1, 0, {1, 0, 8, 15}},
        {"Ketelm\xC3\xBCnde", 2, 400, 372, 0, 3, 0, {7, 10, 13, 2}, true, false, true},
        {"Wendelmoor", 3, 480, 390, 0, 2, 0, {18, 6, 9, 3}},
        {"Raskeby", 3, 545, 395, 0, 3, 0, {18, 2, 14, 1}},
        {"Eskerhavn", 3, 615, 400, 0, 1, 0, {18, 17, 0, 11}},
        {"Ostervang", 4, 680, 392, 0, 2, 0, {5, 8, 1, 2}},
        {"Dunmarsk", 4, 745, 350, 7, 1, 0, {5, 0, 15, 3}},
        {"Skellefrid", 4, 815, 320, 7, 3, 0, {5, 8, 17, 6}, false, false, true},
        {"Marrowby", 5, 860, 290, 7, 2, 1, {12, 3, 11, 0}},
        {"Lorvika", 5, 878, 235, 6, 3, 1, {12, 14, 4, 10}},
        {"Holmsgrund", 5, 882, 185, 6, 1, 1, {12, 0, 15, 1}},
        {"Vesterkai", 5, 855, 110, 6, 2, 2, {12, 2, 9, 13}},
        {"Ravnsted", 6, 380, 148, 4, 2, 2, {16, 0, 17, 15}},
        {"Quellhafen", 6, 520, 252, 4, 3, 1, {16, 8, 3, 11}, false, false, true},
        {"Tallm\xC3\xBCnde", 6, 660, 148, 4, 2, 2, {16, 13, 1, 2}, true},
        {"Iskerby", 7, 190, 88, 6, 1, 3, {14, 4, 17, 0}},
        {"Norrvaag", 7, 266, 95, 2, 2, 3, {14, 12, 15, 6}},
        {"Frostenholm", 7, 296, 30, 0, 3, 4, {14, 0, 3, 10}},
    };
    return kTowns;
}

const std::array<Good, 20>& World::goods()
{
    // Standard prices in coins per unit (a load or a barrel): raw goods below what the goods
    // made from them fetch, so that every business covers its wages, its daily cost and its
    // inputs at standard prices (TradeSystemFile.cpp holds the production side).
    static const std::array<Good, 20> kGoods = {{
        {"Holz", "Basis", true, 12},
        {"Ziegel", "Basis", false, 18},
        {"Getreide", "Basis", true, 14},
        {"Hanf", "Basis", true, 40},
        {"Wolle", "Regional", true, 70},
        {"Erz", "Regional", false, 50},
        {"Honig", "Basis", true, 60},
        {"Salz", "Regional", false, 12},
        {"Eisenwaren", "Veredelung", false, 110},
        {"Met", "Veredelung", false, 180},
        {"Tuch", "Veredelung", false, 140},
        {"Bier", "Basis", false, 16},
        {"Stockfisch", "Regional", false, 80},
        {"Kleidung", "Veredelung", false, 320},
        {"K\xE4se", "Regional", false, 90},
        {"Pech", "Regional", false, 22},
        {"Pelze", "Regional", false, 200},
        {"Fleisch", "Basis", true, 100},
        {"Wein", "Regional", false, 140},
        {"Gew\xFCrze", "Import", false, 380},
    }};
    return kGoods;
}

} // namespace Worldgen
