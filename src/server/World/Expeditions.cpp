/*
 * Carries an expedition from its arrival at a port to its report, and lets computer merchants
 * discover ports in the meantime. arriveAtExpeditionPort brings the port up to date, wears the
 * ships, sells and buys, then books the money once; returnFromExpedition puts the convoy back on
 * the map and sends it to a town; finishExpedition reports and trims the trader's old expeditions.
 * Each stage writes the next due step into the expedition record. The stages share the port's
 * stocks, demand, visit step and development, and the port has to be updated before the trade
 * because the trade relies on the fresh figures. runDiscovery runs on its own record and sets its
 * own next step.
 */
#include "server/World/Expeditions.h"

#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldImport.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/Port.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Players/MessageActions.h"
#include "server/Trade/TraderRules.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDestroy.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDiscover.h"
#include "shared/DbAction/Event/DbActionEventExpeditionInfo.h"
#include "shared/DbAction/Event/DbActionEventExpeditionPosition.h"
#include "shared/DbAction/Event/DbActionEventExpeditionReturn.h"
#include "shared/DbAction/Event/DbActionEventExpeditionTrade.h"
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Convoy;
using Database::EventWorldExpedition;
using Database::GameDate;
using Database::GoodsContainer;
using Database::Port;
using Database::World;
using Database::kGoodCount;
using Shared::DbActionEventExpeditionTrade;

// The port's scale counts its four largest ports, up to this sum.
constexpr std::size_t kScalePorts = 4;
// Four ports of size 2 already reach this sum, so larger ones no longer thin out the rates.
constexpr std::uint32_t kMostPortScale = 8;
// The daily rates: per level 3 parts of the world's daily demand in ten per port scale, 6 for
// good 19; the stocks and demand grow by a tenth of a rate a day, up to five rates.
constexpr std::uint64_t kRatePerLevel = 3;
constexpr std::uint32_t kDoubleRateGood = 19;
constexpr std::uint64_t kDoubleRatePerLevel = 6;
constexpr std::uint64_t kRateDivisor = 10;
// Serves as the limit for a port's stock and demand, and again as the full amount against which a
// trade's effect on development is measured.
constexpr std::uint64_t kStockRates = 5;
// A port's development wanes a hundredth a day, never below this.
constexpr float kDailyDecline = 0.01f;
constexpr float kLeastDevelopment = 1.01f;

// Goods the expeditions never sell to make room.
constexpr std::array<std::uint32_t, 3> kKeptGoods = {10, 18, 19};
constexpr std::int64_t kPercent = 100;
// The limit of a signed 32-bit amount, although the sums here are kept in 64 bits.
constexpr std::int64_t kMostMoney = std::numeric_limits<std::int32_t>::max();

// The hull wear's spread: 1025 to 1075 thousandths of the steps.
constexpr std::uint64_t kWearBase = 1025;
// The remainder is 0 to 50, which is why the spread is 51 for a range of 50.
constexpr std::uint32_t kWearSpread = 51;
constexpr std::uint64_t kWearDivisor = 1000;

// The steps between the stages.
constexpr std::uint32_t kTradeToReturn = 2;
// Half a day, at 256 steps a day.
constexpr std::uint32_t kReturnToReport = 128;

// The trader's finished expeditions kept for his reports.
constexpr std::size_t kKeptExpeditions = 5;

// A discovery comes every 10240 to 17919 steps.
constexpr std::uint32_t kDiscoveryBase = 10240;
// The same range as for a world's first discovery in EventSendActions.cpp.
constexpr std::uint32_t kDiscoverySpread = 7680;
constexpr std::uint32_t kDrawMask = 0xFFFF;


// Stops at the largest 32-bit value instead of wrapping round to a small one.
std::uint32_t clampU32(std::uint64_t value)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t stepsSince(std::uint32_t now, std::uint32_t then)
{
    // A later or equal "then" gives 0; the unsigned subtraction would otherwise wrap to a huge
    // number of steps.
    return now > then ? now - then : 0;
}

// A good's price at a percentage of its standard price, in whole units.
std::int64_t expeditionPrice(const Shared::DataMgr& rules, std::uint32_t good, std::uint8_t percent)
{
    // Widened before multiplying, so the product cannot overflow 32 bits. The division drops the
    // fraction: a standard price of 33 at 50 percent gives 16.
    return std::int64_t{rules.goodsPrices.standardPrice(good)} * percent / kPercent;
}

