#pragma once
#include <cstdint>

namespace Database {

// The three bytes that select a generated name: its region, first name and family name.
struct NameBytes {
    std::uint8_t region = 0;
    std::uint8_t firstName = 0;
    std::uint8_t familyName = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.region, self.firstName, self.familyName);
    }

    bool operator==(const NameBytes&) const = default;
};

} // namespace Database
