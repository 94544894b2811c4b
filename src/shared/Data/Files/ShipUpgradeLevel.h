#pragma once
#include <cstdint>

namespace Shared {

// One ship upgrade level: its cost in percent and how many goods one gun occupies.
struct ShipUpgradeLevel {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.pricePerCent, self.goodsPerGun);
    }

    std::uint8_t pricePerCent = 0;
    std::uint8_t goodsPerGun = 0;

    bool operator==(const ShipUpgradeLevel&) const = default;
};

} // namespace Shared