// Only the top is limited, so a debt passes through and is reduced by the takings.
std::int64_t addTakings(std::int64_t money, std::int64_t takings)
{
    return std::min(money + takings, kMostMoney);
}

// The cargo's free room; none when it holds more than its capacity.
std::uint32_t freeRoom(const GoodsContainer& cargo)
{
    return cargo.capacity() > cargo.total() ? cargo.capacity() - cargo.total() : 0;
}

// Gives the first port with this definition index, or null when the world has none; callers have
// to expect null.
Port* portOf(const World& world, std::uint8_t index)
{
    for (const auto& port : world.ports()) {
        if (port && port->definitionIndex() == index) {
            return port.get();
        }
    }
    return nullptr;
}

// The day's demand of each town with a market for the good, summed.
std::uint64_t worldDailyDemand(const World& world, std::uint32_t good)
{
    std::int64_t sum = 0;
    for (const auto& town : world.towns()) {
        const Database::TradeContainer* market = town ? town->market() : nullptr;
        if (market == nullptr) {
            continue;
        }
        const Database::TradeContainer::Thresholds thresholds = market->stockThresholds(good);
        // With thresholds of 40 and 65 a town adds 25. The sum is signed because a town whose
        // second threshold is the lower one takes away from it; the total is then held at 0 or
        // above.
        sum += std::int64_t{thresholds[1]} - thresholds[0];
    }
    return static_cast<std::uint64_t>(std::max<std::int64_t>(sum, 0));
}

// The port's stock of a good grows by a tenth of the rate a day, up to five rates.
std::uint32_t grownStock(std::uint32_t stock, std::uint64_t days, std::uint64_t rate)
{
    // A stock of 100 at rate 50 grows by 15 in 3 days to 115, and cannot pass 250. The limit also
    // cuts a stock that is already above it, so a rate of 0 leaves a stock of 0.
    return clampU32(std::min(std::uint64_t{stock} + days * rate / kRateDivisor, kStockRates * rate));
}

// A purchase at the port: its stock falls, the money pays, the cargo's average price takes the cost.
struct Purchase {
    Port& port;
    GoodsContainer& cargo;
    std::int64_t& money;
    DbActionEventExpeditionTrade& report;
    ExpeditionTradeFigures& figures;
    std::array<std::int64_t, 2> prices;

    // Checks neither money nor room: the caller has to bound the amount by both first. A zero
    // amount or an invalid good changes nothing, which also keeps the average below from dividing
    // by zero.
    void buy(std::size_t i, std::uint32_t amount)
    {
        const std::uint32_t good = port.goodsA()[i];
        if (amount == 0 || !GoodsContainer::isGood(good)) {
            return;
        }
        const std::int64_t cost = std::int64_t{amount} * prices[i];
        port.amountsA()[i] -= std::min(port.amountsA()[i], amount);
        money -= cost;
        const std::uint32_t before = cargo.amount(good);
        const std::uint32_t after = clampU32(std::uint64_t{before} + amount);
        // The new average weighs old stock against cost: 10 units at 20 plus 5 units for 150 give
        // 350 / 15, about 23.3 each.
        const float price =
            (cargo.price(good) * static_cast<float>(before) + static_cast<float>(cost)) / static_cast<float>(after);
        cargo.setGoods(good, after, price);
        report.addGood(amount, good, clampU32(static_cast<std::uint64_t>(std::max<std::int64_t>(cost, 0))));
        figures.bought[i] += amount;
    }
};

// The port buys what the cargo holds of its imports, up to its demand.
std::int64_t sellImports(const Shared::DataMgr& rules, Port& port, GoodsContainer& cargo,
                         DbActionEventExpeditionTrade& report, ExpeditionTradeFigures& figures)
{
    std::int64_t takings = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::uint32_t good = port.goodsB()[i];
        // With 30 in the hold and a demand of 20, 20 are sold, 10 stay aboard and the demand falls
        // to 0. Cargo and demand are reduced at once, so the second good sees what the first one
        // left.
        const std::uint32_t amount = std::min(cargo.amount(good), port.pairB()[i]);
        if (amount == 0) {
            continue;
        }
        const std::int64_t value = amount * expeditionPrice(rules, good, rules.goodsPrices.expeditionRequest);
        port.pairB()[i] -= amount;
        cargo.removeGoods(good, amount);
        takings += value;
        report.addGood(amount, good, clampU32(static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0))));
        figures.sold[i] += amount;
    }
    return takings;
}

