#include "server/Trade/TradePlanning.h"

#include "core/MT19937.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/ConvoyMovement.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/Trade/MarketTrade.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Map/LandRouteGraph.h"
#include "shared/Map/RouteMgr.h"
#include "shared/RandomBelow.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace Server::DbAccess {

namespace {

using Database::Convoy;
using Database::GameDate;
using Database::GoodsContainer;
using Database::TradeContainer;
using Database::Town;

// Order modes (the convoy's state word).
constexpr std::uint32_t kOrderComputerTradingA = Shared::kOrderTradingA;
constexpr std::uint32_t kOrderComputerTradingB = Shared::kOrderTradingB;
constexpr std::uint32_t kOrderTradeRoute = Shared::kOrderTradeRoute;
// The activity state (its mode word) of a repair in port.
constexpr std::uint32_t kRepairingInPort = Shared::kInPortRepairing;

// Town status flag word.
constexpr std::uint32_t kSiege = Town::kStatusBattle;
// Town flag word.
// Set on a few towns by a scenario: the computer's convoys like them less.
constexpr std::uint32_t kLessVisited = 0x100;

constexpr std::size_t kUsualThreshold = 0; // the stock a town wants at least
constexpr std::size_t kSurplusThreshold = 1; // stock above it is for sale

// A good must lie this far above the surplus threshold to be worth a voyage.
constexpr std::uint32_t kSurplusMargin = 5;
// The weight of a market: halved by plague and by the scenario's mark, a tenth less for each day
// of travel beyond three, never below the floor.
constexpr float kFullWeight = 1.0f;
constexpr float kHalf = 0.5f;
constexpr std::int32_t kShortVoyageDays = 3;
constexpr float kWeightPerExtraDay = 0.1f;
constexpr float kWeightFloor = 0.3f;
// The share of a demand order's price factor above the world's that adds to the weight.
constexpr float kDemandOrderShare = 0.5f;
// The random part of a score, at most a hundredth of a weight.
constexpr float kScoreNoise = 0.01f;
// A port the convoy could not put into scores by chance, below every open one.
constexpr std::uint32_t kBlockedScoreRange = 100;
constexpr std::uint64_t kOpenPortScore = 100;

// The computer's market trades are booked as trades of a convoy.
constexpr MoneyCategory kPurchases = MoneyCategory::TradeC;

bool frozen(const Town& town) { return (town.status.flagWord & Database::Town::kFrozenHarbour) != 0; }
bool besieged(const Town& town) { return (town.status.flagWord & kSiege) != 0; }
bool riverTown(const Town& town) { return (town.stickyFlags() & Town::kRiverTown) != 0; }
bool blocked(const Town& town) { return town.status.blockadeValue != 0; }
// A harbour a convoy may put into: not frozen and not blocked.
bool openHarbour(const Town& town) { return !frozen(town) && !blocked(town); }

bool barredFromRivers(const Convoy& convoy) { return (convoy.flagWord() & Convoy::kShipLacksFlagBit) != 0; }

const Convoy* blockaderOf(const Town& town) { return town.dataPart ? town.dataPart->blockade.get() : nullptr; }

Database::World* worldOf(const Convoy& convoy)
{
    if (Database::Hideout* location = convoy.location()) {
        if (Database::World* world = location->getWorld()) {
            return world;
        }
    }
    return convoy.owner() != nullptr ? convoy.owner()->world.get() : nullptr;
}

// The running world, else the convoy's own.
const Database::World* worldFor(RuleContext& context, const Convoy& convoy)
{
    const Database::World* world = context.currentWorld();
    return world != nullptr ? world : worldOf(convoy);
}

// Days from one town to another at the first ship type's speed.
std::int64_t travelDays(ServerData& server, const Town& from, const Town& to)
{
    return Shared::RouteMgr::travelDays(&from, &to, server.seaMap());
}

// A town's need of a good when a voyage of some days ends there (its consumption over the voyage
// and the stock it wants at least) and what it will have (its stock and what is on its way).
struct Need {
    std::int64_t need = 0;  // o
    std::int64_t have = 0;  // l: stock and incoming
};

Need needOf(const TradeContainer& market, const IncomingGoods::Entry& incoming, std::uint32_t good, std::int64_t days)
{
    Need n;
    n.need = std::int64_t{market.valueC(good)} * days + market.stockThresholds(good)[kUsualThreshold];
    n.have = std::int64_t{incoming.amounts[good]} + market.amount(good);
    return n;
}

// What the origin may sell of the good: its stock above the surplus threshold (0 when none).
std::uint64_t surplusOf(const TradeContainer& market, std::uint32_t good)
{
    const std::uint64_t stock = market.amount(good);
    const std::uint64_t threshold = market.stockThresholds(good)[kSurplusThreshold];
    return stock > threshold ? stock - threshold : 0;
}

// A candidate's voyage from the origin: the days and the weight before the goods' demand orders.
struct Voyage {
    std::int64_t days = 0;
    float weight = 0.0f;
};

Voyage voyageTo(ServerData& server, const Town& origin, const Town& town)
{
    Voyage voyage;
    voyage.days = travelDays(server, origin, town);
    float u = (town.status.flagWord & Database::TownStatus::kPlagueFlag) != 0 ? kHalf : kFullWeight;
    if ((town.stickyFlags() & kLessVisited) != 0) {
        u *= kHalf;
    }
    if (voyage.days > kShortVoyageDays) {
        u -= kWeightPerExtraDay * static_cast<float>(voyage.days - kShortVoyageDays);
    }
    voyage.weight = u;
    return voyage;
}

} // namespace

