/*
 * Runs the automatic trade routes of convoys and the market trades of an office's store keeper. On
 * a route, the arrival step sells and may start a repair; the later trade step buys by the stop's
 * orders, chooses the stop to follow, buys ahead for the stops to come and departs. Both steps
 * answer through the due time, which they push forward for another run or set to 0 to end. Sales
 * and purchases reach the convoy or cart train through a common carrier, so one set of rules
 * serves both. The route's current stop is shared state whose timing matters: it names the traded
 * stop during sales and purchases, and must already name the next one when buying ahead starts.
 */
#include "server/Trade/TradeRoutes.h"

#include "database/Events/EventTownStoreKeeper.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Mover.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoyMovement.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Trade/MarketTrade.h"
#include "server/Trade/TraderRules.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeError.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeOrder.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Map/RouteMgr.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Server::DbAccess {

namespace {

using Database::AutoTradeLogic;
using Database::AutoTradeStop;
using Database::GameDate;
using Database::GoodsContainer;
using Database::TradeContainer;
using OrderCode = AutoTradeStop::OrderCode;
using RouteValue = AutoTradeLogic::Value;

// Order modes (the convoy's state word).
constexpr std::uint32_t kOrderNone = Shared::kOrderNone;
constexpr std::uint32_t kOrderComputerTrading = Shared::kOrderTradingA;
// Activity states (its mode word).
constexpr std::uint32_t kRepairing = Shared::kInPortRepairing;
constexpr std::uint32_t kTrading = Shared::kInPortReadyToLeave;
constexpr std::uint32_t kFree = Shared::kInPortIdle;

// The route's error codes as the clients are told them.
constexpr std::uint8_t kErrorCleared = 0;
constexpr std::uint8_t kErrorStopped = 1;
constexpr std::uint8_t kErrorCannotLeave = 2;
constexpr std::uint8_t kErrorContinued = 3;

// The notice bit that says the route stopped.
constexpr std::uint8_t kRouteStopped = 0x8;

// A stop's per-good actions.
constexpr std::uint32_t kAutomatic = 1;
constexpr std::uint32_t kByOrder = AutoTradeStop::kActive;

// Town flags read here.

// The repair begins this many steps after the arrival.
constexpr std::uint32_t kRepairStartDelay = 16;
// A convoy below this condition is repaired at a stop that asks for it.
constexpr float kRepairCondition = 0.85f;

// The route's figures (see the route record): purchases, sales, repairs, units loaded and unloaded.
constexpr RouteValue kBought = RouteValue::A;
constexpr RouteValue kSold = RouteValue::B;
constexpr RouteValue kRepairs = RouteValue::E;
constexpr RouteValue kLoaded = RouteValue::G;
constexpr RouteValue kUnloaded = RouteValue::H;

// Market trades of the route and of a store keeper are booked as the market's purchases and sales.
constexpr MoneyCategory kPurchases = MoneyCategory::TradeC;
constexpr MoneyCategory kSales = MoneyCategory::TradeD;

using ErrorAction = ServerActionDbUpdate<Shared::DbActionAutoTradeError>;
using OrderAction = ServerActionDbUpdate<Shared::DbActionAutoTradeOrder>;

// Brings signed amounts into the unsigned range: -5 becomes 0, and a value above the largest
// 32-bit number becomes that number instead of wrapping.
std::uint32_t atLeastZero(std::int64_t value)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

// The smallest 32-bit value has no positive counterpart, and negating it would overflow, so it
// becomes the largest value, one short of the exact result.
std::int32_t negated(std::int32_t value)
{
    return value == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -value;
}

bool barredFromRivers(const Database::Convoy& convoy)
{
    return (convoy.flagWord() & Database::Convoy::kShipLacksFlagBit) != 0;
}

// A stop the convoy could reach at all: a market, not disabled, no river for a convoy barred from
// rivers. A frozen harbour or a blockade may keep it from the stop for now.
bool stopReachable(const AutoTradeStop* stop, const Database::Convoy& convoy)
{
    const Database::Town* town = stop != nullptr ? stop->town() : nullptr;
    return town != nullptr && town->market() != nullptr && !stop->flagB() &&
           !(barredFromRivers(convoy) && (town->stickyFlags() & Database::Town::kRiverTown) != 0);
}

void addToSyncSet(ServerData& server, Database::Convoy& convoy)
{
    // The server may have no sync set at the moment; the convoy is then simply not added.
    if (SyncSet* set = server.clients().syncSet()) {
        set->addConvoy(&convoy);
    }
}

void queueError(ServerData& server, Database::Convoy& convoy, std::uint8_t code)
{
    queueAction(server, new ErrorAction(server, &convoy, nullptr, code));
}

// A reported error is taken back once the route runs again.
void clearError(ServerData& server, Database::Convoy& convoy)
{
    // Reads the route without a null check, so it may be called only after routeUsable has
    // returned true. Nothing is queued while no error stands, which spares the clients a message
    // at each departure.
    if (convoy.autoTradeLogic()->byteJ() != kErrorCleared) {
        queueError(server, convoy, kErrorCleared);
    }
}

// What every step of the route needs: a cargo, an owner and the owner's world.
Database::World* tradingWorld(const Database::Convoy& convoy)
{
    // A null result tells the callers to give up. The helpers that read the world's time or the
    // owner's money rely on this check having been made first.
    const Database::Trader* owner = convoy.owner();
    if (convoy.cargo() == nullptr || owner == nullptr) {
        return nullptr;
    }
    return owner->world.get();
}

// Requires an owner with a world, which tradingWorld establishes.
std::uint32_t now(const Database::Convoy& convoy) { return convoy.owner()->world->worldTime(); }

// The clients get the target with the departure; see leavePortFor.
bool departFor(ServerData& server, Database::Convoy& convoy, Database::Town* town)
{
    return leavePortFor(server, convoy, town);
}

// An order of a stop that the owner's missing office cannot carry out goes back to the clients
// as the market order of the same amount and price.
void reportOfficeOrder(ServerData& server, AutoTradeLogic& route, std::uint8_t stopIndex, std::uint32_t good,
                       Shared::DbActionAutoTradeOrder::Kind kind, const AutoTradeStop::Order& order)
{
    queueAction(server, new OrderAction(server, &route, stopIndex, static_cast<std::uint8_t>(good), kind, order.amount,
                                        order.price));
}

// Whether a good's buy side asks for something.
bool wantsToBuy(const AutoTradeStop& stop, std::uint32_t good)
{
    return stop.getOrder(good, AutoTradeStop::kFirstHalf).amount > 0;
}

bool wantsToSell(const AutoTradeStop& stop, std::uint32_t good)
{
    return stop.getOrder(good, AutoTradeStop::kSecondHalf).amount > 0;
}

// An overloaded hold counts as full too, and so does one with a capacity of 0.
bool isFull(const GoodsContainer& cargo) { return cargo.total() >= cargo.capacity(); }

std::uint32_t keepAmount(const Database::Office& office, std::uint32_t good)
{
    // An office without a store keeper holds nothing back, so its whole stock may be loaded.
    return office.storeKeeper ? atLeastZero(office.storeKeeper->getKeepAmount(good)) : 0;
}

// The repair a stop gives a worn convoy: paid now, the ships worked on for the convoy's repair days.
bool startRepair(RuleContext& context, Database::Convoy& convoy, const AutoTradeStop& stop, Database::Town& town)
{
    // The repair needs the stop's own request, a shipyard in the town, a condition below 0.85 and
    // ships that can be repaired at all. A false result leaves convoy and money untouched, and the
    // caller goes on with the normal stay in port.
    if (!stop.flagA() || !town.shipYard || Shared::DbAccess::convoyCondition(convoy) >= kRepairCondition ||
        !Shared::DbAccess::canRepairConvoy(convoy)) {
        return false;
    }
    const std::int32_t cost = Shared::DbAccess::convoyRepairCost(convoy);
    changeMoney(*convoy.owner(), MoneyCategory::ShipCosts, context, negated(cost), false);
    convoy.autoTradeLogic()->addToValue(kRepairs, static_cast<std::uint32_t>(cost));
    convoy.setMode(kRepairing);
    // The repair days become a point in world time that all ships share: three days starting at
    // step 1000 end at 1000 plus three times the steps of a day.
    const std::uint32_t end = Shared::DbAccess::convoyRepairTime(convoy) * GameDate::kStepsPerDay + now(convoy);
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            ship->setValueQ(end);
        }
    }
    return true;
}

