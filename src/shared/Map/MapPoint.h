#pragma once
#include <cstdint>

namespace Shared {

// A cell of the sea map; packed into one word with x in the low half.
struct MapPoint {
    std::uint16_t x = 0;
    std::uint16_t y = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.x, self.y);
    }

    std::uint32_t packed() const { return static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y) << 16; }
    static MapPoint fromPacked(std::uint32_t word)
    {
        return {static_cast<std::uint16_t>(word & 0xFFFF), static_cast<std::uint16_t>(word >> 16)};
    }
    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

} // namespace Shared
