/*
 * Works out, for each good of a town, how much stock the town wants, and from the stock at hand
 * the quality of life of its citizens. The daily demand and the needs of the building sites are
 * gathered first, then one pass over the goods turns them into four rising thresholds and scores
 * the stock against the lowest. The results go back into the town's market and the town. Sums run
 * in 64 bits and are capped only when stored.
 */
#include "server/TownDay.h"

#include "core/Report.h"
#include "database/Fleet/ShipYard.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/World/World.h"
#include "server/ServerData.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Server::DbAccess {

namespace {

using Shared::TradeSystemData;

constexpr std::size_t kGoods = TradeSystemData::kGoods;
constexpr std::uint8_t kWall = 46;
constexpr std::uint32_t kRawAmountShift = 6; // raw amounts are 64ths
// The demand is counted in tenths of a unit.
constexpr std::uint64_t kTenths = 10;

// The quality of life the supply of each class of goods can give at most.
constexpr float kBasicShare = 38.0f;
constexpr float kRegionalShare = 32.0f;
constexpr float kRefinedShare = 14.0f;
// The three shares above add up to 84. A town without refined goods reaches 70 at most, which is
// not above the threshold, so its imports add nothing.
constexpr float kImportShare = 40.0f;
// Above this, well supplied towns enjoy their imports too.
constexpr float kImportThreshold = 70.0f;
// The points one fully supplied good adds before weighting. Seven such goods make 42, so a basic
// share of 38 can be filled without every good in stock.
constexpr float kSupplyFull = 6.0f;
constexpr float kImportFull = 5.0f;
// Small towns are content with less: each citizen short of 800 adds a twentieth.
constexpr std::uint32_t kSmallTown = 800;
constexpr float kSmallTownBonus = 0.05f;

using Demand = std::array<std::uint64_t, kGoods>;

// Caps the value instead of letting it wrap to a small threshold.
std::uint32_t saturated(std::uint64_t value)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

// What the citizens eat and the town's own businesses use up, in tenths of units per day.
Demand dailyDemand(const TradeSystemData& trade, const Database::Town& town, const Database::TradeContainer& market)
{
    Demand demand = {};
    const std::uint64_t citizens = market.countValue();
    for (std::size_t good = 0; good < kGoods; ++good) {
        demand[good] = citizens * trade.consumption[good] / kTenths;
    }
    for (std::uint32_t product = 0; product < kGoods; ++product) {
        const std::uint64_t workers = market.countB(product);
        if (workers == 0) {
            continue;
        }
        const std::uint64_t output = workers * trade.productionPerWorker[product];
        for (std::size_t slot = 0; slot < TradeSystemData::kRawSlots; ++slot) {
            const std::uint8_t raw = trade.rawGoods[product][slot];
            // The first slot without a valid good ends the list; later slots are not looked at.
            if (raw >= kGoods) {
                break;
            }
            // An output of 100 with a raw amount of 32 uses 100 * 32 / 64 = 50, which adds 500
            // tenths.
            const std::uint64_t used = (output * trade.rawAmounts[product][slot]) >> kRawAmountShift;
            if (used != 0) {
                demand[raw] += kTenths * used;
            }
        }
    }
    // The wall's material still missing, as one tenth of it a day.
    const std::uint32_t workLeft = town.shortA;
    const std::uint32_t material = town.shortB;
    // The test also keeps the unsigned subtraction from wrapping. With 250 left and 130 in
    // material, 120 are missing and the factor is 12; fewer than 10 missing add nothing.
    if (workLeft != 0 && material < workLeft) {
        const std::uint64_t days = (workLeft - material) / 10;
        const Shared::CostRecord* wall = trade.constructionCost(kWall);
        if (days != 0 && wall != nullptr) {
            for (std::size_t slot = 0; slot < wall->goods.size(); ++slot) {
                if (wall->goods[slot] < kGoods) {
                    demand[wall->goods[slot]] += days * wall->amounts[slot];
                }
            }
        }
    }
    return demand;
}

// The goods the town's construction sites still wait for.
Demand constructionNeeds(const Database::Town& town)
{
    Demand needs = {};
    for (const auto& site : town.constructions) {
        if (!site) {
            continue;
        }
        for (std::size_t slot = 0; slot < Database::BuildingConstruction::kSlotCount; ++slot) {
            // Unlike the raw goods above, an empty slot is skipped and the later ones still count.
            if (site->slotGood[slot] < kGoods) {
                needs[site->slotGood[slot]] += site->slotAmount[slot];
            }
        }
    }
    return needs;
}

// How much of the imports and basic goods counts at the world's difficulty.
float supplyWeight(const Database::World* world)
{
    if (world == nullptr) {
        return 1.0f;
    }
    switch (world->settingA()) {
    case 0:
        return 1.0f;
    case 1:
        return 0.9f;
    // Settings of 2 and above share the lowest weight.
    default:
        return 0.8f;
    }
}

struct SupplySums {
    float basic = 0.0f;
    float regional = 0.0f;
    float refined = 0.0f;
    float imports = 0.0f;
};

} // namespace