// The goods a stop further on needs of good i, as far as the cargo can bring them: its automatic
// need, and with office orders what its office order asks beyond the cargo.
std::uint32_t aheadNeed(ServerData& server, const GoodsContainer& cargo, const AutoTradeStop& later,
                        std::uint32_t good, std::int32_t days, bool officeOrders)
{
    const Database::Town& town = *later.town();
    const TradeContainer& market = *town.market();
    const Shared::DataMgr& rules = server.rules();
    // The need is what the town eats until the arrival plus its threshold, less what it will have
    // by then. With a count of 2000, consumption 50, 4 days and barrel size 10, 400 are eaten; a
    // threshold of 100 makes the need 500. With 150 in the market, 50 on the way and 100 aboard,
    // 200 remain to be bought.
    if (later.activity(good) == kAutomatic) {
        const std::uint64_t barrel = rules.tradeSystem.barrelSize;
        // Without a barrel size the town's consumption counts for nothing, only its threshold.
        const std::uint64_t eaten =
            barrel == 0 ? 0
                        : std::uint64_t{market.countValue()} * rules.tradeSystem.consumption[good] *
                              static_cast<std::uint64_t>(std::max(days, 0)) / 100 / barrel;
        const std::uint64_t need = eaten + market.stockThresholds(good)[1];
        // Goods already aboard or on their way to the town are counted, so that the same gap is
        // not filled twice.
        const std::uint64_t have = std::uint64_t{market.amount(good)} +
                                   server.seaMap().incomingFor(town.index).amounts[good] + cargo.amount(good);
        return have < need ? atLeastZero(static_cast<std::int64_t>(need - have)) : 0;
    }
    if (officeOrders && later.activity(good) == kByOrder) {
        const AutoTradeStop::Order order = later.getOrder(good, AutoTradeStop::kSecondHalf);
        // Just the order that delivers into an office asks for goods ahead of time; a sale by
        // order to the later market yields 0 here.
        if (order.code == OrderCode::SecondNegative) {
            return atLeastZero(std::int64_t{order.amount} - cargo.amount(good));
        }
    }
    return 0;
}

} // namespace

// A carrier stands for a convoy or, without one, for a cart train. The train is read without a
// further check, so one of the two has to be set when a carrier is used.
Database::GoodsContainer* RouteCarrier::cargo() const
{
    return m_convoy != nullptr ? m_convoy->cargo() : m_trek->cargo();
}

