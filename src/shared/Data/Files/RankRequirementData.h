#pragma once
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Shared {

class IniValues;

// What a trader must reach for one rank.
struct RankRequirement {
    static constexpr std::uint32_t kLayoutVersion = 1; // 0 lacks the third value

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.field(self.requirement, self.values[0], self.values[1]);
        v.since(version, 1, self.values[2], std::uint16_t{1});
        v.field(self.aiBuildings, self.townCount, self.goodsCount);
    }

    std::uint32_t requirement = 0;
    std::array<std::uint16_t, 3> values = {};
    std::uint16_t aiBuildings = 0; // buildings of a computer-controlled trader of this rank
    std::uint8_t townCount = 255;
    std::uint8_t goodsCount = 255; // at most 20
};

// The ranks' requirements ("/ini/playerdata.ini", section "Rank"), lowest rank first.
struct RankRequirementData {
    static constexpr std::uint32_t kLayoutVersion = 0;
    static constexpr std::uint8_t kMaxGoods = static_cast<std::uint8_t>(Database::kGoodCount);

    void read(const IniValues& ini);

    // The last row whose building count the count reaches; row 0 with fewer than two rows.
    std::uint32_t rowForBuildings(std::uint32_t buildings) const;
    // The row's goods count; 20 for a row that does not exist.
    std::uint8_t goodsCountOf(std::uint32_t row) const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.rows, self.offset);
    }

    std::vector<RankRequirement> rows;
    std::uint32_t offset = 0;
};

} // namespace Shared
