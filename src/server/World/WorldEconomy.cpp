#include "server/World/WorldEconomy.h"

#include "core/Report.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Towns/BuildingSites.h"
#include "server/Trade/TradePlanning.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/RecordQueries.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Roads/RoadPlan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::GameDate;
using Database::kGoodCount;
using Shared::TradeSystemData;

constexpr std::uint32_t kBusinesses = TradeSystemData::kBusinesses;

// A stock counts as short or piled up only beyond this margin around its thresholds.
constexpr std::uint64_t kStockMargin = 5;
// The month's traded goods must exceed the world's daily demand, in barrels, over this many days.
constexpr std::uint64_t kShipDemandDays = 25;

// The satisfaction level above which a town takes a new business.
constexpr std::uint32_t kFoundingContentLevel = 3;
// A town takes a new business only while its offices have fewer free places than this ...
constexpr std::int64_t kFoundingFreePlaces = 30;
// ... and its producers fill more than 85 per cent of their places.
constexpr std::uint64_t kFoundingFillPercent = 85;
// The producer's home town is three times as likely to be drawn.
constexpr std::size_t kHomeTownEntries = 3;
// The world's need is counted in hundredths of the consumption a citizen's figure states.
constexpr std::uint64_t kNeedDivisor = 100;
// A good piles up when its stock exceeds this many days of need.
constexpr std::uint64_t kStockDaysOfNeed = 25;
// The founding office keeps its business's raw goods for five days of its slot.
constexpr std::uint64_t kFoundingStockDays = 5;
// The periods between two foundings: 1 to 20 days.
constexpr float kFoundingMinDays = 1.0f;
constexpr float kFoundingMaxDays = 20.0f;

// The pool keeps 99 per cent of each good a week.
constexpr float kWeeklyKeep = 0.99f;

// An import's daily addition is the world's consumption of the good over this many days ...
constexpr std::uint64_t kImportDivisor = 200;
// ... and it is delivered once it exceeds this many additions.
constexpr std::int64_t kImportDeliveryAdditions = 25;
// A delivery takes (r mod 103 + 102) / 1024 of the value: 10 to 20 per cent.
constexpr std::uint32_t kImportShareSpread = 103;
constexpr std::uint32_t kImportShareBase = 102;
constexpr std::uint32_t kImportShareShift = 10;
constexpr std::int32_t kImportFloor = -1000;
// The elder's task of a sovereign's help; its parameter is the region.
constexpr std::uint32_t kSovereignHelpTask = 17;

// The computer ship creation comes round every half day.
constexpr std::uint32_t kShipCreationPeriod = 128;

bool reportNoBarrel(const TradeSystemData& trade, const char* function, const char* what)
{
    if (trade.barrelSize != 0) {
        return false;
    }
    CORE_REPORT(ServerData::kReportChannel, function, "The barrel size (\"1Fass\") is 0 in the rules: %s", what);
    return true;
}

std::uint32_t levelOf(const Database::World& world)
{
    return std::min<std::uint32_t>(world.difficulty(), Database::World::kMaxSetting);
}

bool hasFreeYard(Database::Town& town)
{
    return town.shipYard && town.shipYard->hasFreeYardBuilding();
}

// A business still being built: its construction has days of work left.
bool underConstruction(const Database::Building& building)
{
    return building.construction && building.construction->counter() != 0;
}

// Whole units of a real amount: never below 0, at most the largest amount.
std::uint32_t wholeAmount(float value)
{
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 4294967296.0f) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

// ---- Founding ----

struct FoundingCensus {
    std::uint64_t citizens = 0;
    std::array<std::uint64_t, kGoodCount> stock = {};
    std::array<std::uint64_t, kGoodCount> businesses = {};
    // The candidate towns, a producer's home town three times.
    std::vector<Database::Town*> towns;
};

