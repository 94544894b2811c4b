#pragma once
#include <cstdint>

namespace Shared {

// One row of the standard payments, which the player-rank rule reads as its rank table: the
// rank `second` is reached at a trader value of `value`.
struct StandardPayment {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.value, self.second);
    }

    std::int64_t value = 0;
    std::int32_t second = 0;

    bool operator==(const StandardPayment&) const = default;
};

} // namespace Shared
