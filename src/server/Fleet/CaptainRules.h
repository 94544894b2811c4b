#pragma once
// Captains: their creation with a few random skill points and a regional name, what a player's
// captain learns by fighting, sailing, trading and repairing, and how his trade skill shortens a
// convoy's stop.
#include "shared/DbAction/Captain/DbActionCreateCaptain.h"

#include <cstdint>

namespace Core {
class MT19937;
}

namespace Database {
class Captain;
class Town;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Server {

class ServerData;
template <class T>
class ServerActionDbUpdate;

namespace DbAccess {

// The skills a captain can learn, by their index in the record.
enum class CaptainSkill : std::uint32_t {
    SeaBattle = 0,
    Navigation = 1,
    Trade = 2,
    Repair = 3,
};

// Clears the four skill points and hands out 2 or 3 of them, each to a skill drawn at random.
void rollCaptainSkills(Core::MT19937& random, Shared::DbActionCreateCaptain::Skills& skills);
// A new captain waiting in the town with the given skill points and a name of the town's region;
// the action is for the caller to queue (it takes effect at once).
ServerActionDbUpdate<Shared::DbActionCreateCaptain>* createCaptain(ServerData& server, Database::Town& town,
                                                                   const Shared::DbActionCreateCaptain::Skills& skills);
// Rolls the skill points, then creates the captain as createCaptain does.
ServerActionDbUpdate<Shared::DbActionCreateCaptain>* createCaptainWithRandomSkills(ServerData& server,
                                                                                   Database::Town& town);

// How much of a lesson a captain takes in: 1 without any whole skill level, falling with the square
// of his summed levels down to 0.2 for a master of all four skills.
float captainLearningFactor(const Database::Captain& captain);

// The lessons below teach only a captain commanding a convoy of a player trader; any other captain
// is left untouched (counters included).

// A sea battle fought.
void trainCaptainFighting(Database::Captain& captain);
// One movement step of his convoy; every 256th step teaches navigation. True when that lesson lifted
// navigation to a new whole level.
bool trainCaptainNavigation(Database::Captain& captain);
// A market trade of his convoy; teaches only in a town other than that of his last trade lesson.
void trainCaptainTrading(Database::Captain& captain);
// Repair progress of his convoy; every 256 units (with what was left over before) teach repair once.
void trainCaptainRepair(Database::Captain& captain, std::uint32_t progress);

// The steps a convoy spends at a trade stop: the rules' sale time, a tenth less (rounded up) for each
// whole trade level of the captain, 1 above level 9; the full time without a captain.
std::uint32_t captainStopDelay(const Shared::DataMgr& rules, const Database::Captain* captain);

} // namespace DbAccess

} // namespace Server
