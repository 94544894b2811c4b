#pragma once
#include <array>
#include <cstdint>

namespace Database {

// A ship type's hull measures, as the rule tables hold them. Along-ship positions grow
// towards the bow; heights are above the ship's position.
struct ShipShape {
    // Kinds of an auxiliary point: a cross piece or an along-ship piece; any other ends the list.
    static constexpr std::uint8_t kAuxAcross = 0;
    static constexpr std::uint8_t kAuxAlong = 1;

    std::array<float, 3> lengths = {};    // stern, widest section, bow
    std::array<float, 2> halfWidths = {}; // at the stern and at the widest section
    float deckHeight = 0.0f;
    std::array<float, 3> auxOffsets = {}; // along-ship
    std::array<float, 3> auxWidths = {};
    float topHeight = 0.0f; // of the auxiliary points
    std::array<std::uint8_t, 3> auxKinds = {};

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.lengths, self.halfWidths, self.deckHeight, self.auxOffsets, self.auxWidths, self.topHeight,
                self.auxKinds);
    }

    bool operator==(const ShipShape&) const = default;
};

} // namespace Database
