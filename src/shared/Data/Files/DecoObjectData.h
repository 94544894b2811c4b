#pragma once
#include "services/serialization/Fields.h"

#include <array>
#include <cstdint>

namespace Shared {

// A decoration of a town map: its placement and its decoration group.
struct DecoObjectData {
    // Rows of four; row 3 the translation. Rows 0 to 2 end in 0, row 3 in 1.
    using Transform = std::array<std::array<float, 4>, 4>;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        for (auto& row : self.transform) {
            v.field(row[0], row[1], row[2], row[3]);
        }
        v.as(self.group, Serialization::Stored<std::uint8_t>{});
    }

    Transform transform = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                            {0.0f, 0.0f, 0.0f, 1.0f}}};
    std::uint32_t group = 0; // 0 to 249
};

} // namespace Shared
