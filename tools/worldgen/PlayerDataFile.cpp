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

const std::array<RankRow, 6> kRanks = {{
    {20000, {0, 0, 1}, 0, 1, 6},
    {50000, {1, 10, 1}, 3, 2, 9},
    {200000, {2, 20, 2}, 8, 4, 12},
    {600000, {3, 35, 3}, 15, 6, 15},
    {1500000, {4, 50, 4}, 25, 9, 18},
    {4000000, {5, 70, 5}, 40, 12, 20},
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
