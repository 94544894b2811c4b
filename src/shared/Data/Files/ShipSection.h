/*
 * Holds plain geometry values that can be serialized and compared member by member.
 */
#pragma once
#include <array>
#include <cstdint>

namespace Shared {

// The hull and sail geometry of a ship type at one upgrade level.
struct ShipSection {
    // Lies above every kind below ShipTypeData::kSailKinds, so it cannot collide with one.
    static constexpr std::uint8_t kNoSailKind = 255;

    // The argument order is the order in which the visitor meets the members.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.hullLength, self.hullWidth, self.hullHeight, self.sailOffset, self.sailLength, self.sailHeight,
                self.sailKinds);
    }

    std::array<float, 3> hullLength = {};
    std::array<float, 2> hullWidth = {};
    float hullHeight = 0.0f;
    std::array<float, 3> sailOffset = {};
    std::array<float, 3> sailLength = {};
    float sailHeight = 0.0f;
    std::array<std::uint8_t, 3> sailKinds = {kNoSailKind, kNoSailKind, kNoSailKind};

    bool operator==(const ShipSection&) const = default;
};

} // namespace Shared