FoundingCensus takeFoundingCensus(Database::World& world)
{
    FoundingCensus census;
    const auto& towns = world.towns();
    for (std::size_t t = towns.size(); t-- > 0;) {
        Database::Town* town = towns[t].get();
        const Database::TradeContainer* market = town != nullptr ? town->market() : nullptr;
        if (market == nullptr) {
            continue;
        }
        census.citizens += market->countValue();
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            census.stock[good] += market->amount(good);
        }
        bool building = false;
        for (const auto& each : town->buildings) {
            if (each && each->type < kBusinesses) {
                ++census.businesses[each->type];
                building = building || underConstruction(*each);
            }
        }

        std::uint64_t workers = 0;
        std::uint64_t places = 0;
        std::int64_t free = 0;
        const Database::Office* producer = nullptr;
        for (std::size_t o = town->offices.size(); o-- > 0;) {
            const Database::Office* office = town->offices[o].get();
            if (office == nullptr || !office->owner) {
                continue;
            }
            const Database::OfficeSettings& settings = office->settings;
            if (office->owner->kind == Database::Trader::kComputerMerchant) {
                producer = office;
                for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
                    workers += settings.worker[slot];
                    places += settings.workerMax[slot];
                    free += std::int64_t{settings.workerMax[slot]} - settings.worker[slot];
                }
            } else if (office->owner->kind == Database::Trader::kHumanPlayer) {
                for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
                    const std::int64_t capacity = settings.efficiency[slot] < Database::OfficeSettings::kFullEfficiency
                                                      ? std::int64_t{settings.workerMax[slot]} *
                                                            settings.efficiency[slot] /
                                                            Database::OfficeSettings::kFullEfficiency
                                                      : settings.workerMax[slot];
                    free += capacity - settings.worker[slot];
                }
            }
        }
        if (building || town->wealth() <= kFoundingContentLevel || free >= kFoundingFreePlaces ||
            places * kFoundingFillPercent >= workers * 100) {
            continue;
        }
        const bool home = producer != nullptr && producer->owner->homeTown.get() == town;
        census.towns.insert(census.towns.end(), home ? kHomeTownEntries : 1, town);
    }
    return census;
}

// What the world needs of each good a day: its citizens' consumption and its businesses' raw
// goods, in units.
std::array<std::uint64_t, kGoodCount> worldNeeds(const TradeSystemData& trade, const FoundingCensus& census)
{
    std::array<std::uint64_t, kGoodCount> need = {};
    const std::uint64_t barrel = trade.barrelSize;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        need[good] = std::uint64_t{trade.consumption[good]} * census.citizens / (barrel * kNeedDivisor);
    }
    for (std::uint32_t type = 0; type < kBusinesses; ++type) {
        const std::uint64_t output =
            std::uint64_t{trade.workersPerBuilding[type]} * census.businesses[type] * trade.productionPerWorker[type] /
            barrel;
        for (std::size_t slot = 0; slot < TradeSystemData::kRawSlots; ++slot) {
            const std::uint8_t raw = trade.rawGoods[type][slot];
            if (raw >= kGoodCount) {
                break;
            }
            need[raw] += (std::uint64_t{trade.rawAmounts[type][slot]} * output) >> 6;
        }
    }
    return need;
}

struct CandidateGood {
    std::uint32_t good = 0;
    float score = 0.0f;
};

// The goods the world lacks businesses for, the most lacking first.
std::vector<CandidateGood> goodsToFound(const TradeSystemData& trade, const FoundingCensus& census,
                                        const std::array<std::uint64_t, kGoodCount>& need)
{
    std::vector<CandidateGood> goods;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        if ((trade.goodsFlags[good] & TradeSystemData::kGoodImport) != 0) {
            continue;
        }
        const std::uint64_t count = census.businesses[good];
        const float ratio =
            count != 0 ? static_cast<float>(need[good]) / static_cast<float>(count) : static_cast<float>(need[good]);
        const float threshold = trade.buildQuotientMod[good];
        // A stock below the need's 25 days also means the need is above 0.
        if (!(ratio >= threshold) || census.stock[good] / kStockDaysOfNeed >= need[good]) {
            continue;
        }
        const float score = threshold * static_cast<float>(count) / static_cast<float>(need[good]);
        const auto at = std::find_if(goods.begin(), goods.end(),
                                     [score](const CandidateGood& each) { return each.score > score; });
        goods.insert(at, {good, score});
    }
    return goods;
}

