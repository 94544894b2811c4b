#pragma once
#include <cstdint>

namespace Shared {

// One row of the guild membership or privilege table: `first` keys the row, `second` is a rank
// and `third` a standing.
struct GuildRankEntry {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.first, self.second, self.third);
    }

    std::int32_t first = 0;
    std::uint8_t second = 0;
    float third = 0.0f;

    bool operator==(const GuildRankEntry&) const = default;
};

} // namespace Shared
