#pragma once
#include <array>
#include <cstdint>

namespace Shared {

// One overland way between two towns as the town list names it.
struct CountrywayEntry {
    static constexpr std::uint8_t kNoTown = 255;
    static constexpr std::uint8_t kNoRegion = 8;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.townA, self.townB, self.regionA, self.regionB);
        // townC and townD are stored as one fixed array of two.
        std::array<std::uint8_t, 2> sideTowns = {self.townC, self.townD};
        v.field(sideTowns);
        v.onLoad(self, [&sideTowns](auto& entry) {
            entry.townC = sideTowns[0];
            entry.townD = sideTowns[1];
        });
        v.field(self.kindA, self.kindB, self.wayTown);
    }

    std::uint8_t townA = kNoTown;
    std::uint8_t townB = kNoTown;
    std::uint8_t kindA = 0; // 0 to 2
    std::uint8_t kindB = 0;
    std::uint8_t regionA = kNoRegion; // 0 to 7
    std::uint8_t regionB = kNoRegion;
    std::uint8_t townC = kNoTown;
    std::uint8_t townD = kNoTown;
    std::uint8_t wayTown = kNoTown;

    bool operator==(const CountrywayEntry&) const = default;
};

} // namespace Shared