Database::Trader* RouteCarrier::owner() const
{
    return m_convoy != nullptr ? m_convoy->owner() : m_trek->owner();
}

Database::AutoTradeLogic* RouteCarrier::route() const
{
    return m_convoy != nullptr ? m_convoy->autoTradeLogic() : m_trek->autoTradeLogic();
}

Database::Town* RouteCarrier::town() const
{
    return m_convoy != nullptr ? m_convoy->getTown() : m_trek->location();
}

std::uint32_t RouteCarrier::intoOffice(std::uint32_t amount, Database::Office& office, std::uint32_t good) const
{
    return m_convoy != nullptr ? moveConvoyToOffice(amount, office, *m_convoy, good)
                               : moveTrekToOffice(amount, office, *m_trek, good);
}

std::uint32_t RouteCarrier::outOfOffice(std::uint32_t amount, Database::Office& office, std::uint32_t good) const
{
    return m_convoy != nullptr ? moveOfficeToConvoy(amount, office, *m_convoy, good)
                               : moveOfficeToTrek(amount, office, *m_trek, good);
}

// Yields how many goods, counted from good 0, the trader's rank lets a route handle. Without a
// trader it is 0, which makes the loops over the goods do nothing.
std::uint32_t routeGoodsLimit(const Shared::DataMgr& rules, const Database::Trader* trader)
{
    if (trader == nullptr) {
        return 0;
    }
    return std::min<std::uint32_t>(rules.rankRequirements.goodsCountOf(trader->rank()),
                                   Shared::RankRequirementData::kMaxGoods);
}

// More than a query. A current stop past the end, as after stops were removed, goes back to 0, and
// a convoy whose route cannot run gets another order mode: computer trading for computer traders
// and ownerless convoys, none for the others. Callers can index the route's stops after a true
// result.
bool routeUsable(Database::Convoy& convoy)
{
    const Database::Trader* owner = convoy.owner();
    AutoTradeLogic* route = convoy.autoTradeLogic();
    if (Database::isHumanPlayer(owner) && route != nullptr && route->stopCount() > 0) {
        if (route->currentStop() >= route->stopCount()) {
            route->setCurrentStop(0);
        }
        return true;
    }
    const bool computer = owner == nullptr || owner->kind == Database::Trader::kTownTrader ||
                          owner->kind == Database::Trader::kComputerMerchant;
    convoy.setState(computer ? kOrderComputerTrading : kOrderNone);
    return false;
}

bool atCurrentStop(const Database::Convoy& convoy)
{
    const AutoTradeLogic* route = convoy.autoTradeLogic();
    const AutoTradeStop* stop = route != nullptr ? route->stop(route->currentStop()) : nullptr;
    return stop != nullptr && stop->town() != nullptr && convoy.location() == stop->town();
}

// Adds the passing obstacles, ice and blockade, to the lasting ones. The two checks stay apart
// because selectFollowingStop waits in port for a stop that is merely closed for now.
bool stopUsable(const AutoTradeStop* stop, const Database::Convoy& convoy)
{
    if (!stopReachable(stop, convoy)) {
        return false;
    }
    const Database::Town& town = *stop->town();
    return (town.status.flagWord & Database::Town::kFrozenHarbour) == 0 && town.status.blockadeValue == 0;
}

bool stopHasWork(const AutoTradeStop& stop, const Database::Convoy& convoy)
{
    return stopHasWork(stop, convoy.cargo());
}

// Whether calling at the stop could change the cargo at all. A full hold needs something aboard
// that can be sold there, an empty one something to buy, and a partly filled one either of them.
// Without this check a convoy would sail to stops where it can do nothing.
bool stopHasWork(const AutoTradeStop& stop, const GoodsContainer* cargo)
{
    if (cargo == nullptr) {
        return false;
    }
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const std::uint32_t action = stop.activity(good);
        const bool carried = cargo->amount(good) > 0;
        // Fullness is tested before emptiness, so a hold without any capacity is treated as full
        // and finds no work.
        if (isFull(*cargo)) {
            if (carried && (action == kAutomatic || (action == kByOrder && wantsToSell(stop, good)))) {
                return true;
            }
        } else if (cargo->total() == 0) {
            if (action == kAutomatic || (action == kByOrder && wantsToBuy(stop, good))) {
                return true;
            }
        } else if (action == kAutomatic ||
                   (action == kByOrder && (wantsToBuy(stop, good) || (carried && wantsToSell(stop, good))))) {
            return true;
        }
    }
    return false;
}

// The search begins with the current stop itself and wraps round: with four stops and current stop
// 2 it looks at 2, 3, 0 and 1. The current stop changes only when one is found; on null it stays
// as it was.
Database::Town* selectNextStop(Database::Convoy& convoy)
{
    AutoTradeLogic* route = convoy.autoTradeLogic();
    const std::size_t count = route != nullptr ? route->stopCount() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = (route->currentStop() + i) % count;
        const AutoTradeStop* stop = route->stop(k);
        if (stopUsable(stop, convoy) && stopHasWork(*stop, convoy)) {
            route->setCurrentStop(static_cast<std::uint8_t>(k));
            return stop->town();
        }
    }
    return nullptr;
}

