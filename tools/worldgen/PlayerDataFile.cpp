// "/ini/playerdata.ini": what each rank asks of a trader, and how far a computer-controlled
// trader of that rank builds, trades and spreads.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

struct RankRow {
    std::int64_t requirement; // value of the trader's house
    std::array<std::int64_t, 3> values;
    std::int64_t aiBuildings;
    std::int64_t towns;
    std::int64_t goods;
};

// Ranks 0 to 9, as many as the game names: a trader rises when the company value, ships, office
// workers and offices all reach the next row. The town hall lets rank 3 and up see the council,
// rank 6 and up vote and donate, rank 7 and up stand for mayor.
const std::array<RankRow, 10> kRanks = {{
    {20000, {0, 0, 1}, 0, 1, 6},
    {50000, {1, 10, 1}, 3, 2, 9},
    {120000, {2, 40, 2}, 8, 4, 12},
    {250000, {3, 80, 3}, 15, 6, 15},
    {500000, {4, 150, 4}, 25, 9, 18},
    {1000000, {6, 250, 5}, 40, 12, 20},
    {2000000, {8, 400, 6}, 60, 15, 20},
    {4000000, {10, 600, 8}, 85, 18, 20},
    {8000000, {14, 900, 10}, 115, 21, 20},
    {15000000, {18, 1300, 12}, 150, 24, 20},
}};

} // namespace

std::string playerDataIni()
{
    IniText ini;
    ini.comment("Rank requirements, written by scripts/worldgen.");
    ini.section("Rank");
    ini.comment("house value and three further values; buildings, towns and goods of a computer trader");
    for (std::size_t n = 0; n < kRanks.size(); ++n) {
        const RankRow& row = kRanks[n];
        ini.keyInts(format("Requirements%zu", n), {row.requirement, row.values[0], row.values[1], row.values[2]});
        ini.key(format("KIGeb\xE4ude%zu", n), row.aiBuildings);
        ini.key(format("Stadtanzahl%zu", n), row.towns);
        ini.key(format("Warenanzahl%zu", n), row.goods);
    }
    ini.key("Offset", 2);
    return ini.text();
}

} // namespace Worldgen