// The expedition buys the port's export goods, a pair first, then each on its own.
void buyExports(const Shared::DataMgr& rules, World& world, EventWorldExpedition& expedition, Port& port,
                GoodsContainer& cargo, std::int64_t& money, DbActionEventExpeditionTrade& report,
                ExpeditionTradeFigures& figures)
{
    const std::uint8_t offer = rules.goodsPrices.expeditionOffer;
    const std::array<std::int64_t, 2> prices = {expeditionPrice(rules, port.goodsA()[0], offer),
                                                expeditionPrice(rules, port.goodsA()[1], offer)};
    Purchase purchase{port, cargo, money, report, figures, prices};
    // Bounded by half the whole capacity rather than by the free room, since makeExpeditionRoom
    // may still sell other cargo to make space.
    std::uint32_t pairs = std::min({cargo.capacity() / 2, port.amountsA()[0], port.amountsA()[1]});
    // Goods without a price cost nothing: the money then bounds nothing.
    const std::int64_t pairPrice = purchase.prices[0] + purchase.prices[1];
    // With prices of 30 and 20 and 1000 in money, 20 pairs are affordable. Multiplying in 64 bits
    // keeps a large count from overflowing.
    if (pairPrice > 0 && std::int64_t{pairs} * pairPrice > money) {
        pairs = static_cast<std::uint32_t>(std::max<std::int64_t>(money / pairPrice, 0));
    }
    // Has to come before the purchases: it may lower the pairs to what fits and adds its sales to
    // the money. That extra money buys no further pairs, but the single purchases below can use
    // it.
    makeExpeditionRoom(rules, pairs, money, expedition, report);
    purchase.buy(0, pairs);
    purchase.buy(1, pairs);

    // Spends what the pairs left over. The first good goes first and can use up the room and the
    // money before the second has its turn.
    for (std::size_t i = 0; i < 2; ++i) {
        if (money >= purchase.prices[i]) {
            std::uint64_t more = std::min(freeRoom(cargo), port.amountsA()[i]);
            if (purchase.prices[i] > 0) {
                more = std::min<std::uint64_t>(more, static_cast<std::uint64_t>(money / purchase.prices[i]));
            }
            purchase.buy(i, static_cast<std::uint32_t>(more));
        }
        const std::uint32_t good = port.goodsA()[i];
        // Stands outside the money test, so it runs even when nothing was bought, and it passes
        // all the cargo holds of the good, not just this purchase.
        reduceWorldImport(world, good, cargo.amount(good));
    }
}

// The cargo's fill in percent, rounded up; 100 when it holds more than its capacity.
std::uint8_t fillPercent(const GoodsContainer& cargo)
{
    const std::uint64_t total = cargo.total();
    const std::uint64_t capacity = cargo.capacity();
    if (total > capacity) {
        return 100;
    }
    // Here the total is 0 as well, since a larger one has returned 100 above; the check guards the
    // division.
    if (capacity == 0) {
        return 0;
    }
    // Adding capacity - 1 rounds up, so a single unit in a hold of 300 shows as 1 percent, not as
    // empty.
    return static_cast<std::uint8_t>((total * 100 + capacity - 1) / capacity);
}

bool harbourTown(const Database::Town& town)
{
    return (town.stickyFlags() & (Database::Town::kRiverTown | Database::Town::kNoHarbour)) == 0;
}

// Where a returning convoy sails: the town it was told to come back to, else its owner's home
// town when that has a harbour on the sea, else the nearest such town to the home town.
Database::Town* returnTown(const World& world, const Convoy& convoy, const Database::Trader* owner)
{
    // The ordered town is taken without asking for a harbour. If no town has that index, the
    // search goes on with the home town.
    if (convoy.townIndex() != Convoy::kNoTown) {
        for (const auto& town : world.towns()) {
            if (town && town->index == convoy.townIndex()) {
                return town.get();
            }
        }
    }
    Database::Town* home = owner != nullptr ? owner->homeTown.get() : nullptr;
    // Without an owner or a home town the answer is null, and no other town is looked for.
    if (home == nullptr || harbourTown(*home)) {
        return home;
    }
    const Database::SeaMapCell from = home->mapNode.cell();
    Database::Town* nearest = nullptr;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const auto& town : world.towns()) {
        if (!town || !harbourTown(*town)) {
            continue;
        }
        const Database::SeaMapCell cell = town->mapNode.cell();
        const std::int64_t dx = std::int64_t{cell.x} - from.x;
        const std::int64_t dy = std::int64_t{cell.y} - from.y;
        // Squared distances are enough to compare. The strict test keeps the earlier listed town
        // on a tie, and with no harbour town at all the result stays null.
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = town.get();
        }
    }
    return nearest;
}

} // namespace

