/*
 * Answers questions by walking the world's lists of sovereigns, traders and missions afresh on
 * each call, with nothing cached between calls. The lists may hold empty entries, so the loops
 * test each pointer before using it. Where a town or trader has no world, the answer is null,
 * false, a default check or kElderNotPossible instead of an error.
 */
#include "shared/DbAccess/WorldQueries.h"

#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/TownValues.h"

namespace Shared::DbAccess {

namespace {

// Takes the rank's place in the cost when no human player has player data: a step of 15 then costs
// 15 * 10000 / 10 = 15000.
constexpr std::int32_t kNoPlayerRankFactor = 10000;
constexpr std::int32_t kHighestUpgradeLevel = 2;
constexpr std::int32_t kElderRank = 7;
constexpr std::uint32_t kElderMissionKey = 2;
constexpr std::uint32_t kElderMissionState = 1;
constexpr std::uint32_t kOpenMissionState = 0;

bool isHuman(const Database::Trader* trader)
{
    return trader != nullptr && trader->kind == Database::Trader::kHumanPlayer;
}

} // namespace

Database::Sovereign* findSovereign(const Database::World& world, std::uint8_t key)
{
    for (const auto& sovereign : world.sovereigns()) {
        if (sovereign && sovereign->region() == key) {
            return sovereign.get();
        }
    }
    return nullptr;
}

Database::Sovereign* townSovereign(const Database::Town& town)
{
    const Database::World* world = town.getWorld();
    return world != nullptr ? findSovereign(*world, TownValues::sovereignKey(town)) : nullptr;
}

Database::Trader* findMerchantOfSovereign(const Database::World& world, std::uint8_t key)
{
    for (const auto& trader : world.traders()) {
        if (trader && trader->kind == Database::Trader::kComputerMerchant && trader->homeTown &&
            TownValues::sovereignKey(*trader->homeTown) == key) {
            return trader.get();
        }
    }
    return nullptr;
}

Database::Town* humanPlayerHomeTown(const Database::World& world)
{
    const auto& traders = world.traders();
    for (auto trader = traders.rbegin(); trader != traders.rend(); ++trader) {
        if (isHuman(trader->get()) && (*trader)->homeTown) {
            return (*trader)->homeTown.get();
        }
    }
    return nullptr;
}

bool hasOpenMissionOfKind(const DataMgr& rules, const Database::Town& town, const Database::Trader& trader,
                          std::uint32_t value)
{
    const Database::World* world = town.getWorld();
    if (world == nullptr) {
        return false;
    }
    for (const auto& mission : world->missionBlock().missions) {
        if (!mission || mission->state() != kOpenMissionState || mission->trader() != &trader ||
            !mission->objects().townCondition.matches(&town)) {
            continue;
        }
        // The mission stores only its kind's key; the category comes from the rule tables, and a
        // key they do not know counts as no match.
        const MissionData* kind = rules.missionByHash(mission->kindKey());
        if (kind != nullptr && kind->category == value) {
            return true;
        }
    }
    return false;
}

UpgradeCheck canUpgradeTown(const DataMgr& rules, const Database::Town& town, const TownUpgradeSteps& steps)
{
    const std::int32_t level = TownValues::level(town);
    const Database::World* world = town.getWorld();
    // The level indexes factor10 below, so only 0 to 2 pass; a town at level 3 has no further
    // step.
    if (level > kHighestUpgradeLevel || level < 0 || world == nullptr) {
        return {};
    }
    const Database::Trader* wealthiest = nullptr;
    for (const auto& trader : world->traders()) {
        // The strict comparison keeps the earlier trader when two have the same value.
        if (isHuman(trader.get()) && trader->playerData &&
            (wealthiest == nullptr || trader->playerData->valueA() > wealthiest->playerData->valueA())) {
            wealthiest = trader.get();
        }
    }
    const std::int32_t rankFactor = wealthiest != nullptr ? playerRank(rules, wealthiest) : kNoPlayerRankFactor;
    // Tenths are dropped only after the multiplication: a step of 15 at rank 3 gives 45 / 10 = 4.
    const std::int32_t cost = steps.factor10[static_cast<std::size_t>(level)] * rankFactor / 10;
    return {TownValues::treasury(town) >= cost, cost};
}

UpgradeCheck canUpgradeTown(const DataMgr& rules, const Database::Town& town)
{
    return canUpgradeTown(rules, town, townUpgradeSteps(rules));
}

// The result is a base state plus a flag: rank 7 with an election running gives 2 + 128 = 130,
// rank 8 gives 0 + 128 = 128. The early return adds no election flag, so 64 stands alone.
std::uint32_t eldermanCandidacyState(const DataMgr& rules, const Database::Trader& trader, bool flag)
{
    if (!trader.world || !flag || !trader.playerData) {
        return kElderNotPossible;
    }
    std::uint32_t state = playerRank(rules, &trader) > kElderRank ? kElderMayStand : kElderRankTooLow;
    for (const auto& mission : trader.world->missionBlock().missions) {
        if (mission && mission->kindKey() == kElderMissionKey && mission->state() == kElderMissionState) {
            state += kElderElectionRunning;
            // One running mission is enough; adding 128 for a second would make 256 and lose the
            // flag.
            break;
        }
    }
    return state;
}

} // namespace Shared::DbAccess
