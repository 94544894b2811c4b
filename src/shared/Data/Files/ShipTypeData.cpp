/*
 * Answers per-group gun counts and per-level capacity losses from a ship type's lists.
 */
#include "shared/Data/Files/ShipTypeData.h"

#include <algorithm>

namespace Shared {

std::uint8_t ShipTypeData::gunCount(std::uint32_t group) const
{
    // GunPosition keeps its group as a float, so the comparison is made in floats.
    const auto wanted = static_cast<float>(group);
    const auto count = std::count_if(gunPositions.begin(), gunPositions.end(),
                                     [wanted](const GunPosition& gun) { return gun.group == wanted; });
    return static_cast<std::uint8_t>(count * 2);
}

std::int16_t ShipTypeData::capacityLoss(std::uint8_t level) const
{
    // Level 1 reads element 0.
    if (level < 1 || level > capacityLosses.size()) {
        return 0;
    }
    return capacityLosses[level - 1];
}

} // namespace Shared