std::uint32_t expeditionPortScale(const World& world)
{
    std::vector<std::uint32_t> levels;
    for (const auto& port : world.ports()) {
        if (port) {
            levels.push_back(port->size());
        }
    }
    const std::size_t counted = std::min(levels.size(), kScalePorts);
    // Only the leading entries need sorting. Levels 3, 1, 2, 2, 1 give 3 + 2 + 2 + 1 = 8; with
    // fewer than four ports all of them count.
    std::partial_sort(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(counted), levels.end(),
                      std::greater<>());
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < counted; ++i) {
        sum += levels[i];
    }
    return std::min(sum, kMostPortScale);
}

// Brings stocks, demand and development up to the present and returns the five-rate limits, which
// raiseExpeditionPortDevelopment later divides by. The rates are worked out on each call, the port
// itself changes only once a full day has passed.
ExpeditionRates updateExpeditionPort(Port& port, std::uint32_t portScale)
{
    ExpeditionRates rates;
    const World* world = port.world();
    if (world == nullptr) {
        return rates;
    }
    // A world of ports without levels (a damaged record) sets no rates.
    const std::uint64_t divisor = kRateDivisor * portScale;
    std::array<std::uint64_t, 2> exportRate = {};
    std::array<std::uint64_t, 2> importRate = {};
    // A divisor of 0 skips the loop and leaves the rates at 0, which avoids the division.
    for (std::size_t i = 0; i < 2 && divisor != 0; ++i) {
        const std::uint32_t good = port.goodsA()[i];
        const std::uint64_t perLevel = good == kDoubleRateGood ? kDoubleRatePerLevel : kRatePerLevel;
        // For a port of size 2, a scale of 8 and a daily demand of 400 this is 3 * 2 * 400 / 80 =
        // 30: the stock grows by 3 a day up to 150. Good 19 has its higher rate as an export only;
        // the import line uses the plain one.
        exportRate[i] = perLevel * port.size() * worldDailyDemand(*world, good) / divisor;
        importRate[i] = kRatePerLevel * port.size() * worldDailyDemand(*world, port.goodsB()[i]) / divisor;
    }
    const std::uint32_t now = world->worldTime();
    const std::uint32_t since = stepsSince(now, port.visit());
    // Under a day nothing is touched, the visit step included, so short intervals add up until a
    // day is full. For a port whose visit is 0 the whole world time counts, which can fill its
    // stock to the limit at once.
    if (since >= GameDate::kStepsPerDay) {
        const std::uint64_t days = since / GameDate::kStepsPerDay;
        for (std::size_t i = 0; i < 2; ++i) {
            port.amountsA()[i] = grownStock(port.amountsA()[i], days, exportRate[i]);
            port.pairB()[i] = grownStock(port.pairB()[i], days, importRate[i]);
        }
        // Part days are dropped here: after 600 steps two days are credited and the remaining 88
        // steps are lost.
        port.setVisit(now);
        // A development of 1.50 falls to 1.30 in 20 days. One that lies below the floor is raised
        // to it.
        port.setLevel(std::max(port.relSize() - kDailyDecline * static_cast<float>(days), kLeastDevelopment));
    }
    for (std::size_t i = 0; i < 2; ++i) {
        rates.exports[i] = kStockRates * exportRate[i];
        rates.imports[i] = kStockRates * importRate[i];
    }
    return rates;
}

