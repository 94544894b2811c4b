/*
 * Loads the ship upgrade levels as an open-ended list and the town upgrade steps as a table of
 * fixed length, both from numbered ini keys.
 */
#include "shared/Data/Files/UpgradeData.h"

#include "shared/Data/Files/IniValues.h"

namespace Shared {

void UpgradeData::read(const IniValues& ini)
{
    shipUpgrades.clear();
    for (std::uint32_t level = 0; level < kMaxShipLevels; ++level) {
        const auto price = static_cast<std::uint8_t>(
            ini.uintValue("ShipUpgrades", IniValues::name("PricePerCent%u", level).c_str(), kEndOfLevels));
        // The default for an absent key is the end mark, so the list stops at the first gap: with
        // prices for 0, 1 and 3, just levels 0 and 1 are kept.
        if (price == kEndOfLevels) {
            break;
        }
        const auto goods =
            static_cast<std::uint8_t>(ini.uintValue("ShipUpgrades", IniValues::name("GoodsPerGun%u", level).c_str(), 0));
        shipUpgrades.push_back({price, goods});
    }
    for (std::uint32_t step = 0; step < kTownSteps; ++step) {
        townUpgradeCitizens[step] = ini.uintValue("TownUpgrades", IniValues::name("Citizen%u", step).c_str(), 0);
        townUpgradeFactor10[step] =
            static_cast<std::uint8_t>(ini.uintValue("TownUpgrades", IniValues::name("Factor*10_%u", step).c_str(), 0));
    }
}

} // namespace Shared
