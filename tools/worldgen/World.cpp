#include "World.h"

namespace Worldgen {

namespace {

constexpr int kApproachDistance = 8;
constexpr std::array<std::array<int, 2>, 8> kDirections = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

} // namespace

const std::vector<Town>& World::towns()
{
    // Region 1 the western coast, 2 to 4 the southern shore from west to east, 5 the eastern
    // coast, 6 the northern shore, 7 the north-western islands.
    static const std::vector<Town> kTowns = {
        {"Aldersund", 1, 80, 180, 2, 2, 0, {4, 2, 17, 11}},
        {"Fennwick", 1, 95, 260, 2, 3, 0, {4, 10, 0, 15}},
        {"Kelloby", 1, 70, 330, 2, 1, 0, {2, 11, 6, 9}},
        {"Hamarvik", 1, 110, 390, 3, 2, 0, {0, 1, 4, 13}, true},
        {"Brinehold", 2, 240, 455, 0, 2, 0, {7, 12, 2, 1}},
        {"Saltmere", 2, 300, 470, 0, 3, 0, {7, 3, 17, 11}},
        {"Torvhaven", 2, 360, 450, 0, 1, 0, {1, 0, 8, 15}},
        {"Ketelm\xC3\xBCnde", 2, 410, 470, 1, 3, 0, {7, 10, 13, 2}, true, false, true},
        {"Wendelmoor", 3, 470, 460, 0, 2, 0, {18, 6, 9, 3}},
        {"Raskeby", 3, 540, 475, 0, 3, 0, {18, 2, 14, 1}},
        {"Eskerhavn", 3, 600, 455, 0, 1, 0, {18, 17, 0, 11}},
        {"Ostervang", 4, 670, 430, 0, 2, 0, {5, 8, 1, 2}},
        {"Dunmarsk", 4, 750, 440, 7, 1, 0, {5, 0, 15, 3}},
        {"Skellefrid", 4, 830, 400, 7, 3, 0, {5, 8, 17, 6}, false, false, true},
        {"Marrowby", 5, 930, 330, 6, 2, 1, {12, 3, 11, 0}},
        {"Lorvika", 5, 950, 260, 6, 3, 1, {12, 14, 4, 10}},
        {"Holmsgrund", 5, 940, 190, 6, 1, 1, {12, 0, 15, 1}},
        {"Vesterkai", 5, 915, 130, 5, 2, 1, {12, 2, 9, 13}},
        {"Ravnsted", 6, 420, 60, 4, 2, 1, {16, 0, 17, 15}},
        {"Quellhafen", 6, 540, 50, 4, 3, 1, {16, 8, 3, 11}, false, false, true},
        {"Tallm\xC3\xBCnde", 6, 660, 70, 4, 2, 1, {16, 13, 1, 2}, true},
        {"Iskerby", 7, 200, 70, 3, 1, 2, {14, 4, 17, 0}},
        {"Norrvaag", 7, 260, 100, 4, 2, 2, {14, 12, 15, 6}},
        {"Frostenholm", 7, 320, 50, 4, 3, 2, {14, 0, 3, 10}},
    };
    return kTowns;
}

const std::array<Good, 20>& World::goods()
{
    // Standard prices in coins per unit (a load or a barrel): raw goods below what the goods
    // made from them fetch, so that every business covers its wages, its daily cost and its
    // inputs at standard prices (TradeSystemFile.cpp holds the production side).
    static const std::array<Good, 20> kGoods = {{
        {"Holz", "Basis", true, 60},
        {"Ziegel", "Basis", false, 90},
        {"Getreide", "Basis", true, 70},
        {"Hanf", "Basis", true, 200},
        {"Wolle", "Regional", true, 350},
        {"Erz", "Regional", false, 250},
        {"Honig", "Basis", true, 300},
        {"Salz", "Regional", false, 60},
        {"Eisenwaren", "Veredelung", false, 550},
        {"Met", "Veredelung", false, 900},
        {"Tuch", "Veredelung", false, 700},
        {"Bier", "Basis", false, 80},
        {"Stockfisch", "Regional", false, 400},
        {"Kleidung", "Veredelung", false, 1600},
        {"K\xE4se", "Regional", false, 450},
        {"Pech", "Basis", false, 110},
        {"Pelze", "Regional", false, 1000},
        {"Fleisch", "Basis", true, 500},
        {"Wein", "Regional", false, 700},
        {"Gew\xFCrze", "Import", false, 1900},
    }};
    return kGoods;
}

const std::vector<Countryway>& World::countryways()
{
    static const std::vector<Countryway> kWays = {
        {0, 1, -1, 0},   {1, 2, -1, 0},   {0, 2, 1, 0},    {2, 3, -1, 1},   {3, 4, -1, 1},   {4, 5, -1, 0},
        {5, 6, -1, 0},   {6, 7, -1, 2},   {7, 8, -1, 1},   {8, 9, -1, 0},   {9, 10, -1, 0},  {8, 10, 9, 0},
        {10, 11, -1, 1}, {11, 12, -1, 0}, {12, 13, -1, 2}, {13, 14, -1, 1}, {14, 15, -1, 0}, {15, 16, -1, 0},
        {16, 17, -1, 1}, {18, 19, -1, 0}, {19, 20, -1, 0}, {21, 22, -1, 2}, {22, 23, -1, 2}, {18, 20, 19, 1},
    };
    return kWays;
}

std::array<int, 2> World::approachCell(const Town& town)
{
    const auto& d = kDirections[static_cast<std::size_t>(town.seaDirection)];
    const int distance = d[0] != 0 && d[1] != 0 ? kApproachDistance - 2 : kApproachDistance;
    return {town.x + d[0] * distance, town.y + d[1] * distance};
}

} // namespace Worldgen