void raiseExpeditionPortDevelopment(Port& port, const ExpeditionTradeFigures& figures, float factor)
{
    float development = port.relSize();
    for (std::size_t i = 0; i < 2; ++i) {
        // A rate of 0 adds nothing and must not become a divisor. With a factor of 0.5, selling 60
        // against a limit of 150 adds 0.2.
        if (figures.rates.imports[i] != 0) {
            development += factor * static_cast<float>(figures.sold[i]) / static_cast<float>(figures.rates.imports[i]);
        }
        if (figures.rates.exports[i] != 0) {
            development +=
                factor * static_cast<float>(figures.bought[i]) / static_cast<float>(figures.rates.exports[i]);
        }
    }
    port.setLevel(development);
}

void wearExpeditionShips(ServerData& server, Convoy& convoy, std::uint32_t steps)
{
    // Drawn once for the convoy, so its ships share the same worn steps and differ just by their
    // type's wear. A trip of 1000 steps counts as 1025 to 1075.
    const std::uint64_t spread = kWearBase + server.random().nextUInt32() % kWearSpread;
    const std::uint64_t wornSteps = std::uint64_t{steps} * spread / kWearDivisor;
    // Far beyond any hull: the wear's sum stays within 32 bits.
    constexpr std::uint64_t kMostWear = std::numeric_limits<std::uint32_t>::max() - Database::Ship::kWearUnit;
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            const std::uint64_t wear = wornSteps * server.seaMap().wearPerStep(ship->type());
            ship->applyWear(static_cast<std::uint32_t>(std::min(wear, kMostWear)));
        }
    }
    // Comes after the loop, so that the convoy's condition is refreshed from ships that are
    // already worn.
    convoy.updateCondition();
}

// Takes amount as a count of pairs and may lower it, while money can only grow from the sales. For
// 50 pairs with room for 30 units, 70 are short; if selling frees 40, the remaining 30 cost 15
// pairs, and 35 pairs fill exactly those 70 units. Without a convoy or cargo both values stay as
// they are.
void makeExpeditionRoom(const Shared::DataMgr& rules, std::uint32_t& amount, std::int64_t& money,
                        EventWorldExpedition& expedition, DbActionEventExpeditionTrade& report)
{
    Convoy* convoy = expedition.convoy();
    GoodsContainer* cargo = convoy != nullptr ? convoy->cargo() : nullptr;
    if (cargo == nullptr) {
        return;
    }
    const std::uint64_t wanted = 2 * std::uint64_t{amount};
    const std::uint64_t room = freeRoom(*cargo);
    if (room >= wanted) {
        return;
    }
    std::uint64_t shortfall = wanted - room;
    // Goods are sold in the order of their numbers, not by price, and the loop ends as soon as the
    // room is enough.
    for (std::uint32_t good = 0; good < kGoodCount && shortfall > 0; ++good) {
        if (std::find(kKeptGoods.begin(), kKeptGoods.end(), good) != kKeptGoods.end()) {
            continue;
        }
        const auto sold = static_cast<std::uint32_t>(std::min<std::uint64_t>(cargo->amount(good), shortfall));
        if (sold == 0) {
            continue;
        }
        const std::int64_t value = sold * expeditionPrice(rules, good, rules.goodsPrices.expeditionStandard);
        cargo->removeGoods(good, sold);
        money = addTakings(money, value);
        report.addGood(sold, good, clampU32(static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0))));
        shortfall -= sold;
    }
    if (shortfall > 0) {
        // Half the shortfall, rounded up, because a pair takes two units: 31 units short cost 16
        // pairs. The limit keeps the unsigned count from falling below 0.
        amount -= static_cast<std::uint32_t>(std::min<std::uint64_t>((shortfall + 1) / 2, amount));
    }
}

void reduceWorldImport(World& world, std::uint32_t good, std::uint32_t amount)
{
    constexpr std::int64_t kImportFloor = -1000;
    for (const auto& event : world.worldEvents()) {
        // Events of other classes, and empty entries, give null here and are passed over. Only the
        // first import event for the good is changed.
        auto* import = dynamic_cast<Database::EventWorldImport*>(event.get());
        if (import != nullptr && import->good == good) {
            import->balance = static_cast<std::int32_t>(std::max(std::int64_t{import->balance} - amount, kImportFloor));
            return;
        }
    }
}

