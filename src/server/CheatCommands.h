#pragma once
// The pieces the developer command is made of: money and stock changes that saturate, new
// convoys, a convoy readied for battle, random cargo and ships sunk outright.
#include "database/SeaMap/SeaMapCell.h"

#include <cstdint>
#include <span>

namespace Database {
class Convoy;
class GoodsContainer;
class SeaBattle;
class SeaBattleShip;
class Town;
class Trader;
} // namespace Database

namespace Server {

class ServerData;

namespace Cheat {

// The money changes by the amount, kept within the 32-bit range both ways (the trader's money bit
// is marked); nothing is booked in the day values.
void addMoney(Database::Trader& trader, std::int64_t amount);
// The good's stock changes by the amount, never below 0 nor past the 32-bit range; its stored
// average price becomes 0.
void addStock(Database::GoodsContainer& goods, std::uint32_t good, std::int64_t amount);
// Capacity less what is loaded; 0 when over capacity.
std::uint32_t freeSpace(const Database::GoodsContainer& goods);

// A new convoy of the trader with a new ship of each type (made in the town, where its new captain
// waits): lying in the location, or at sea at the cell without one. Null when nothing was made.
Database::Convoy* createConvoy(ServerData& server, Database::Trader& owner, Database::Town& town,
                               std::span<const std::uint8_t> types, Database::Town* location,
                               Database::SeaMapCell cell);
// One unit of every good into the convoy's cargo.
void fillEveryGood(Database::Convoy& convoy);

// The convoy's first armed ships are fully manned, up to the count; the armed ships beyond it are
// disarmed. For the rest of the count, ships with guns are armed and manned, then ships without
// guns are raised to their first upgrade level and armed. Arming and disarming follow the ship
// arming rules; the upgraded ships are armed without them.
void prepareForBattle(ServerData& server, Database::Convoy& convoy, std::int32_t count);
// Up to the units of random goods into the free space of the cargo, drawn from a generator of
// its own seeded with the world step.
void fillRandomCargo(ServerData& server, Database::Convoy& convoy, std::int32_t units);

// The battle ship goes down: its ship without hit points, the battle ship sinking, rated 0.
void sinkShip(Database::SeaBattleShip& battleShip);
// The first ships of the battle that are afloat and belong (or do not belong) to players.
void sinkFirst(Database::SeaBattle& battle, std::int32_t count, bool players);

} // namespace Cheat

} // namespace Server