// Unlike selectNextStop this leaves out the current stop, where the convoy has just traded. The
// result separates three cases: a stop was chosen and made current, none is open now but one is
// reachable in principle, or the route has nowhere to go.
std::uint32_t selectFollowingStop(Database::Convoy& convoy)
{
    AutoTradeLogic* route = convoy.autoTradeLogic();
    const std::size_t count = route != nullptr ? route->stopCount() : 0;
    // A route of a single stop has no stop to follow, which makes routeTrade stop the route after
    // its purchases.
    if (count < 2) {
        return kNoFollowingStop;
    }
    const std::size_t current = route->currentStop();
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t k = (current + i) % count;
        const AutoTradeStop* stop = route->stop(k);
        if (stopUsable(stop, convoy) && stopHasWork(*stop, convoy)) {
            route->setCurrentStop(static_cast<std::uint8_t>(k));
            return kFollowingStopChosen;
        }
    }
    // The convoy waits in port for a stop that may have work later; its target goes with a
    // departure, so it is left as it is.
    for (std::size_t i = 1; i < count; ++i) {
        if (stopReachable(route->stop((current + i) % count), convoy)) {
            return kStayForStop;
        }
    }
    return kNoFollowingStop;
}

// The first step in port. At the current stop it sells, then either begins a repair or makes the
// convoy ready for trading, and sets the time until the next step. Elsewhere it sends the convoy
// on to a stop with work.
void routeArrive(Database::Convoy& convoy, ServerData& server, std::uint32_t& due)
{
    if (tradingWorld(convoy) == nullptr) {
        // Nothing to trade with: the route's event ends rather than run again in the same step.
        due = 0;
        return;
    }
    if (!routeUsable(convoy)) {
        // The order mode has just been changed by routeUsable, so the next run comes one step
        // later and can act on the new mode.
        due += 1;
        return;
    }
    AutoTradeLogic& route = *convoy.autoTradeLogic();
    if (atCurrentStop(convoy)) {
        const AutoTradeStop& stop = *route.stop(route.currentStop());
        Database::Town& town = *stop.town();
        if (town.market() == nullptr) {
            due = 0;
            return;
        }
        // Selling comes before everything else in port: it brings in money and frees room for the
        // purchases of the trade step.
        sellAtStop(server, convoy, stop, routeGoodsLimit(server.rules(), convoy.owner()));
        if (Database::Captain* captain = convoy.captain()) {
            trainCaptainTrading(*captain);
        }
        // With a repair the convoy keeps the repairing mode set by startRepair; going on to the
        // line below would overwrite it with ready to leave.
        if (startRepair(server.context(), convoy, stop, town)) {
            due += kRepairStartDelay;
            return;
        }
        convoy.setMode(kTrading);
        due += captainStopDelay(server.rules(), convoy.captain());
        return;
    }
    Database::Town* next = selectNextStop(convoy);
    // No stop in the whole circle is both open and useful, so the route ends here instead of
    // trying again later.
    if (next == nullptr) {
        stopRoute(convoy, server);
        due = 0;
        return;
    }
    // A departure that fails is not an end: the step runs again after the purchase time and
    // chooses anew.
    if (departFor(server, convoy, next)) {
        due = 0;
    } else {
        due += server.rules().tradeSystem.purchaseTime;
    }
}

// The second step in port, after the sale and the captain's delay. Its order is fixed: purchases
// by order change the cargo, the cargo decides which stop has work, and that choice decides what
// is bought ahead before the convoy leaves.
void routeTrade(ServerData& server, Database::Convoy& convoy, std::uint32_t& due)
{
    if (tradingWorld(convoy) == nullptr) {
        due = 0;
        return;
    }
    if (!routeUsable(convoy)) {
        due += 1;
        return;
    }
    AutoTradeLogic& route = *convoy.autoTradeLogic();
    // The convoy lies somewhere else than at its current stop, so it has nothing to trade here and
    // just tries to leave. Unlike on arrival, finding no stop does not end the route; it is tried
    // again a day later.
    if (!atCurrentStop(convoy)) {
        Database::Town* next = selectNextStop(convoy);
        if (next != nullptr && departFor(server, convoy, next)) {
            clearError(server, convoy);
            due = 0;
        } else {
            due += GameDate::kStepsPerDay;
        }
        return;
    }

    // The index and the stop are taken before selectFollowingStop moves the current stop, as the
    // purchases ahead and the record of the leg still concern this town.
    const std::uint8_t traded = route.currentStop();
    const AutoTradeStop& stop = *route.stop(traded);
    Database::Town& town = *stop.town();
    if (town.market() == nullptr) {
        due = 0;
        return;
    }
    const std::uint32_t limit = routeGoodsLimit(server.rules(), convoy.owner());
    // Must precede the purchase: buyAtStop names the previous stop when it reports an order that
    // the missing office cannot carry out.
    route.setPreviousStop(traded);
    buyAtStop(server, convoy, stop, limit);
    // Chosen after the purchases by order, because whether a stop has work depends on what is
    // aboard now.
    const std::uint32_t following = selectFollowingStop(convoy);
    if (following == kNoFollowingStop) {
        stopRoute(convoy, server);
        due = 0;
        return;
    }
    // The look ahead starts at the route's current stop, which is now the chosen one. When the
    // convoy stays, the current stop is still this town and the look ahead ends at once without
    // buying.
    buyAhead(server, convoy, stop, limit);
    if (Database::Captain* captain = convoy.captain()) {
        trainCaptainTrading(*captain);
    }
    // The current stop has not moved in this case, so the next run a day later goes through the
    // purchases here again.
    if (following == kStayForStop) {
        due += GameDate::kStepsPerDay;
        return;
    }

    GoodsContainer& cargo = *convoy.cargo();
    // Read before the departure, since the leg is to be counted from the town the convoy lay in.
    const bool inTown = convoy.getTown() != nullptr;
    if (departFor(server, convoy, route.stop(route.currentStop())->town())) {
        // The leg is counted; coming back to an earlier stop closes a circuit of the route.
        if (inTown && route.recordStop(cargo.total(), cargo.capacity(), now(convoy), town.index)) {
            post(server, new ObjectMessage<Database::Convoy>(MessageCode::RouteCircuitDone, &convoy));
        }
        clearError(server, convoy);
        // The stop notice is withdrawn once the convoy sails again; the sync set is bothered only
        // when the bit was really set.
        if ((convoy.byteN() & kRouteStopped) != 0) {
            convoy.setByteN(static_cast<std::uint8_t>(convoy.byteN() & ~kRouteStopped));
            addToSyncSet(server, convoy);
        }
        due = 0;
        return;
    }
    // An overloaded convoy would fail again tomorrow, so the route is halted and the player told.
    // Other failures are retried after a day. The current stop already names the next stop by
    // then, so when it lies in another town the retry just tries to leave and does not buy a
    // second time.
    if (cargo.total() > cargo.capacity()) {
        queueError(server, convoy, kErrorCannotLeave);
        convoy.setState(kOrderNone);
        convoy.setMode(kFree);
        convoy.setByteN(static_cast<std::uint8_t>(convoy.byteN() | kRouteStopped));
        addToSyncSet(server, convoy);
        due = 0;
        return;
    }
    due += GameDate::kStepsPerDay;
}

