#pragma once
#include <array>
#include <cstdint>

namespace Shared {

// One entry of the research tree: its value, up to two prerequisites (as indexes into the whole
// tree and within the entry's group; -1 for none), its group and its index within the group.
struct ScienceEntry {
    static constexpr std::int8_t kNone = -1;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.value, self.prerequisite, self.prerequisiteInGroup, self.group, self.index);
    }

    std::uint16_t value = 0;
    std::array<std::int8_t, 2> prerequisite = {kNone, kNone};
    std::array<std::int8_t, 2> prerequisiteInGroup = {kNone, kNone};
    std::uint8_t group = 0;
    std::uint8_t index = 0;

    bool operator==(const ScienceEntry&) const = default;
};

} // namespace Shared
