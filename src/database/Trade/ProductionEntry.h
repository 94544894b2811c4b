#pragma once
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>

namespace Database {

// One good a market produces, with five values of the town economy; good 20 is an empty entry,
// whose values are neither saved nor read.
struct ProductionEntry {
    static constexpr std::uint32_t kEmpty = kNoGood;

    std::uint32_t good = kEmpty;
    std::uint32_t value = 0;
    std::array<float, 5> values = {};
    std::uint8_t valuesChanged = 0; // tells the synchronisation to send the values; not saved

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.good);
        if (self.good < kEmpty) {
            v.field(self.value);
            v.nested(self.values);
        }
    }

    bool operator==(const ProductionEntry&) const = default;
};

} // namespace Database
