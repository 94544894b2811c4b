#pragma once
#include "services/serialization/Fields.h"

#include <array>
#include <cstdint>

namespace Shared {

// One visual variant of a building type: its asset (interned), placement flags and footprint.
struct BuildingVariant {
    static constexpr std::uint32_t kPureDeco = 0x1;   // "BP_PURE_DECO"
    static constexpr std::uint32_t kIceFloe = 0x2;    // "BP_ICE_FLOE"
    static constexpr std::uint32_t kVegetation = 0x4; // "BP_VEGETATION"
    static constexpr float kDefaultSize = 4.0f;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.as(self.asset, Serialization::Stored<Serialization::TerminatedText>{});
        v.field(self.flags, self.size[0], self.size[1]);
    }

    const char* asset = "";
    std::uint32_t flags = 0;
    std::array<float, 2> size = {kDefaultSize, kDefaultSize};
};

} // namespace Shared
