#pragma once
// Buildings of a town picked by type: for the town-battle rules and the client's town view.
#include <cstdint>

namespace Database {
class Building;
class Town;
class TownMapContents;
} // namespace Database

namespace Shared::DbAccess {

// The last building of the town's list with the type; none when there is none.
Database::Building* lastBuildingOfType(const Database::Town& town, std::uint8_t type);
// One of the map's buildings of the type: entry random mod count, counted from the last.
Database::Building* pickBuildingOfType(const Database::TownMapContents& map, std::uint8_t type, std::uint32_t random);
// The same among trader housing of upgrade level 1 to 3.
Database::Building* pickTraderHousing(const Database::TownMapContents& map, std::uint32_t random);

} // namespace Shared::DbAccess
