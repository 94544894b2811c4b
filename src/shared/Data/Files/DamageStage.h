#pragma once
#include <cstdint>

namespace Shared {

// One stage of hull or sail damage: from its condition (the share of hit points left) down,
// the ship's speed is scaled by the factor and it shows the damage state.
struct DamageStage {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.condition, self.speedFactor, self.damageState);
    }

    float condition = 0.0f;
    float speedFactor = 1.0f;
    std::uint8_t damageState = 0;

    bool operator==(const DamageStage&) const = default;
};

} // namespace Shared