void sellAtStop(ServerData& server, Database::Convoy& convoy, const AutoTradeStop& stop, std::uint32_t limit)
{
    // The order belongs to the stop traded at, which is the current one.
    const AutoTradeLogic* route = convoy.autoTradeLogic();
    if (route != nullptr) {
        sellAtStop(server, RouteCarrier(convoy), stop, limit, route->currentStop());
    }
}

// Goes through the goods aboard and sells each by the stop's action for it. The stop index is
// passed in because it goes into the report of an office order that could not be carried out.
void sellAtStop(ServerData& server, const RouteCarrier& carrier, const AutoTradeStop& stop, std::uint32_t limit,
                std::uint8_t orderStop)
{
    Database::Town* town = carrier.town();
    GoodsContainer* cargo = carrier.cargo();
    Database::Trader* owner = carrier.owner();
    AutoTradeLogic* route = carrier.route();
    const Database::World* world = owner != nullptr ? owner->world.get() : nullptr;
    if (town == nullptr || town->market() == nullptr || cargo == nullptr || world == nullptr || route == nullptr) {
        return;
    }
    const TradeContainer& market = *town->market();
    // The limit is used as a bound for goods indexes, so it may not exceed the number of goods.
    limit = std::min(limit, Database::kGoodCount);
    for (std::uint32_t good = 0; good < limit; ++good) {
        const std::uint32_t carried = cargo->amount(good);
        if (carried == 0) {
            continue;
        }
        const std::uint32_t action = stop.activity(good);
        if (action == kAutomatic) {
            // An automatic sale fills the market up to its threshold and no further: with
            // threshold 100, stock 70 and 50 aboard, 30 are sold and 20 stay for later stops.
            const std::uint32_t threshold = market.stockThresholds(good)[1];
            const std::uint32_t stock = market.amount(good);
            if (stock < threshold) {
                routeSell(std::min(carried, threshold - stock), server, carrier, *town, good);
            }
            continue;
        }
        if (action != kByOrder) {
            continue;
        }
        const AutoTradeStop::Order order = stop.getOrder(good, AutoTradeStop::kSecondHalf);
        const std::uint32_t wanted = atLeastZero(order.amount);
        // A sale by order is bounded by the order, the cargo and what the market takes at the
        // asked price. With 60 ordered, 50 aboard and 35 taken at that price, 35 are sold.
        if (order.code == OrderCode::Second) {
            const std::uint32_t taken = atLeastZero(Shared::DbAccess::amountAtPrice(*world, good, market, order.price));
            routeSell(std::min({wanted, carried, taken}), server, carrier, *town, good);
        } else if (order.code == OrderCode::SecondNegative) {
            // The office order moves goods without money. If the owner has no office here the
            // goods stay aboard and the order is reported.
            if (Database::Office* office = owner->findOffice(town)) {
                carrier.intoOffice(std::min(carried, wanted), *office, good);
            } else {
                reportOfficeOrder(server, *route, orderStop, good, Shared::DbActionAutoTradeOrder::Kind::SetSecond,
                                  order);
            }
        }
    }
}

// Uses the previous stop as the order's stop, so the caller must have set it to the stop being
// traded at.
void buyAtStop(ServerData& server, Database::Convoy& convoy, const AutoTradeStop& stop, std::uint32_t limit)
{
    const AutoTradeLogic* route = convoy.autoTradeLogic();
    if (route != nullptr) {
        buyAtStop(server, RouteCarrier(convoy), stop, limit, route->previousStop());
    }
}

