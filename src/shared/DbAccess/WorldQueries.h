#pragma once
// Questions about a town or trader that the world's trader, sovereign and mission lists answer:
// the sovereign of a town and his merchant, the players' home town, open missions, whether the
// town can pay for its next level and whether a player may stand as elder.
#include "shared/DbAccess/TownRules.h"

#include <cstdint>

namespace Database {
class Sovereign;
class Town;
class Trader;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

Database::Sovereign* findSovereign(const Database::World& world, std::uint8_t key);
Database::Sovereign* townSovereign(const Database::Town& town);
// The first of the sovereign's own merchants: a computer merchant whose home town he rules.
Database::Trader* findMerchantOfSovereign(const Database::World& world, std::uint8_t key);
// The home town of the last human player that has one; null for none.
Database::Town* humanPlayerHomeTown(const Database::World& world);
// The trader runs a mission for the town that has not started (state 0) and whose kind's
// category is the value.
bool hasOpenMissionOfKind(const DataMgr& rules, const Database::Town& town, const Database::Trader& trader,
                          std::uint32_t value);

// The cost grows with the rank of the wealthiest player (10000 without players).
UpgradeCheck canUpgradeTown(const DataMgr& rules, const Database::Town& town, const TownUpgradeSteps& steps);
UpgradeCheck canUpgradeTown(const DataMgr& rules, const Database::Town& town);

enum EldermanCandidacy : std::uint32_t {
    kElderMayStand = 0,
    kElderRankTooLow = 2,
    kElderNotPossible = 64,
    kElderElectionRunning = 128, // added to the others
};
std::uint32_t eldermanCandidacyState(const DataMgr& rules, const Database::Trader& trader, bool flag);

} // namespace Shared::DbAccess