// ---- Where a convoy may sail ----

void listComputerDestinations(std::vector<Database::Town*>& list, ServerData& server, const Database::Convoy& convoy)
{
    list.clear();
    const Database::World* world = worldFor(server.context(), convoy);
    if (world == nullptr) {
        return;
    }
    const bool barred = barredFromRivers(convoy);
    const Town* here = convoy.getTown();
    const Shared::LandRouteGraph& land = server.seaMap().landRoutes();
    for (const auto& held : world->towns()) {
        Town* town = held.get();
        // The town rank is a signed word: a town of rank 0 or below trades with nobody.
        if (town == nullptr || town == here || town->market() == nullptr ||
            static_cast<std::int32_t>(town->rankValue()) <= 0 || (barred && riverTown(*town))) {
            continue;
        }
        if ((town->stickyFlags() & Town::kNoHarbour) != 0) {
            // Reached by land from the harbour that serves it.
            if (besieged(*town)) {
                continue;
            }
            const Town* harbour = land.nearestTown(town->index, barred);
            if (harbour == nullptr || !openHarbour(*harbour) || besieged(*harbour)) {
                continue;
            }
        } else if (!openHarbour(*town)) {
            continue;
        }
        list.push_back(town);
    }
}

void listTrekDestinations(const Database::Convoy& convoy, std::vector<Database::Town*>& list)
{
    list.clear();
    const Database::World* world = worldOf(convoy);
    if (world == nullptr) {
        return;
    }
    const bool barred = barredFromRivers(convoy);
    const Town* here = convoy.getTown();
    for (const auto& held : world->towns()) {
        Town* town = held.get();
        if (town == nullptr || town == here || town->market() == nullptr ||
            (town->stickyFlags() & Town::kNoHarbour) != 0 || !openHarbour(*town) || (barred && riverTown(*town))) {
            continue;
        }
        list.push_back(town);
    }
}

// ---- Which market pays best ----

Database::Town* pickBestDestination(Database::GoodsContainer& cargo, ServerData& server, Database::Town& origin,
                                    const std::vector<Database::Town*>& candidates)
{
    const TradeContainer* here = origin.market();
    if (here == nullptr || candidates.empty()) {
        return nullptr;
    }
    const IncomingGoods& incoming = server.seaMap().incoming();
    const Database::World* world = server.simulation().world();
    Core::MT19937& random = server.random();
    const std::uint64_t capacity = cargo.capacity();

    // Each candidate's voyage is worked out once, when a good first asks for it.
    std::vector<std::optional<Voyage>> voyages(candidates.size());
    Town* best = nullptr;
    float bestScore = 0.0f;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const std::uint64_t threshold = here->stockThresholds(good)[kSurplusThreshold];
        if (here->amount(good) <= threshold + kSurplusMargin) {
            continue;
        }
        const auto surplus = static_cast<std::int64_t>(std::min(surplusOf(*here, good), capacity));
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            Town* town = candidates[k];
            if (town == nullptr || town->index >= incoming.entries.size() || town->market() == nullptr) {
                continue;
            }
            if (!voyages[k]) {
                voyages[k] = voyageTo(server, origin, *town);
            }
            const Voyage& voyage = *voyages[k];
            const TradeContainer& market = *town->market();
            const Need n = needOf(market, incoming.entries[town->index], good, voyage.days);
            if (n.have >= n.need) {
                continue;
            }
            const std::int64_t amount = std::min(surplus, n.need - n.have);
            float u = voyage.weight;
            if (const Database::ProductionEntry* order = market.findProductionEntry(good);
                order != nullptr && world != nullptr) {
                u += (order->values[0] - world->defaultPriceCurve()[0]) * kDemandOrderShare;
            }
            u = std::max(u, kWeightFloor);
            const float noise = kScoreNoise * random.nextFloat();
            const float score = static_cast<float>(amount) * (u + noise) *
                                static_cast<float>(n.need - amount / 2 - n.have) / static_cast<float>(n.need);
            if (score > bestScore) {
                bestScore = score;
                best = town;
            }
        }
    }
    return best;
}

Database::Town* pickLargestSurplus(const std::vector<Database::Town*>& candidates)
{
    Town* best = nullptr;
    std::uint64_t bestSurplus = 0;
    for (Town* town : candidates) {
        if (town == nullptr || town->market() == nullptr) {
            continue;
        }
        std::uint64_t surplus = 0;
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            surplus += surplusOf(*town->market(), good);
        }
        if (best == nullptr || surplus > bestSurplus) {
            best = town;
            bestSurplus = surplus;
        }
    }
    return best;
}

