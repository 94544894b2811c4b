#pragma once
#include "shared/Data/Files/ShipUpgradeLevel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Shared {

class IniValues;

// The ship upgrade levels and the three town upgrade steps ("/ini/research.ini").
struct UpgradeData {
    static constexpr std::uint32_t kMaxShipLevels = 100;
    static constexpr std::uint8_t kEndOfLevels = 255;
    static constexpr std::size_t kTownSteps = 3;

    void read(const IniValues& ini);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.shipUpgrades, self.townUpgradeCitizens, self.townUpgradeFactor10);
    }

    std::vector<ShipUpgradeLevel> shipUpgrades;
    std::array<std::uint32_t, kTownSteps> townUpgradeCitizens = {};
    std::array<std::uint8_t, kTownSteps> townUpgradeFactor10 = {}; // the factor times 10
};

} // namespace Shared
