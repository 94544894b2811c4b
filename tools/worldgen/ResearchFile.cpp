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
    constexpr std::array<int, 3> kFactors10 = {12, 15, 20};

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
