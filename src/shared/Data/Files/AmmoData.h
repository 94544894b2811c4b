#pragma once
#include "services/serialization/Fields.h"

#include <cstdint>
#include <string>

namespace Shared {

// One ammunition type of the sea battle.
struct AmmoData {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.velocity, self.range, self.damageHull, self.damageSail, self.damageCrew);
        v.as(self.asset, Serialization::Stored<Serialization::TerminatedText>{});
    }

    float velocity = 0.0f; // distance per step
    float range = 0.0f;    // reach at the largest elevation
    std::uint32_t damageHull = 1;
    std::uint32_t damageSail = 1;
    std::uint32_t damageCrew = 1;
    std::string asset;

    bool operator==(const AmmoData&) const = default;
};

} // namespace Shared
