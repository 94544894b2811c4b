#pragma once
// A trader's rank and the records the town hall, the guild hall and the missions look up by
// number: a town's first merchant, a town by its index, the price of a region's next share.
#include <cstddef>
#include <cstdint>

namespace Database {
class Office;
class Town;
class Trader;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

// 1 for traders that are not human players and for a wealth below the first rank's.
std::int32_t playerRank(const DataMgr& rules, const Database::Trader* trader);

// The owner of the town's first office that belongs to one of its own merchants; null for none.
Database::Trader* townPrimaryTrader(const Database::Town* town);

struct TownAtIndex {
    Database::Town* town = nullptr;
    std::size_t position = 0; // the list's length when no town has the index
};
TownAtIndex findTownByIndex(const Database::World& world, std::uint8_t index);

// 0 without player data and once the whole region is held.
std::int32_t regionSharePrice(const Database::Trader& trader, std::uint32_t region);

} // namespace Shared::DbAccess
