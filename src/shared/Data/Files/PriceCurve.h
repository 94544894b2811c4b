#pragma once
#include <array>
#include <cstdint>

namespace Shared {

// Five price factors F0..F4 over a market's four stock thresholds: F0 at an empty stock, F4 at
// and above the fourth threshold.
struct PriceCurve {
    static constexpr std::size_t kFactors = 5;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.factors);
    }

    std::array<float, kFactors> factors = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Shared
