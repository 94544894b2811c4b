/*
 * Scales three battle figures in place by the bonus that two flag bits select, and leaves them
 * alone when neither is set.
 */
#include "database/Traders/UpgradeBonus.h"

#include <algorithm>
#include <limits>

namespace Database {

void applyUpgradeBonus(std::uint8_t flags, std::array<std::uint32_t, 3>& values)
{
    const bool first = (flags & kUpgradeBonusFirst) != 0;
    const bool second = (flags & kUpgradeBonusSecond) != 0;
    if (!first && !second) {
        return;
    }
    // Both raises form one factor, 108 * 108 = 11664 over 10000, so rounding down happens once: 99
    // becomes 115, while two separate steps would give 114.
    const std::uint64_t factor = first && second ? 11664 : 108;
    const std::uint64_t divisor = first && second ? 10000 : 100;
    for (std::uint32_t& value : values) {
        // In 64 bits: value * 108 leaves 32 bits above about 39.8 million.
        const std::uint64_t raised = std::uint64_t{value} * factor / divisor;
        value = static_cast<std::uint32_t>(std::min<std::uint64_t>(raised, std::numeric_limits<std::uint32_t>::max()));
    }
}

} // namespace Database
