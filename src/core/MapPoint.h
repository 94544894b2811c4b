#pragma once
#include <cstdint>

namespace Core {

// A cell of the sea map; (0xFFFF, 0xFFFF) is no cell. The packed form is one word with x in the
// low half.
struct MapPoint {
    static constexpr std::uint16_t kNone = 0xFFFF;
    static constexpr std::uint32_t kWireBytes = 4; // x and y on an action stream

    std::uint16_t x = kNone;
    std::uint16_t y = kNone;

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

} // namespace Core
