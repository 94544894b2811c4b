/*
 * Reads one requirement row per rank until a row is missing or starts with 0, then answers
 * look-ups by building count and by row.
 */
#include "shared/Data/Files/RankRequirementData.h"

#include "shared/Data/Files/IniValues.h"

#include <algorithm>
#include <array>

namespace Shared {

void RankRequirementData::read(const IniValues& ini)
{
    rows.clear();
    for (std::uint32_t row = 0; row < 0xFFFF; ++row) {
        std::array<std::uint32_t, 4> values = {};
        ini.uints("Rank", IniValues::name("Requirements%u", row).c_str(), values, 0);
        if (values[0] == 0) {
            break;
        }
        RankRequirement& entry = rows.emplace_back();
        entry.requirement = values[0];
        for (std::size_t i = 0; i < 3; ++i) {
            entry.values[i] = static_cast<std::uint16_t>(values[i + 1]);
        }
        // The escape fixes the key's byte at E4 whatever the encoding of this source; it ends
        // before the u, which is no hexadecimal digit.
        entry.aiBuildings = static_cast<std::uint16_t>(
            ini.uintValue("Rank", IniValues::name("KIGeb\xE4ude%u", row).c_str(), 0));
        entry.townCount = static_cast<std::uint8_t>(ini.uintValue("Rank", IniValues::name("Stadtanzahl%u", row).c_str(), 255));
        const auto goods =
            static_cast<std::uint8_t>(ini.uintValue("Rank", IniValues::name("Warenanzahl%u", row).c_str(), 255));
        // The limit applies after the cut to 8 bits: the default 255 becomes kMaxGoods, while 256
        // becomes 0.
        entry.goodsCount = std::min(goods, kMaxGoods);
    }
    offset = ini.uintValue("Rank", "Offset", 0);
}

std::uint32_t RankRequirementData::rowForBuildings(std::uint32_t buildings) const
{
    std::uint32_t row = 0;
    if (rows.size() < 2) {
        return row;
    }
    // Stops at the first row not reached, so counts should rise. With counts 0, 5 and 10, 7
    // buildings give row 1.
    while (row + 1 < rows.size() && buildings >= rows[row + 1].aiBuildings) {
        ++row;
    }
    return row;
}

std::uint8_t RankRequirementData::goodsCountOf(std::uint32_t row) const
{
    return row < rows.size() ? rows[row].goodsCount : kMaxGoods;
}

} // namespace Shared