// The order of the steps matters: the update of the port precedes the trade, sales precede
// purchases so that the takings can pay for them, and the trade action is built last so that it
// carries the final figures.
void arriveAtExpeditionPort(ServerData& server, World& world, EventWorldExpedition& expedition)
{
    const Shared::DataMgr& rules = server.rules();
    const std::uint32_t now = world.worldTime();
    Database::Trader* trader = expedition.trader();
    Convoy* convoy = expedition.convoy();

    Port* port = portOf(world, expedition.secondByte());
    ExpeditionTradeFigures figures;
    if (port != nullptr) {
        // Has to be read before the update below, which can set the visit step and would make a
        // new port look known.
        const bool unknown = port->visit() == 0;
        figures.rates = updateExpeditionPort(*port, expeditionPortScale(world));
        if (unknown) {
            queueAction(server,
                        new ServerActionDbUpdate<Shared::DbActionEventExpeditionDiscover>(server, trader, port));
            sendVideo(server.context(), trader, Video::ExpeditionNewPort, port->definitionIndex());
        }
    } else {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventExpeditionPosition>(
                                server, &world, expedition.position(),
                                Shared::DbActionEventExpeditionPosition::kNoPort));
    }
    if (convoy != nullptr) {
        // The outward journey is charged in full, from the start up to now.
        wearExpeditionShips(server, *convoy, stepsSince(now, expedition.startTime()));
    }

    // The report's lines are gathered here and handed to the action once the port's figures are final.
    DbActionEventExpeditionTrade report(&expedition, port, 0, 0.0f, 0, 0);
    const std::int64_t before = trader != nullptr ? trader->money() : 0;
    std::int64_t money = before;
    GoodsContainer* cargo = convoy != nullptr ? convoy->cargo() : nullptr;
    if (port != nullptr && cargo != nullptr) {
        money = addTakings(money, sellImports(rules, *port, *cargo, report, figures));
        // Checked after the sales: a trader still in debt then buys nothing, though his imports
        // have been sold.
        if (money > 0) {
            buyExports(rules, world, expedition, *port, *cargo, money, report, figures);
        }
    }
    // One net booking for the whole trade: starting with 1000, taking 300 and spending 900 books
    // -600.
    const std::int32_t change = clampMoney(money - before);
    if (trader != nullptr) {
        trader->addMoney(change, static_cast<std::uint32_t>(MoneyCategory::Unbooked));
    }
    if (port != nullptr) {
        // Runs after the buying, when the traded amounts are known, and before the action below
        // reads the port's development.
        raiseExpeditionPortDevelopment(*port, figures, rules.regions.portSizeFactor);
    }

    auto* trade = new ServerActionDbUpdate<DbActionEventExpeditionTrade>(
        server, &expedition, port, port != nullptr ? port->visit() : 0, port != nullptr ? port->relSize() : 0.0f,
        cargo != nullptr ? fillPercent(*cargo) : std::uint8_t{0},
        static_cast<std::uint32_t>(change));
    for (std::size_t entry = 0; entry < DbActionEventExpeditionTrade::kEntries; ++entry) {
        // Copies the gathered lines entry by entry; each entry position stands for one good of
        // kGoods, so amounts and values have to be read at the same index.
        trade->addGood(report.amounts()[entry], DbActionEventExpeditionTrade::kGoods[entry], report.values()[entry]);
    }
    queueAction(server, trade);
    expedition.setDueTime(now + kTradeToReturn);
}

void returnFromExpedition(ServerData& server, World& world, EventWorldExpedition& expedition)
{
    const std::uint32_t now = world.worldTime();
    // Bounds given the wrong way round are read as the band between them.
    const Shared::SeaMapData& band = server.rules().seaMapMovement;
    const std::uint32_t lower = std::min(band.expeditionYMin, band.expeditionYMax);
    const std::uint32_t upper = std::max(band.expeditionYMin, band.expeditionYMax);
    // Both ends can be drawn: bounds of 40 and 60 give rows 40 to 60. The + 1 also keeps the
    // divisor at 1 when the bounds are equal.
    const auto row = static_cast<std::uint16_t>(lower + server.random().nextUInt32() % (upper - lower + 1));
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventExpeditionReturn>(
                            server, &expedition, Database::SeaMapCell{0, row}, now));
    if (Convoy* convoy = expedition.convoy()) {
        // Adds half the steps since the start to the wear already charged at the arrival.
        wearExpeditionShips(server, *convoy, stepsSince(now, expedition.startTime()) / 2);
        // Without a town to sail to, no move is queued, but the expedition still goes on to its
        // next stage.
        if (Database::Town* town = returnTown(world, *convoy, expedition.trader())) {
            queueAction(server, new ServerActionConvoyMove(server, convoy, town, town->mapNode.cell()));
        }
    }
    expedition.setDueTime(now + kReturnToReport);
}

