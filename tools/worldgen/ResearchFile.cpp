// "/ini/research.ini": the ship upgrade levels (cost in percent, goods room per gun) and the
// three town upgrade steps (citizens needed, factor times ten).
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

std::string researchIni()
{
    struct Level {
        int pricePerCent;
        int goodsPerGun;
    };
    constexpr std::array<Level, 4> kLevels = {{{20, 2}, {35, 3}, {50, 4}, {70, 5}}};
    constexpr std::array<int, 3> kCitizens = {2000, 4500, 8000};
    // A town's next rank costs factor x the standard payment of the richest player (gameplay.ini,
    // 500 to 12000 coins), within 1,000-150,000 coins: 2,000-4,000 with a new player,
    // 48,000-96,000 with a very rich one, against a treasury that takes in some 200-900 coins a
    // day. Without a human player the rules take a payment of 10000, and the cost is at least
    // 20,000 (40,000-80,000 here, months of a town's income). The factor is stored in a byte (at
    // most 255) and 255 x 10000 stays well inside 32 bits.
    constexpr std::array<int, 3> kFactors10 = {40, 60, 80};

    IniText ini;
    ini.comment("Ship and town upgrades, written by scripts/worldgen.");
    ini.section("ShipUpgrades");
    for (std::size_t level = 0; level < kLevels.size(); ++level) {
        ini.key(format("PricePerCent%zu", level), kLevels[level].pricePerCent);
        ini.key(format("GoodsPerGun%zu", level), kLevels[level].goodsPerGun);
    }
    ini.section("TownUpgrades");
    for (std::size_t step = 0; step < kCitizens.size(); ++step) {
        ini.key(format("Citizen%zu", step), kCitizens[step]);
        ini.key(format("Factor*10_%zu", step), kFactors10[step]);
    }
    return ini.text();
}

} // namespace Worldgen
