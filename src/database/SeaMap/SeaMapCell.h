#pragma once
#include <cstdint>

namespace Database {

// A cell of the sea map; (0xFFFF, 0xFFFF) is no cell.
struct SeaMapCell {
    static constexpr std::uint16_t kNone = 0xFFFF;

    std::uint16_t x = kNone;
    std::uint16_t y = kNone;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.x, self.y);
    }

    bool operator==(const SeaMapCell&) const = default;
};

} // namespace Database