void finishExpedition(ServerData& server, World& world, EventWorldExpedition& expedition)
{
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventExpeditionInfo>(server, &expedition));
    Database::Trader* trader = expedition.trader();
    // Computer traders get no message; the trimming below applies to them too.
    if (Database::isHumanPlayer(trader)) {
        const Convoy* convoy = expedition.convoy();
        sendUserMessage(server.context(), trader, 0, UserMessage::ExpeditionReturned, 0,
                        convoy != nullptr ? static_cast<std::int32_t>(convoy->id()) : 0);
    }
    // The trader's finished expeditions, newest first (the later listed first on equal starts).
    std::vector<std::tuple<std::uint32_t, std::size_t, EventWorldExpedition*>> finished;
    const auto& events = world.worldEvents();
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Gathers the same trader's expeditions that are reported or at a stage beyond kReturned,
        // so one still under way is not counted.
        auto* other = dynamic_cast<EventWorldExpedition*>(events[i].get());
        if (other != nullptr && other->trader() == trader &&
            (other->stage() == EventWorldExpedition::kReported || other->stage() > EventWorldExpedition::kReturned)) {
            finished.emplace_back(other->startTime(), i, other);
        }
    }
    if (finished.size() > kKeptExpeditions) {
        // Sorts by start step, then by list position. Positions are unique, so the pointers in the
        // tuples are never compared.
        std::sort(finished.begin(), finished.end(), std::greater<>());
        // Index 5 is the sixth newest. With starts of 100 to 600 in steps of 100, the one from 100
        // goes. One call removes a single expedition, even when more than six have gathered.
        EventWorldExpedition* oldest = std::get<2>(finished[kKeptExpeditions]);
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventExpeditionDestroy>(server, &world, oldest));
    }
    expedition.setDueTime(0);
}

void runDiscovery(ServerData& server, World& world, Database::EventWorldDiscovery& discovery)
{
    Port* found = nullptr;
    std::uint32_t smallest = 0;
    for (const auto& port : world.ports()) {
        if (!port || port->visit() != 0) {
            continue;
        }
        // Each unvisited port gets one draw of 16 bits and the smallest wins, so they all have the
        // same chance apart from ties, which go to the port listed first.
        const std::uint32_t draw = server.random().nextUInt32() & kDrawMask;
        if (found == nullptr || draw < smallest) {
            found = port.get();
            smallest = draw;
        }
    }
    if (found == nullptr) {
        // The due step is cleared before the record is handed to the action that destroys it, so
        // the record is not touched afterwards.
        discovery.setDueTime(0);
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventWorldDestroy>(server, &world, &discovery));
        return;
    }
    // The leading computer merchant, looked for from the end of the list.
    Database::Trader* discoverer = nullptr;
    float best = -1.0f;
    Database::Trader* firstFound = nullptr;
    const auto& traders = world.traders();
    // The test comes before the decrement, so the unsigned index runs from the last entry to 0
    // without wrapping. Going backwards with a strict comparison, the later listed merchant wins a
    // tie in standing.
    for (std::size_t i = traders.size(); i-- > 0;) {
        Database::Trader* trader = traders[i].get();
        if (trader == nullptr || trader->kind != Database::Trader::kComputerMerchant) {
            continue;
        }
        if (firstFound == nullptr) {
            firstFound = trader;
        }
        if (trader->standing() > best) {
            best = trader->standing();
            discoverer = trader;
        }
    }
    if (discoverer == nullptr) {
        // Used when no standing was above -1: the merchant nearest the end of the list takes the
        // discovery. With no computer merchant in the world this stays null.
        discoverer = firstFound;
    }
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventExpeditionDiscover>(server, discoverer, found));
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventExpeditionPosition>(
                            server, &world, found->cell(), found->definitionIndex()));
    // Plans the next discovery, so the event repeats until a run finds no unvisited port.
    discovery.setDueTime(world.worldTime() + kDiscoveryBase + server.random().nextUInt32() % kDiscoverySpread);
}

} // namespace Server::DbAccess