void buyForDestination(Database::Town& destination, ServerData& server, Database::GoodsContainer& cargo,
                       Database::Trader* owner, Database::Town& origin)
{
    const TradeContainer* here = origin.market();
    const TradeContainer* there = destination.market();
    if (owner == nullptr || here == nullptr || there == nullptr) {
        return;
    }
    struct Lot {
        std::uint32_t good = 0;
        std::uint64_t amount = 0;
    };
    std::vector<Lot> lots;
    const std::int64_t days = travelDays(server, origin, destination);
    const IncomingGoods::Entry incoming = server.seaMap().incomingFor(destination.index);
    const auto& minimumLots = server.rules().tradeSystem.minimumAmount;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const std::uint64_t surplus = surplusOf(*here, good);
        if (surplus == 0) {
            continue;
        }
        const Need n = needOf(*there, incoming, good, days);
        if (n.have >= n.need) {
            continue;
        }
        const std::uint64_t lot = std::min(surplus, static_cast<std::uint64_t>(n.need - n.have));
        if (lot >= minimumLots[good]) {
            lots.push_back({good, lot});
        }
    }
    Core::MT19937& random = server.random();
    while (!lots.empty()) {
        const std::uint32_t room = freeSpace(cargo);
        if (room == 0) {
            break;
        }
        const std::uint32_t k = Shared::randomBelow(random, static_cast<std::uint32_t>(lots.size()));
        auto amount = static_cast<std::uint32_t>(std::min<std::uint64_t>(lots[k].amount, room));
        buyFromMarket(server.context(), cargo, origin, lots[k].good, kPurchases, amount, *owner);
        lots[k] = lots.back();
        lots.pop_back();
    }
}

// ---- A convoy turned away ----

void retargetComputerConvoy(ServerData& server, Database::Convoy& convoy)
{
    const Database::World* world = worldFor(server.context(), convoy);
    if (world == nullptr) {
        return;
    }
    const bool barred = barredFromRivers(convoy);
    const GoodsContainer* cargo = convoy.cargo();
    Core::MT19937& random = server.random();
    Town* best = nullptr;
    std::uint64_t bestScore = 0;
    for (const auto& held : world->towns()) {
        Town* town = held.get();
        if (town == nullptr || town->market() == nullptr || (barred && riverTown(*town))) {
            continue;
        }
        std::uint64_t score = 0;
        if (!openHarbour(*town)) {
            score = Shared::randomBelow(random, kBlockedScoreRange);
        } else {
            score = kOpenPortScore;
            const TradeContainer& market = *town->market();
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                const std::uint32_t wanted = market.stockThresholds(good)[kUsualThreshold];
                const std::uint32_t stock = market.amount(good);
                if (stock < wanted && cargo != nullptr) {
                    score += std::min(cargo->amount(good), wanted - stock);
                }
            }
        }
        if (best == nullptr || score >= bestScore) {
            best = town;
            bestScore = score;
        }
    }
    if (best == nullptr) {
        return;
    }
    convoy.setTargetTown(best);
    queueAction(server, new ServerActionConvoyMove(server, &convoy, best, best->mapNode.cell()));
}

// ---- Leaving port and repairs ----

bool canLeavePort(const Database::Convoy& convoy)
{
    const Town* town = convoy.getTown();
    if (town == nullptr) {
        return true;
    }
    if (frozen(*town)) {
        return false;
    }
    const Convoy* blockader = blockaderOf(*town);
    // The order mode is a signed word: any mode of 0 or less sails past a blockade.
    if (blockader == nullptr || static_cast<std::int32_t>(convoy.state()) <= 0) {
        return true;
    }
    switch (convoy.state()) {
    case kOrderComputerTradingA:
    case kOrderComputerTradingB:
        // A computer's convoy leaves only when it is strong enough to fight its way out.
        return 2 * std::uint32_t{convoyStrength(convoy)} >= 3 * std::uint32_t{town->status.blockadeValue};
    case kOrderTradeRoute:
        return blockader->owner() == convoy.owner();
    default:
        return true;
    }
}

bool needsRepair(const Database::Convoy& convoy)
{
    const Town* town = convoy.getTown();
    if (town == nullptr || !town->shipYard) {
        return false;
    }
    for (const auto& ship : convoy.ships()) {
        // Worn below three quarters of the full hull.
        if (ship && std::uint64_t{ship->hitPoints()} * 4 < std::uint64_t{ship->maximumHitPoints()} * 3) {
            return true;
        }
    }
    return false;
}

void startRepair(Database::Convoy& convoy, RuleContext& context)
{
    Shared::ConvoyChanges::setState(convoy, kRepairingInPort);
    const std::uint32_t step =
        Shared::DbAccess::convoyRepairTime(convoy) * GameDate::kStepsPerDay + context.currentStep();
    for (const auto& ship : convoy.ships()) {
        if (ship && ship->valueQ() != step) {
            ship->setValueQ(step);
        }
    }
}

void clearRepairSteps(Database::Convoy& convoy)
{
    // The departure ends the repair: every ship's step goes to 0 and is sent again.
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            ship->setValueQ(0);
        }
    }
}

} // namespace Server::DbAccess
