#pragma once
// The convoy values the battle actions set, each marking its change bit only when it changes.
#include <cstdint>

namespace Database {
class Convoy;
class Hideout;
} // namespace Database

namespace Shared {

// Convoy states of a battle's parties.
inline constexpr std::uint32_t kConvoyNew = 3;
inline constexpr std::uint32_t kConvoyBlockading = 6;
inline constexpr std::uint32_t kConvoyAtSea = 7;
inline constexpr std::uint32_t kConvoyInSeaBattle = 10;
// The order of a convoy on a town's defence duty.
inline constexpr std::uint32_t kConvoyGuarding = 5;

void setConvoyBattleState(Database::Convoy& convoy, std::uint32_t state);
void setConvoyOrder(Database::Convoy& convoy, std::uint32_t order);
// The world time at which the convoy's last battle ended.
void setConvoyBattleEndTime(Database::Convoy& convoy, std::uint32_t time);
bool isOnSeaMap(const Database::Convoy& convoy);
// Appends the convoy to the location's convoy list unless it is there.
void addToLocation(Database::Hideout& location, Database::Convoy& convoy);
// Takes the convoy out of its location's convoy list.
void leaveLocationList(Database::Convoy& convoy);

} // namespace Shared
