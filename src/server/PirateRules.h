#pragma once
// The pirates: their clans and hideouts, their raids on towns and hideouts, and the named pirate's
// hunt for the players' convoys.
#include <cstdint>

namespace Database {
class Convoy;
class EventHideoutRaid;
class EventWorldBunteKuh;
class Hideout;
class Dataset;
class Town;
class Trader;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// One step of the raid; it sets the raid's next due step (0 when the raid is over).
void runRaidStep(Database::EventHideoutRaid& raid, ServerData& server);
// An ended clan returns at a free hideout place; false when none could be made.
bool respawnPirateClan(ServerData& server, Database::Trader& clan);
// The hideout's daily step; false without a data part, a world or a resident pirate.
bool updatePirateHideout(Database::Hideout& hideout, ServerData& server);
// New clans up to the number the player's rank wants; whether one was made.
bool spawnPirates(ServerData& server, Database::Trader& player, bool announce, std::uint32_t value);
// A new convoy of the clan of one new ship of the type, lying in its hideout; none when nothing
// was made.
Database::Convoy* createHideoutConvoy(ServerData& server, Database::Trader& clan, std::uint8_t shipType);
// The convoys lying in the hideout are crewed (fully with ignoreRank, else by the players' rank)
// and sent out.
void sendPirateConvoysOut(ServerData& server, Database::Hideout& hideout, bool ignoreRank);
// A clan pirate not yet known may be sighted near its hideout and become known.
void checkPirateSighted(ServerData& server, Database::Trader& pirate, Database::Hideout* hideout);
// A clan or raider convoy's cargo goes into the world's goods pool; its owner gains the points.
void bankPirateLoot(Database::Convoy& convoy);
// The running raid of the pirate's hideout ends.
void endPirateRaid(Database::Trader& pirate);
// A roaming pirate with three new ships at the place (a town or a hideout), sent against the
// target town; none when nothing was made.
Database::Trader* createRoamingPirate(ServerData& server, Database::Dataset* place, Database::Town* target,
                                      std::uint32_t value);
// The world's named-pirate event, or none.
Database::EventWorldBunteKuh* findBunteKuhEvent(Database::World& world);
// One step of the named pirate's hunt; it sets the record's next due step.
void runBunteKuhEvent(ServerData& server, Database::World& world, Database::EventWorldBunteKuh& event);
// A pirate convoy destroyed in battle: a player who beat a clan earns its bounty, beaten roaming
// pirates are gone.
void onPirateConvoyBeaten(ServerData& server, Database::Trader* winner, Database::Convoy& convoy);

} // namespace DbAccess

} // namespace Server
