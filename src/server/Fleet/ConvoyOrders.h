#pragma once
// The convoy rules that the requests, the AI and the battles share: giving a convoy an order,
// leaving port, interception at sea, crews, arming and a new convoy of new ships.
#include "database/RecordArray.h"
#include "database/SeaMap/SeaMapCell.h"
#include "server/Engine/ServerActionDbUpdate.h"

#include <cstdint>
#include <span>

namespace Database {
class Convoy;
class Mover;
class Ship;
class Town;
class Trader;
} // namespace Database

namespace Shared {
class NavMap;
}

namespace Server {

class ServerData;

namespace DbAccess {

// The one order rule for convoys: sail for the town (its cell) or, without a town, for the cell;
// a convoy in port leaves it, a blockading one ends its blockade first. False when the convoy
// cannot go: it cannot leave its port, or it accepts no orders (repairing at sea).
bool sendConvoyTo(ServerData& server, Database::Convoy& convoy, Database::Town* target, Database::SeaMapCell cell);

// Sends the convoy out of its port to its target: true when it is at sea already or has just been
// sent out (or a port-exit battle against the blockader has begun). An overloaded convoy, a frozen
// harbour and a blockade it cannot fight its way out of keep it in port, waiting (state 4) unless it
// is being repaired.
bool leavePort(ServerData& server, Database::Convoy& convoy);
// The same departure for the given town (null: for the convoy's target cell). The town becomes the
// convoy's target with the departure, which tells the clients; a convoy kept in port keeps the
// target it had.
bool leavePortFor(ServerData& server, Database::Convoy& convoy, Database::Town* target);

// True when the convoy's town is blockaded by a convoy of another owner.
bool isPortBlockaded(const Database::Convoy& convoy);

// A convoy lying in a town or hideout sets out from there on a raid against the town.
void sendPirateRaid(Database::Convoy& convoy, ServerData& server, Database::Town* target);

// Whether the chaser can meet the target on the target's current leg (from its cell to the route
// point it approaches); meeting gets that route point. A target at rest is met by any moving
// chaser; a chaser at rest meets nothing. A chaser barred from rivers meets nobody inside a
// river area of the navigation map.
bool canInterceptConvoy(const Shared::NavMap& navMap, const Database::Convoy& target, const Database::Convoy& chaser,
                        Database::SeaMapCell& meeting);
// The same test for the two route followers, the chaser barred from rivers or not.
bool canInterceptMover(const Shared::NavMap& navMap, const Database::Mover& target, const Database::Mover& chaser,
                       bool chaserBarredFromRivers, Database::SeaMapCell& meeting);

// A player's convoy without a fighting ship loses its piracy flag.
void updateFightingFlag(Database::Convoy& convoy);
// When a fighting ship lacks crew, the convoy's sailors are shared out again: the fighting ships
// first (in proportion to their needs when there are too few), the rest to the others in order.
void distributeCrew(Database::Convoy& convoy);
// Adds crew (in thousandths of a sailor, as the ships count it) to the ships, fighting ships
// first, each up to its required crew; the last ship reached takes what is left. The amount
// becomes what could not be placed (0 unless there are no ships).
void addCrew(const Database::RecordArray<Database::Ship>& ships, std::uint32_t& amount);
// Takes crew (in thousandths) off the ships: whole crews of the other ships first, then the
// fighting ships in proportion to their crews. The amount becomes what could not be taken.
void removeCrew(const Database::RecordArray<Database::Ship>& ships, std::uint32_t& amount);
// The guns of the convoy's fighting ships.
std::uint32_t fightingGuns(const Database::Convoy& convoy);
// At the start of a sea battle a convoy without fighting ships shows its guns to the clients, or,
// without any guns, has its ships given their first upgrade.
void armConvoy(ServerData& server, Database::Convoy& convoy);
// A new convoy in the town for the trader: of counts[i] new ships of types[i], with a new captain
// (the best one with the captain flag), named for a player from the seed. Null when nothing was
// made.
Database::Convoy* createConvoyWithShips(ServerData& server, Database::Trader* trader, Database::Town* town,
                                        std::uint32_t nameSeed, std::span<const std::uint8_t> types,
                                        std::span<const std::uint32_t> counts, bool captainFlag);

// ---- A rule of the elderman's tasks that these call ----

// The elderman's tasks that a destroyed pirate convoy completes.
void checkPirateEldermanEvents(ServerData& server, Database::Convoy& convoy);

} // namespace DbAccess

} // namespace Server
