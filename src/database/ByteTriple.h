#pragma once
#include <array>
#include <cstdint>

namespace Database {

// Three bytes saved as a structure of their own: a captain's attributes, a trader's three bytes,
// a child's attributes.
struct ByteTriple {
    std::array<std::uint8_t, 3> bytes = {};

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.bytes[0], self.bytes[1], self.bytes[2]);
    }

    bool operator==(const ByteTriple&) const = default;
};

} // namespace Database
