#pragma once
// A player's threat against a town, and how the town answers it: thugs strike an office of the
// menaced player, unless its guards drive them off.
#include <cstdint>

namespace Database {
class Office;
class Town;
class Trader;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// What a menace did to an office, as the victim and the chronicle are told.
inline constexpr std::uint8_t kMenaceDamage = 0;
inline constexpr std::uint8_t kMenaceStrike = 1;
inline constexpr std::uint8_t kMenaceRumours = 2;
inline constexpr std::uint8_t kMenaceRobbery = 3;
inline constexpr std::uint8_t kMenaceRepelled = 4;

// The menace against the town comes to its end: an office of a player whose menace has ripened
// in the town's region is struck, else one of the player's offices in the region's other towns.
void runTownMenace(ServerData& server, Database::Town& town);
// The first office of the town whose owner's menace has ripened in the town's region, and its
// owner; false when there is none.
bool findMenaceTarget(Database::Town& town, Database::Trader*& trader, Database::Office*& office);
// The thugs try the office; false when there is nothing worth striking there.
bool menaceOffice(Database::Office& office, ServerData& server);

// The outcomes. A business of the office is damaged.
void damageOfficeBusiness(Database::Office& office, ServerData& server);
// The workers strike: the office's businesses keep a tenth of their staff, and the town's idle
// people leave by half.
void strikeOffice(Database::Office& office, RuleContext& context);
// Rumours cost the owner reputation in the town.
void smearOfficeOwner(Database::Office& office, RuleContext& context);
// The storage is robbed; the units taken.
std::uint32_t robOfficeStorage(Database::Office& office, RuleContext& context);
// The victim is told, and the chronicle notes it.
void reportMenace(RuleContext& context, Database::Office& office, std::uint8_t outcome, std::uint32_t value);

} // namespace DbAccess

} // namespace Server
