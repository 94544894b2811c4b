/*
 * Answers small lookups on traders, towns and regions straight from the records and rule tables,
 * keeping no state of its own. Each function deals with absent records itself, so callers get a
 * lowest rank, a null or a 0 instead.
 */
#include "shared/DbAccess/PlayerRank.h"

#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"

namespace Shared::DbAccess {

namespace {

constexpr std::int32_t kLowestRank = 1;
constexpr std::uint8_t kWholeRegion = 100;
constexpr std::int32_t kShareBasePrice = 30000000;
constexpr std::int32_t kSharePricePerPercent = 900000;

} // namespace

std::int32_t playerRank(const DataMgr& rules, const Database::Trader* trader)
{
    if (trader == nullptr || trader->kind != Database::Trader::kHumanPlayer) {
        return kLowestRank;
    }
    const std::uint64_t wealth = trader->playerData ? trader->playerData->valueA() : 0;
    const auto& payments = rules.gameRules.standardPayments;
    // Searching from the back finds the highest threshold reached, provided the rows ascend by
    // value. With thresholds 0, 1000 and 5000, a wealth of 3000 fails 5000 and takes the rank of
    // the 1000 row.
    for (auto entry = payments.rbegin(); entry != payments.rend(); ++entry) {
        if (static_cast<std::uint64_t>(entry->value) <= wealth) {
            return entry->second;
        }
    }
    return kLowestRank;
}

Database::Trader* townPrimaryTrader(const Database::Town* town)
{
    if (town == nullptr) {
        return nullptr;
    }
    for (const auto& office : town->offices) {
        if (office && office->owner && office->owner->kind == Database::Trader::kComputerMerchant) {
            return office->owner.get();
        }
    }
    return nullptr;
}

TownAtIndex findTownByIndex(const Database::World& world, std::uint8_t index)
{
    const auto& towns = world.towns();
    // Empty slots are skipped but still counted, so the position is the true place in the world's
    // list and may differ from the town's index.
    for (std::size_t position = 0; position < towns.size(); ++position) {
        if (towns[position] && towns[position]->index == index) {
            return {towns[position].get(), position};
        }
    }
    return {nullptr, towns.size()};
}

std::int32_t regionSharePrice(const Database::Trader& trader, std::uint32_t region)
{
    if (!trader.playerData) {
        return 0;
    }
    const std::uint8_t share = trader.playerData->regionShare(region);
    // A share of 40 gives 30000000 + 900000 * 40 = 66000000. The highest priced share, 99, gives
    // 119100000, which fits 32 bits.
    return share < kWholeRegion ? kShareBasePrice + kSharePricePerPercent * share : 0;
}

} // namespace Shared::DbAccess
