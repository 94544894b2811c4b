#pragma once
#include <cstdint>

namespace Client {

// A critter asset with the range of its palette values: first in the low 16 bits, last in the
// high 16 bits.
struct CritterEntry {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.version(0);
        v.field(self.name, self.value);
    }

    const char* name = ""; // interned
    std::uint32_t value = 0;
};

} // namespace Client
