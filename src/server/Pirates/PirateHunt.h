#pragma once
// The named pirate's hunt for the players' convoys: the player convoy to hunt, the town the
// pirate sets out from and the pirate's convoy. The world's hunt event (PirateRules.h) runs them.
#include "database/SeaMap/SeaMapCell.h"

#include <cstdint>

namespace Database {
class Convoy;
class Town;
class Trader;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The player convoy that has blockaded a town for more than two days, with whether that town
// lies on a river.
struct GuardConvoy {
    Database::Convoy* convoy = nullptr;
    bool river = false;
};

// The first town of the world's list that a player's convoy has blockaded for more than two days
// (a convoy not marked with flag bit 1): that convoy and the town's river flag; none otherwise.
GuardConvoy findPlayerGuardConvoy(Database::World& world);
// The town the pirate sets out from: of the open harbours without a blockade (no river towns
// unless river is set) lying more than five cells from the position, the nearest that no client
// looks at, else the nearest of them, else the first town of the world; none in a world without
// towns.
Database::Town* pickPirateLaunchTown(Database::World& world, ServerData& server, Database::SeaMapCell position,
                                     bool river);
// The pirate's new convoy in the town, belonging to the town's own trader: up to three ships by
// the hunted trader's rank (river-going ones with river set), each manned for the guns of upgrade
// level 2, under a captain of skill 5 in everything. None when the town has no trader of its own
// or no ship could be made.
Database::Convoy* createNamedPirateConvoy(ServerData& server, const Database::Trader& hunted, Database::Town& town,
                                          bool river);

} // namespace DbAccess

} // namespace Server
