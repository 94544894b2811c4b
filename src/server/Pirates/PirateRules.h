#pragma once
// The pirates: their clans and hideouts, their raids on towns and hideouts, and the named pirate's
// hunt for the players' convoys.
//
// A clan (trader kind 2) lives in a hideout: it earns points every day, turns them into ships,
// repairs and sends them out in convoys, becomes known once sighted, and comes back some time
// after its hideout has fallen. A roaming pirate (kind 4) has no hideout: it comes with a convoy
// of new ships and goes with it. In a pirate's trader record the money word holds its points,
// value J its renown (1.0 once known), the standing the day on which it became known (negative
// while it is hunted), byte H its rank and bit 0 of byte I that its first sailing was shown.
#include "shared/DbAction/Captain/DbActionCreateCaptain.h"

#include <cstdint>
#include <span>

namespace Database {
class Captain;
class Convoy;
class EventHideoutRaid;
class EventWorldBunteKuh;
class Hideout;
class Dataset;
class Ship;
class Town;
class Trader;
class World;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// What a hideout's answer to its blockade came to.
enum class HideoutDefence : std::uint32_t {
    Lifted = 0,   // there is no blockade any more
    Pending = 1,  // convoys are on their way home to fight
    Lost = 2,     // the hideout has fallen
    Sallied = 3,  // its pirates have come out against the blockader
};

// One step of the raid; it sets the raid's next due step (0 when the raid is over).
void runRaidStep(Database::EventHideoutRaid& raid, ServerData& server);
// An ended clan returns at a free hideout place; false when none could be made (the clan is then
// removed).
bool respawnPirateClan(ServerData& server, Database::Trader& clan);
// The hideout's daily step; false without a data part, a world or a resident pirate.
bool updatePirateHideout(Database::Hideout& hideout, ServerData& server);
// New clans up to the number the player's rank wants; whether one was made. With announce the
// chronicle tells of each, without it their first sailing goes unshown.
bool spawnPirates(ServerData& server, Database::Trader& player, bool announce, std::uint32_t value);
// A new hideout at the rules' hideout place (moved onto water when the place is land); none for
// an index outside the list.
Database::Hideout* createHideout(ServerData& server, Database::World& world, std::uint32_t index);
// The hideout nearest to the town that no pirate lives in, made at its place when it is not
// there yet; none when every place is taken.
Database::Hideout* hideoutForTown(ServerData& server, Database::Town& town);
// A new convoy of the clan of one new ship of the type, lying in its hideout; none when nothing
// was made.
Database::Convoy* createHideoutConvoy(ServerData& server, Database::Trader& clan, std::uint8_t shipType);
// New ships laid up in the hideout for the points its clan has earned, up to the world's limit.
void buildPirateShips(ServerData& server, Database::Hideout& hideout);
// The hideout's damaged ships are repaired: each is given its repair's end, and is whole once it
// has come.
void repairHideoutShips(Database::Hideout& hideout);
// The repaired ships of a hideout with four laid up or more put to sea in convoys of two (three
// once a player ranks above 4).
void launchPirateConvoys(ServerData& server, Database::Hideout& hideout);
// Every ship laid up in the hideout goes into a convoy of three; whether one was formed.
bool launchAllHideoutShips(ServerData& server, Database::Hideout& hideout);
// The convoys lying in the hideout are crewed (fully with ignoreRank, else by the players' rank)
// and sent out.
void sendPirateConvoysOut(ServerData& server, Database::Hideout& hideout, bool ignoreRank);
// A clan pirate not yet known may be sighted near its hideout (by default the one it lives in)
// and become known.
void checkPirateSighted(ServerData& server, Database::Trader& pirate, Database::Hideout* hideout);
// The pirate becomes known, from today, and the chronicle says so.
void revealPirate(RuleContext& context, Database::Trader& pirate);
// The hideout answers its blockade: the blockade ends when its convoy has gone, the first convoy
// lying there sallies out against it, convoys nearby are called home, or else the hideout falls.
HideoutDefence defendHideout(ServerData& server, Database::Hideout& hideout);
// The hideout's clan loses it: while its convoys are at sea it moves to another place, else it
// goes and the clan waits to come back.
void loseHideout(ServerData& server, Database::Hideout& hideout);
// The resident pirate's convoys that sail within 16 cells of the hideout enter it; whether one did.
bool recallPirateConvoys(ServerData& server, Database::Hideout& hideout);
// A pirate convoy destroyed in battle: a player who beat a clan earns its bounty, beaten roaming
// pirates are gone.
void onPirateConvoyBeaten(RuleContext& context, Database::Trader* winner, Database::Convoy& convoy);
// A roaming pirate with three new ships at the place (a town or a hideout), sent against the
// target town; none when nothing was made.
Database::Trader* createRoamingPirate(ServerData& server, Database::Dataset* place, Database::Town* target,
                                      std::uint32_t value);
// count new ships (at least one) of the pirates' drawn types at the place, crewed into one convoy;
// none when nothing was made.
Database::Convoy* createPirateShips(ServerData& server, Database::Trader& pirate, Database::Hideout& place,
                                   std::uint32_t count);
// The pirate's new ships at the place (types[i] the type of ships[i]) are upgraded, armed and
// manned by the players' rank and formed into one convoy there; none when nothing was made.
Database::Convoy* crewPirateConvoy(ServerData& server, Database::Trader& pirate, Database::Hideout& place,
                                   std::span<Database::Ship* const> ships, std::span<const std::uint8_t> types);
// A new captain at the place, skilled by the players' rank; none when nothing was made.
Database::Captain* createPirateCaptain(Database::Hideout& place, ServerData& server, std::uint32_t playerRank);
// A clan or raider convoy's cargo goes into the world's goods pool; its owner gains the points.
void bankPirateLoot(Database::Convoy& convoy);
// The running raid of the pirate's hideout ends.
void endPirateRaid(Database::Trader& pirate);
// The world's named-pirate event, or none.
Database::EventWorldBunteKuh* findBunteKuhEvent(Database::World& world);
// One step of the named pirate's hunt; it sets the record's next due step.
void runBunteKuhEvent(ServerData& server, Database::World& world, Database::EventWorldBunteKuh& event);

// ---- What the pirate rules share ----

// The ship type a pirate gets for the draw: by its two low bits of 0, 1, 2, 2 (the last 3 once
// the world's research allows it), at a river town of 0, 1, 1, 1.
std::uint8_t pirateShipType(const Database::World& world, std::uint32_t draw, bool riverTown);
// The rank of the world's first human player; 0 without one.
std::uint32_t firstPlayerRank(const Database::World& world);
// A new captain with the skill points at the place, named in its region; at a hideout he waits
// nowhere until a convoy is formed there. None when nothing was made.
Database::Captain* createCaptainAt(ServerData& server, Database::Hideout& place,
                                   const Shared::DbActionCreateCaptain::Skills& skills);
// A new convoy of the owner at the place of the ship (laid up there) under the captain, with the
// task; none when nothing was made.
Database::Convoy* foundPirateConvoy(ServerData& server, Database::Trader& owner, Database::Hideout& place,
                                    Database::Ship& first, Database::Captain* captain, std::uint8_t task);

} // namespace DbAccess

} // namespace Server