// Whether the office holds its business's raw goods for five days of its slot of the good.
bool holdsRawGoods(const TradeSystemData& trade, const Database::Office& office, std::uint32_t good)
{
    std::uint64_t workers = 0;
    for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        if (office.settings.slotGood[slot] == good) {
            workers = office.settings.worker[slot];
            break;
        }
    }
    const std::uint64_t days =
        std::uint64_t{trade.productionPerWorker[good]} * kFoundingStockDays * workers / trade.barrelSize;
    for (std::size_t slot = 0; slot < TradeSystemData::kRawSlots; ++slot) {
        const std::uint8_t raw = trade.rawGoods[good][slot];
        if (raw >= kGoodCount) {
            break;
        }
        const std::uint64_t wanted = (std::uint64_t{trade.rawAmounts[good][slot]} * days) >> 6;
        const std::uint64_t held = office.storage ? office.storage->amount(raw) : 0;
        if (held < wanted) {
            return false;
        }
    }
    return true;
}

// One of the town's producers builds a business of the good, the last producer first; whether
// one did.
bool foundIn(ServerData& server, Database::Town& town, std::uint32_t good)
{
    const TradeSystemData& trade = server.rules().tradeSystem;
    for (std::size_t o = town.offices.size(); o-- > 0;) {
        Database::Office* office = town.offices[o].get();
        if (office == nullptr || office->getOwnerValue() != Database::Trader::kComputerMerchant ||
            !holdsRawGoods(trade, *office, good)) {
            continue;
        }
        const auto type = static_cast<std::uint8_t>(good);
        Shared::RoadPlan plan;
        if (findBuildingSite(server.rules(), type, office, &town, plan)) {
            createOfficeBuilding(server, *office, plan, type, true);
            return true;
        }
    }
    return false;
}

// The steps until the next founding: 20 days for 40000 citizens at a value of 4000, fewer the
// more citizens, never less than a day.
std::uint32_t foundingPeriod(const TradeSystemData& trade, const Database::World& world, std::uint64_t citizens)
{
    if (citizens == 0) {
        return static_cast<std::uint32_t>(kFoundingMaxDays) * GameDate::kStepsPerDay;
    }
    const float value = static_cast<float>(trade.newBuildValue[levelOf(world)]);
    const float days = std::clamp(value / std::sqrt(static_cast<float>(citizens)), kFoundingMinDays, kFoundingMaxDays);
    return static_cast<std::uint32_t>(static_cast<float>(GameDate::kStepsPerDay) * days);
}

// ---- Imports ----

// The region whose towns the elder's help to its sovereign closes to imports; none when the
// task is not running.
std::optional<std::uint32_t> blockedRegion(const Database::World& world)
{
    if (const auto* task = Shared::DbAccess::findWorldEventOfKind17ByKey(world.worldEvents(), kSovereignHelpTask)) {
        return task->valueA;
    }
    return std::nullopt;
}

bool takesImports(const Database::World& world, const Database::Town& town)
{
    const bool importTown = (town.stickyFlags() & Database::Town::kImportTown) != 0;
    const bool blockaded = (world.markerIndex().marker(town.index) & Database::Town::kMarkerBlockade) != 0;
    const bool besieged = (town.status.flagWord & Database::Town::kStatusBattle) != 0;
    return importTown && !blockaded && !besieged;
}

} // namespace

