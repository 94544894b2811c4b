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
class TownBattle;
class Trader;
class World;
} // namespace Database

namespace Server {

class RuleContext;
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
void fillRandomCargo(RuleContext& context, Database::Convoy& convoy, std::int32_t units);

// The battle ship goes down: its ship without hit points, the battle ship sinking, rated 0.
void sinkShip(Database::SeaBattleShip& battleShip);
// The first ships of the battle that are afloat and belong (or do not belong) to players.
void sinkFirst(Database::SeaBattle& battle, std::int32_t count, bool players);

// A chronicle line as the chronicle test writes it for an entry kind: the record id, the 16-bit
// value and the byte.
struct ChronicleLine {
    std::uint32_t record = 0;
    std::uint16_t value = 0;
    std::uint8_t byte = 0;
};
ChronicleLine chronicleTestLine(std::uint8_t kind, const Database::Trader& trader);
// One line of every entry kind, dated today.
void writeChronicleTest(RuleContext& context, Database::World& world, const Database::Trader& trader);

// The trader becomes the town's mayor with the rank and standing that go with it, or, when he is
// its mayor already and the town does not keep him, steps down.
void toggleMayor(ServerData& server, Database::Trader& trader, Database::Town& town);
// A siege of the town, with its region's sovereigns asking for half as many soldiers again.
void besiegeTown(ServerData& server, Database::Town& town);
// The town's siege moves on: 0 the waiting army gives up, 1 it storms; 2 the gate of an assault
// falls at the next blow.
void advanceTownBattle(Database::TownBattle& battle, std::int32_t how);
// The building of the type for the town's own merchant's last office in the town, where the site
// search finds room.
void buildForTownMerchant(ServerData& server, Database::Town& town, std::uint8_t type);
// The mission kind whose name hashes to the key starts for the trader once what it needs is there.
void startNamedMission(ServerData& server, Database::Trader& trader, Database::Town* town, std::uint32_t key,
                       std::uint8_t townIndex);
// A wedding (0), a child (1), the spouse's death (2) or a child's death (3).
void familyEvent(ServerData& server, Database::Trader& trader, std::int32_t what);
// The research item's effect, at once, as its completion would apply it; nothing for an unknown item.
void applyResearchItem(ServerData& server, Database::World& world, std::int32_t item);
// The world's elder man becomes the trader, or the home town's merchant when the trader is already.
void appointElderMan(ServerData& server, Database::World& world, Database::Trader& trader);
// The sovereign of the town's region: its mood at the percentage, and the town's soldiers wanted
// as many as it has.
void setSovereignMood(ServerData& server, Database::World& world, Database::Town& town, std::int32_t percent);

} // namespace Cheat

} // namespace Server