// Handles purchases by order and loading from the office. Goods with the automatic action are
// passed over here, because they are bought in buyAhead, where the need of the later stops is
// known.
void buyAtStop(ServerData& server, const RouteCarrier& carrier, const AutoTradeStop& stop, std::uint32_t limit,
               std::uint8_t orderStop)
{
    Database::Town* town = carrier.town();
    GoodsContainer* cargo = carrier.cargo();
    Database::Trader* owner = carrier.owner();
    AutoTradeLogic* route = carrier.route();
    const Database::World* world = owner != nullptr ? owner->world.get() : nullptr;
    if (town == nullptr || town->market() == nullptr || cargo == nullptr || world == nullptr || route == nullptr) {
        return;
    }
    const TradeContainer& market = *town->market();
    // The stop's own list sets the priority: goods named first get the room. The room is read
    // afresh for each good because the purchase before it may have used some, and a full hold ends
    // the loop.
    for (const std::uint32_t good : stop.order()) {
        const std::uint32_t room = freeSpace(*cargo);
        if (room == 0) {
            break;
        }
        if (good >= limit || stop.activity(good) != kByOrder) {
            continue;
        }
        const AutoTradeStop::Order order = stop.getOrder(good, AutoTradeStop::kFirstHalf);
        const std::uint32_t wanted = atLeastZero(order.amount);
        if (order.code == OrderCode::First) {
            // The smallest of offer, order and room counts: 40 offered within the price, 60
            // ordered and room for 25 give a purchase of 25.
            const std::uint32_t offered = Shared::DbAccess::amountBelowPrice(*world, good, market, order.price);
            routeBuy(good, server, carrier, *town, std::min({offered, wanted, room}));
        } else if (order.code == OrderCode::FirstNegative) {
            Database::Office* office = owner->findOffice(town);
            if (office == nullptr) {
                reportOfficeOrder(server, *route, orderStop, good, Shared::DbActionAutoTradeOrder::Kind::SetFirst,
                                  order);
                continue;
            }
            // What the store keeper is to keep stays in the office. With 80 in store and 50 to
            // keep, 30 may be loaded; with 40 in store nothing is spare, and the comparison
            // prevents the unsigned difference from wrapping. An office without a storage counts
            // as empty.
            const std::uint32_t stock = office->storage ? office->storage->amount(good) : 0;
            const std::uint32_t keep = keepAmount(*office, good);
            const std::uint32_t spare = stock > keep ? stock - keep : 0;
            carrier.outOfOffice(std::min({spare, wanted, room}), *office, good);
        }
    }
}

// Supplies the convoy's view of the legs: which stops are open to it and how many days it takes at
// its present speed. The shared function below gets these as callbacks, so another kind of carrier
// can pass its own.
void buyAhead(ServerData& server, Database::Convoy& convoy, const AutoTradeStop& stop, std::uint32_t limit)
{
    const float speed = convoy.mover().speed() * server.rules().seaMapSpeedFactor();
    AheadLegs legs;
    legs.usable = [&convoy](const AutoTradeStop& later) { return stopUsable(&later, convoy); };
    legs.days = [&server, speed](const Database::Town& from, const Database::Town& to) {
        return Shared::RouteMgr::travelDaysAtSpeed(server.seaMap(), &to, speed, &from);
    };
    legs.officeOrders = true;
    if (tradingWorld(convoy) != nullptr) {
        buyAhead(server, RouteCarrier(convoy), stop, limit, legs);
    }
}

// Walks along the route from the current stop and buys here what each later stop will need, as
// long as room and days last. Nearer stops are served first, so they have the first claim on the
// hold. The walk ends at a stop that is closed or lies in this same town, which also keeps it from
// circling for ever.
void buyAhead(ServerData& server, const RouteCarrier& carrier, const AutoTradeStop& stop, std::uint32_t limit,
              const AheadLegs& legs)
{
    Database::Town* here = stop.town();
    GoodsContainer* cargo = carrier.cargo();
    AutoTradeLogic* route = carrier.route();
    if (here == nullptr || here->market() == nullptr || cargo == nullptr || route == nullptr ||
        route->stopCount() == 0 || carrier.owner() == nullptr) {
        return;
    }
    const TradeContainer& market = *here->market();
    limit = std::min(limit, Database::kGoodCount);
    // Kept as a running figure instead of being read from the cargo, because room reserved for
    // later purchases is taken off as well, though nothing has been loaded for it yet.
    std::uint32_t room = freeSpace(*cargo);
    std::int32_t days = 0;
    const Database::Town* from = here;
    std::size_t k = route->currentStop();
    // The days are tested as they stood at the previous stop. A stop whose leg crosses the limit
    // is therefore still bought for, and it is the last one.
    while (room > 0 && days <= kBuyAheadDays) {
        const AutoTradeStop* later = route->stop(k);
        if (later == nullptr || later->town() == nullptr || later->town() == here || !legs.usable(*later)) {
            break;
        }
        // An unreachable leg counts as the longest: it ends the look ahead.
        const std::int32_t leg = std::max(legs.days(*from, *later->town()), 0);
        // Checked before adding, since the sum could overflow: a longest possible leg on top of
        // earlier days is held at the largest value.
        days = leg > std::numeric_limits<std::int32_t>::max() - days ? std::numeric_limits<std::int32_t>::max()
                                                                      : days + leg;
        from = later->town();
        for (std::uint32_t good = 0; good < limit && room > 0; ++good) {
            // Only the stock above this town's own threshold may leave it. With stock 120,
            // threshold 100, room 50 and a need of 30, 20 are bought.
            const std::uint32_t stock = market.amount(good);
            const std::uint32_t threshold = market.stockThresholds(good)[1];
            if (stop.activity(good) != kAutomatic || stock <= threshold) {
                continue;
            }
            // The need is worked out anew for each good and stop, and counts what is aboard,
            // including purchases made for nearer stops.
            const std::uint32_t need = aheadNeed(server, *cargo, *later, good, days, legs.officeOrders);
            if (need > 0) {
                room -= std::min(room, routeBuy(good, server, carrier, *here, std::min({stock - threshold, room, need})));
            }
        }
        // Room stays for what the later stop sells to the carrier by its orders.
        for (const std::uint32_t good : later->order()) {
            if (room == 0 || later->activity(good) != kByOrder) {
                break;
            }
            // An order for 20 leaves 30 of a room of 50 for purchases here; a negative amount
            // reserves nothing.
            room -= std::min(room, atLeastZero(later->getOrder(good, AutoTradeStop::kFirstHalf).amount));
        }
        k = (k + 1) % route->stopCount();
    }
}