ShipDemand findShipDemand(RuleContext& context)
{
    Database::World* world = context.currentWorld();
    if (world == nullptr) {
        return {};
    }
    const TradeSystemData& trade = context.rules().tradeSystem;
    if (reportNoBarrel(trade, "Server::DbAccess::monthlyShipDemand", "no ship is bought for the month's demand")) {
        return {};
    }
    const auto& towns = world->towns();

    std::array<std::uint64_t, kGoodCount> shortage = {};
    std::array<std::uint64_t, kGoodCount> surplus = {};
    std::uint64_t demand = 0;
    for (std::size_t t = towns.size(); t-- > 0;) {
        const Database::TradeContainer* market = towns[t] ? towns[t]->market() : nullptr;
        if (market == nullptr) {
            continue;
        }
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            const std::uint64_t stock = market->amount(good);
            const auto thresholds = market->stockThresholds(good);
            if (stock + kStockMargin < thresholds[0]) {
                shortage[good] += thresholds[0] - stock;
            } else if (thresholds[1] + kStockMargin < stock) {
                surplus[good] += stock - thresholds[1];
            }
            demand += std::uint64_t{trade.consumption[good]} * market->countValue();
        }
    }

    // How much of its shortage or its surplus each good's trade can use, and what it trades.
    std::array<float, kGoodCount> shortWeight = {};
    std::array<float, kGoodCount> surplusWeight = {};
    std::uint64_t traded = 0;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        if (surplus[good] < shortage[good]) {
            shortWeight[good] = static_cast<float>(surplus[good]) / static_cast<float>(shortage[good]);
            surplusWeight[good] = 1.0f;
            traded += surplus[good];
        } else {
            shortWeight[good] = 1.0f;
            surplusWeight[good] =
                surplus[good] != 0 ? static_cast<float>(shortage[good]) / static_cast<float>(surplus[good]) : 0.0f;
            traded += shortage[good];
        }
    }
    if (traded <= demand / (std::uint64_t{trade.barrelSize} * kShipDemandDays)) {
        return {};
    }

    Database::Town* winner = nullptr;
    float best = 0.0f;
    for (std::size_t t = towns.size(); t-- > 0;) {
        Database::Town* town = towns[t].get();
        const Database::TradeContainer* market = town != nullptr ? town->market() : nullptr;
        if (market == nullptr || !hasFreeYard(*town)) {
            continue;
        }
        float score = 0.0f;
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            const std::uint32_t stock = market->amount(good);
            const auto thresholds = market->stockThresholds(good);
            if (stock < thresholds[0]) {
                score += static_cast<float>(thresholds[0] - stock) * shortWeight[good];
            }
            if (stock > thresholds[1]) {
                score += static_cast<float>(stock - thresholds[1]) * surplusWeight[good];
            }
        }
        if (score > best) {
            best = score;
            winner = town;
        }
    }
    if (winner == nullptr || !hasFreeYard(*winner)) {
        return {};
    }

    // The month's kind: the town's merchants, or in the other month its own trader.
    const std::uint32_t kind =
        world->flagF() == 0 ? Database::Trader::kComputerMerchant : Database::Trader::kTownTrader;
    for (std::size_t o = winner->offices.size(); o-- > 0;) {
        const Database::Office* office = winner->offices[o].get();
        if (office != nullptr && office->getOwnerValue() == kind) {
            // An office without owner counts as the town trader's, but has nobody to buy.
            return {winner, office->owner.get()};
        }
    }
    return {winner, nullptr};
}

void monthlyShipDemand(ServerData& server)
{
    const ShipDemand demand = findShipDemand(server.context());
    if (demand.town != nullptr && demand.buyer != nullptr) {
        aiBuyShip(server, *demand.buyer, *demand.town);
    }
}

std::uint32_t foundComputerBusiness(ServerData& server)
{
    Database::World* world = server.simulation().world();
    const TradeSystemData& trade = server.rules().tradeSystem;
    if (world == nullptr) {
        return static_cast<std::uint32_t>(kFoundingMaxDays) * GameDate::kStepsPerDay;
    }
    const FoundingCensus census = takeFoundingCensus(*world);
    const std::uint32_t period = foundingPeriod(trade, *world, census.citizens);
    // A world without citizens needs nothing.
    if (census.citizens == 0 ||
        reportNoBarrel(trade, "Server::DbAccess::foundComputerBusiness", "the world needs no new business")) {
        return period;
    }

    const auto need = worldNeeds(trade, census);
    for (const CandidateGood& candidate : goodsToFound(trade, census, need)) {
        // The towns are drawn without putting back; each good draws from all of them.
        std::vector<Database::Town*> towns = census.towns;
        while (!towns.empty()) {
            const std::size_t drawn = server.random().nextUInt32() % towns.size();
            Database::Town* town = towns[drawn];
            towns[drawn] = towns.back();
            towns.pop_back();
            if (town->market()->countB(candidate.good) != 0 && foundIn(server, *town, candidate.good)) {
                return period;
            }
        }
    }
    return period;
}