// Expects the market's citizen and worker counts to be up to date, as the demand is derived from
// them. A town without a market is left unchanged.
void refreshStockThresholds(ServerData& server, Database::Town& town)
{
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    const TradeSystemData& trade = server.rules().tradeSystem;
    const std::uint64_t barrel = trade.barrelSize;
    if (barrel == 0) {
        CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::refreshStockThresholds",
                    "The barrel size (\"1Fass\") is 0 in the rules: the daily amounts count as 0");
    }
    // Rounds down, and avoids the division when the rules give no barrel size.
    const auto inBarrels = [barrel](std::uint64_t amount) { return barrel != 0 ? amount / barrel : 0; };

    const Demand demand = dailyDemand(trade, town, *market);
    const Demand building = constructionNeeds(town);
    const Database::ShipYard* yard = town.shipYard.get();
    const float weight = supplyWeight(town.getWorld());
    SupplySums sums;

    for (std::uint32_t good = 0; good < kGoods; ++good) {
        market->markGoodChanged(good);
        const std::uint64_t basicNeed = yard != nullptr ? trade.basicNeedShipyard[good] : trade.basicNeedNormal[good];
        const std::uint64_t daily = inBarrels(demand[good]);
        // The stored figure drops the tenths, so a daily 47 is kept as 4, while the thresholds
        // below use the 47.
        market->setValueC(good, static_cast<std::uint16_t>(std::min<std::uint64_t>(daily / kTenths, UINT16_MAX)));
        const std::uint64_t perWorker = trade.productionPerWorker[good];
        const std::uint64_t ownOutput = market->countB(good) * perWorker * kTenths;
        // One and a half days of the town's own output, counted only up to its demand. With a
        // smaller value of 400 and a barrel of 10 this is 1200 / 10 / 2 = 60.
        const std::uint64_t madeHere = inBarrels(std::min(ownOutput, demand[good]) * 3) >> 1;
        const std::uint64_t madeAll = inBarrels(market->countA(good) * perWorker * kTenths);
        const std::uint64_t wanted = (yard != nullptr ? yard->neededGoods(good) : 0) + building[good];
        const std::uint64_t stock = market->amount(good);
        // Yard and building needs raise the thresholds only by what the stock does not cover: 30
        // wanted with 25 in stock leaves 5.
        const std::uint64_t missing = wanted > stock ? wanted - stock : 0;
        const std::uint64_t usual = basicNeed + 3 * daily;
        // At least 1, so the first threshold is never 0 and the scores below can divide by it.
        const std::uint64_t base = usual > madeHere ? usual - madeHere : 1;
        // With a basic need of 20, daily 40, madeHere 60, missing 5 and madeAll 50, base is 80 and
        // the thresholds are 85, 125, 225 and 265.
        const std::uint64_t t0 = missing + base;
        const std::uint64_t t1 = t0 + daily;
        const std::uint64_t t2 = t1 + 2 * madeAll;
        const std::uint64_t t3 = t2 + daily;
        const Database::TradeContainer::Thresholds thresholds = {saturated(t0), saturated(t1), saturated(t2),
                                                                 saturated(t3)};
        market->setStockThresholds(good, thresholds);

        const float amount = static_cast<float>(market->amount(good));
        const float first = static_cast<float>(thresholds[0]);
        const std::uint8_t flags = trade.goodsFlags[good];
        // A good counts in one class only, the first flag that matches in this order. A stock of
        // 34 against a first threshold of 85 scores 6 * 34 / 85 = 2.4; stock beyond the threshold
        // earns no more than the full score.
        if ((flags & TradeSystemData::kGoodRegional) != 0) {
            sums.regional += std::min(kSupplyFull * amount / first, kSupplyFull);
        } else if ((flags & TradeSystemData::kGoodRefined) != 0) {
            sums.refined += std::min(kSupplyFull * amount / first, kSupplyFull);
        } else if ((flags & TradeSystemData::kGoodImport) != 0) {
            sums.imports += std::min(kImportFull * amount / first, kImportFull) * weight;
        } else {
            sums.basic += std::min(kSupplyFull * amount / first, kSupplyFull) * weight;
        }
    }

    float quality = std::min(sums.basic, kBasicShare) + std::min(sums.regional, kRegionalShare) +
                    std::min(sums.refined, kRefinedShare);
    // Tested before the small-town bonus is added, so the bonus cannot bring the imports in.
    if (quality > kImportThreshold) {
        quality += std::min(sums.imports, kImportShare);
    }
    const std::uint32_t citizens = market->countValue();
    if (citizens < kSmallTown) {
        // A town of 600 citizens gains 200 * 0.05 = 10.
        quality += static_cast<float>(kSmallTown - citizens) * kSmallTownBonus;
    }
    town.setActElq(quality);
}

} // namespace Server::DbAccess