std::uint32_t routeBuy(std::uint32_t good, ServerData& server, Database::Convoy& convoy, Database::Town& town,
                       std::uint32_t amount)
{
    return routeBuy(good, server, RouteCarrier(convoy), town, amount);
}

// Returns the amount really bought, which can be less than asked because the quote is limited by
// what the owner can afford. Callers deduct this result from their room, not the wish. Money is
// booked before the goods change hands, and then listeners, reputation and the route's figures
// follow with the same amount.
std::uint32_t routeBuy(std::uint32_t good, ServerData& server, const RouteCarrier& carrier, Database::Town& town,
                       std::uint32_t amount)
{
    Database::Trader* owner = carrier.owner();
    GoodsContainer* cargo = carrier.cargo();
    TradeContainer* market = town.market();
    if (owner == nullptr || cargo == nullptr || market == nullptr || !GoodsContainer::isGood(good) || amount == 0) {
        return 0;
    }
    const Shared::DbAccess::PricedAmount bought =
        Shared::DbAccess::affordableAmount(server.rules(), *market, good, amount, *owner);
    if (bought.amount == 0) {
        return 0;
    }
    // Goods that cost nothing still change hands; just the booking is left out.
    if (bought.price != 0) {
        changeMoney(*owner, kPurchases, server.context(), negated(bought.price), false);
    }
    // The receiver comes first and the giver second; routeSell passes the two the other way round.
    Shared::DbAccess::transferGoods(good, *cargo, *market, bought.amount, bought.price);
    post(server, new MsgPlayerTrade(owner, &town, static_cast<std::int32_t>(good),
                                    static_cast<std::int32_t>(bought.amount), MsgPlayerTrade::kBuy, false));
    reputationAfterPurchase(good, owner, &town, server, bought.amount);
    if (AutoTradeLogic* route = carrier.route()) {
        route->addToValue(kBought, static_cast<std::uint32_t>(bought.price));
        route->addToValue(kLoaded, bought.amount);
    }
    return bought.amount;
}

std::uint32_t routeSell(std::uint32_t amount, ServerData& server, Database::Convoy& convoy, Database::Town& town,
                        std::uint32_t good)
{
    if (tradingWorld(convoy) == nullptr) {
        return 0;
    }
    return routeSell(amount, server, RouteCarrier(convoy), town, good);
}

// The counterpart of routeBuy: the quote is limited by the cargo, and the returned amount is what
// was really sold. A result of 0 means that neither money nor goods nor reputation were touched.
std::uint32_t routeSell(std::uint32_t amount, ServerData& server, const RouteCarrier& carrier, Database::Town& town,
                        std::uint32_t good)
{
    Database::Trader* owner = carrier.owner();
    GoodsContainer* cargo = carrier.cargo();
    TradeContainer* market = town.market();
    const Database::World* world = owner != nullptr ? owner->world.get() : nullptr;
    if (owner == nullptr || cargo == nullptr || market == nullptr || world == nullptr ||
        !GoodsContainer::isGood(good)) {
        return 0;
    }
    const Shared::DbAccess::PricedAmount sold =
        Shared::DbAccess::quoteSale(server.rules(), *world, *market, good, amount, cargo->amount(good));
    amount = sold.amount;
    if (amount == 0) {
        return 0;
    }
    const std::int32_t price = sold.price;
    if (price != 0) {
        changeMoney(*owner, kSales, server.context(), price, false);
    }
    Shared::DbAccess::transferGoods(good, *market, *cargo, amount, price);
    post(server, new MsgPlayerTrade(owner, &town, static_cast<std::int32_t>(good), static_cast<std::int32_t>(amount),
                                    MsgPlayerTrade::kSell, false));
    // A sale counts towards the town's demand orders when the good stands in one of the market's
    // production entries. The loop ends at the first match, so a good listed twice is not credited
    // twice.
    for (std::size_t slot = 0; slot < TradeContainer::kProductionCount; ++slot) {
        if (market->productionEntry(slot).good == good) {
            fulfilDemandOrder(amount, good, server, town);
            break;
        }
    }
    reputationAfterSale(owner, good, server, &town, amount);
    if (AutoTradeLogic* route = carrier.route()) {
        route->addToValue(kSold, static_cast<std::uint32_t>(price));
        route->addToValue(kUnloaded, amount);
    }
    return amount;
}

// Leaves the convoy idle in port without an order, marks it as stopped and tells the clients. The
// stops of the route are not touched, so continueRoute or resumeRoute can take it up again.
void stopRoute(Database::Convoy& convoy, ServerData& server)
{
    convoy.setState(kOrderNone);
    convoy.setMode(kFree);
    // Dropping the followed convoy drops the target town as well, here and on the clients.
    convoy.setFollowTarget(nullptr);
    queueAction(server, new ServerActionConvoyFollow(server, &convoy, nullptr));
    convoy.setByteN(static_cast<std::uint8_t>(convoy.byteN() | kRouteStopped));
    addToSyncSet(server, convoy);
    queueError(server, convoy, kErrorStopped);
}