void decayWorldGoods(Database::World& world)
{
    Database::GoodsContainer& pool = world.pirates().stock;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        // The container's price of a pool good carries the fraction of a unit.
        const float kept = kWeeklyKeep * (static_cast<float>(pool.amount(good)) + pool.price(good));
        const std::uint32_t whole = wholeAmount(std::floor(kept));
        pool.setGoods(good, whole, kept - static_cast<float>(whole));
    }
}

void runWorldImport(RuleContext& context, Database::World& world, Database::EventWorldImport& event)
{
    const TradeSystemData& trade = context.rules().tradeSystem;
    if (reportNoBarrel(trade, "Server::DbAccess::runWorldImport", "nothing is imported")) {
        return;
    }
    const std::optional<std::uint32_t> blocked = blockedRegion(world);

    std::uint64_t citizens = 0;
    for (const auto& town : world.towns()) {
        if (town && town->market() != nullptr) {
            citizens += town->market()->countValue();
        }
    }
    // A good beyond the list is consumed by nobody.
    const std::uint64_t consumption = event.good < kGoodCount ? trade.consumption[event.good] : 0;
    const std::int64_t add = static_cast<std::int64_t>(std::min<std::uint64_t>(
        consumption * citizens / trade.barrelSize / kImportDivisor, std::numeric_limits<std::int32_t>::max()));
    const std::int64_t value = std::min<std::int64_t>(std::int64_t{event.balance} + add,
                                                      std::numeric_limits<std::int32_t>::max());
    event.balance = static_cast<std::int32_t>(value);

    std::vector<Database::Town*> eligible;
    for (const auto& town : world.towns()) {
        if (town && takesImports(world, *town)) {
            eligible.push_back(town.get());
        }
    }
    if (eligible.empty() || value <= 0 || value <= kImportDeliveryAdditions * add) {
        return;
    }
    const std::uint32_t choice = context.random().nextUInt32();
    const std::uint32_t share = context.random().nextUInt32() % kImportShareSpread + kImportShareBase;
    const std::int64_t amount = (value * share) >> kImportShareShift;
    event.balance = static_cast<std::int32_t>(std::max<std::int64_t>(value - amount, kImportFloor));

    Database::Town& town = *eligible[eligible.size() - 1 - choice % eligible.size()];
    Database::TradeContainer* market = town.market();
    if (market == nullptr || event.good >= kGoodCount || (blocked && town.region == *blocked)) {
        return;
    }
    const std::uint64_t stock = std::min<std::uint64_t>(
        std::uint64_t{market->amount(event.good)} + static_cast<std::uint64_t>(amount),
        std::numeric_limits<std::uint32_t>::max());
    market->setGoods(event.good, static_cast<std::uint32_t>(stock), 0.0f);
}

bool mayOrderComputerShip(Database::Trader& trader)
{
    if (trader.kind != Database::Trader::kTownTrader && trader.kind != Database::Trader::kComputerMerchant) {
        return false;
    }
    Database::Town* home = trader.homeTown.get();
    if (home == nullptr || !hasFreeYard(*home)) {
        return false;
    }
    if (home->dataPart) {
        for (const auto& ship : home->dataPart->laidUpShips) {
            if (ship && ship->owner() == &trader) {
                return false;
            }
        }
    }
    for (const auto& order : home->shipYard->orders()) {
        if (order && order->orderer.get() == &trader) {
            return false;
        }
    }
    return true;
}

void runShipCreation(ServerData& server, Database::World& world, Database::EventWorldShipCreation& event)
{
    const auto& traders = world.traders();
    if (traders.empty()) {
        event.setDueTime(0);
        return;
    }
    // The turn is kept in a byte: a longer list of traders is gone round by its first 256.
    const std::size_t next = std::size_t{event.traderIndex} + 1;
    event.traderIndex = static_cast<std::uint8_t>(next < traders.size() ? next : 0);
    Database::Trader* trader = event.traderIndex < traders.size() ? traders[event.traderIndex].get() : nullptr;
    if (trader != nullptr && mayOrderComputerShip(*trader)) {
        aiOrderShip(*trader, server);
    }
    event.setDueTime(event.dueTime() + kShipCreationPeriod);
}

} // namespace Server::DbAccess
