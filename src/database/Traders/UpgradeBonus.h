#pragma once
#include <array>
#include <cstdint>

namespace Database {

// The upgrade bits of a human player's flag byte that each raise a ship's battle figures by 8 %.
inline constexpr std::uint8_t kUpgradeBonusFirst = 0x04;
inline constexpr std::uint8_t kUpgradeBonusSecond = 0x08;

// Raises the three battle figures by 8 % for each upgrade bit set in the flag byte (both: by
// 16.64 %), in integers, the product first; a result above the 32-bit range stays at its top.
void applyUpgradeBonus(std::uint8_t flags, std::array<std::uint32_t, 3>& values);

} // namespace Database