// Sends the convoy to the next stop with work. When there is none the owner decides: a computer
// trader's convoy goes back to computer trading with a new target, a player's route is stopped
// with its notice, and a convoy belonging to neither is destroyed.
void continueRoute(ServerData& server, Database::Convoy& convoy)
{
    if (routeUsable(convoy)) {
        if (Database::Town* next = selectNextStop(convoy)) {
            queueAction(server, new ServerActionConvoyMove(server, &convoy, next, next->mapNode.cell()));
            queueError(server, convoy, kErrorContinued);
            return;
        }
    }
    const Database::Trader* owner = convoy.owner();
    if (owner != nullptr &&
        (owner->kind == Database::Trader::kTownTrader || owner->kind == Database::Trader::kComputerMerchant)) {
        convoy.setState(kOrderComputerTrading);
        retargetComputerConvoy(server, convoy);
        return;
    }
    if (Database::isHumanPlayer(owner)) {
        stopRoute(convoy, server);
        return;
    }
    queueAction(server, new ServerActionConvoyDestroy(server, &convoy));
}

// Heads for the first open stop from the current one on, whether or not it has work for the cargo,
// in contrast to continueRoute. If no stop is open nothing happens: the route is neither stopped
// nor reported.
void resumeRoute(Database::Convoy& convoy, ServerData& server)
{
    if (!routeUsable(convoy)) {
        return;
    }
    AutoTradeLogic& route = *convoy.autoTradeLogic();
    const std::size_t count = route.stopCount();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = (route.currentStop() + i) % count;
        const AutoTradeStop* stop = route.stop(k);
        if (stopUsable(stop, convoy)) {
            route.setCurrentStop(static_cast<std::uint8_t>(k));
            Database::Town* town = stop->town();
            queueAction(server, new ServerActionConvoyMove(server, &convoy, town, town->mapNode.cell()));
            return;
        }
    }
}

// Trades for an office by its store keeper's orders, all sales before all purchases, so that the
// money from the sales is there to buy with. The goods are limited by the owner's rank as on a
// route, and at the end the change in money is booked as the office's income.
void storeKeeperTrade(ServerData& server, Database::Town& town, Database::EventTownStoreKeeper& event)
{
    Database::StoreKeeper* keeper = event.storeKeeper.get();
    Database::Office* office = keeper != nullptr ? keeper->office() : nullptr;
    if (office == nullptr || !office->storage || !office->owner || town.market() == nullptr ||
        office->owner->world == nullptr) {
        return;
    }
    Database::Trader& owner = *office->owner;
    const Database::World& world = *owner.world;
    TradeContainer& market = *town.market();
    Database::LimitedContainer& storage = *office->storage;
    const std::uint32_t limit = routeGoodsLimit(server.rules(), &owner);
    const std::int64_t moneyBefore = owner.money();

    // Order B of a good is its sale: at least its price, keeping its amount in store.
    for (std::uint32_t good = 0; good < limit; ++good) {
        const Database::OrderEntry& order = keeper->order(good);
        // Written as a negated comparison so that a price that is not a number is refused along
        // with zero and negative ones. A negative amount to keep also switches the sale off.
        if (!(order.price1 > 0.0f) || order.amount1 < 0) {
            continue;
        }
        const std::uint32_t stock = storage.amount(good);
        const auto keep = static_cast<std::uint32_t>(order.amount1);
        if (stock <= keep) {
            continue;
        }
        const std::uint32_t taken = atLeastZero(Shared::DbAccess::amountAtPrice(world, good, market, order.price1));
        // With 90 in store, 40 to keep and a market that takes 30 at the price, 30 are sold. The
        // trade gets a variable because the reputation update after it uses the same amount.
        std::uint32_t amount = std::min(stock - keep, taken);
        if (amount == 0) {
            continue;
        }
        sellToMarket(server, storage, owner, town, good, amount, kSales);
        reputationAfterSale(&owner, good, server, &town, amount);
    }
    // Order A of a priority good is its purchase: at most its price, up to its amount in store.
    for (const std::uint32_t good : keeper->priority()) {
        if (good >= limit) {
            continue;
        }
        const Database::OrderEntry& order = keeper->order(good);
        const std::uint32_t target = atLeastZero(order.amount0);
        // Read after the sales above, so a good that was just sold is measured by what is left of
        // it.
        const std::uint32_t stock = storage.amount(good);
        if (!(order.price0 > 0.0f) || stock >= target) {
            continue;
        }
        const std::uint32_t offered = Shared::DbAccess::amountBelowPrice(world, good, market, order.price0);
        // With a target of 100, 70 in store and 50 offered within the price, 30 are bought. At or
        // above the target the check before has already skipped the good, so the difference cannot
        // wrap.
        std::uint32_t amount = std::min(target - stock, offered);
        if (amount == 0) {
            continue;
        }
        buyFromMarketForOffice(server.context(), town, good, kPurchases, amount, *office);
        reputationAfterPurchase(good, &owner, &town, server, amount);
    }

    if (office->balance) {
        // Sales and purchases are booked as one net figure, negative when the purchases cost more
        // than the sales brought in. It is formed in 64 bits and clamped, as the difference of two
        // 32-bit amounts may not fit. An office without a balance trades just the same, but
        // nothing is recorded.
        const std::int64_t income = std::int64_t{owner.money()} - moneyBefore;
        addOfficeIncome(*office->balance, clampMoney(income));
    }
}

} // namespace Server::DbAccess
