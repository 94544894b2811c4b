/*
 * Runs the AI of treks standing in a town, one short task per event. Each runner answers the step
 * at which the event is due again, or 0 to end it; when a trek has left, its arrival queues a new
 * event if there is more to do. A visit takes several runs, and the sold mark tells the first,
 * which sells, from the later ones, which buy and leave. On a cart route trekAtCurrentStop and
 * selectNextTrekStop write the target into the trek's recordX, and leaveForStop then reads it, so
 * one of them has to run first.
 */
#include "server/Fleet/TrekAi.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Mover.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/Trade/MarketTrade.h"
#include "server/Trade/TradePlanning.h"
#include "server/Trade/TradeRoutes.h"
#include "server/World/AiEvents.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeError.h"
#include "shared/Map/LandRouteGraph.h"

#include <limits>
#include <vector>

namespace Server {

namespace {

using Database::AutoTradeLogic;
using Database::AutoTradeStop;
using Database::GameDate;
using Database::Town;
using Database::Trek;

// What a trek sold at a market is booked as, like a route's sales.
constexpr DbAccess::MoneyCategory kSales = DbAccess::MoneyCategory::TradeD;

using ErrorAction = ServerActionDbUpdate<Shared::DbActionAutoTradeError>;

bool besieged(const Town& town) { return (town.status.flagWord & Town::kStatusBattle) != 0; }

Town* asTown(Database::Hideout* place)
{
    return place != nullptr && place->isTown() ? static_cast<Town*>(place) : nullptr;
}


// Used after notice flags are changed directly on the trek. When the client list has no sync set,
// nothing is marked.
void addToSyncSet(ServerData& server, Trek& trek)
{
    if (SyncSet* set = server.clients().syncSet()) {
        set->addTrek(&trek);
    }
}

// The clients forget the trek as soon as the action is constructed, so nothing should be reported
// about it afterwards.
void removeTrek(ServerData& server, Trek& trek)
{
    queueAction(server, new ServerActionSv2ClTrekDestroy(server, &trek));
}

// The stop of the route's current index; an index beyond the stops starts over at the first.
const AutoTradeStop* currentStop(AutoTradeLogic& route)
{
    if (route.stopCount() == 0) {
        return nullptr;
    }
    // With 3 stops an index of 3 or more becomes 0. The correction is stored in the route, so
    // callers that read the index after this call get one that fits the stop returned.
    if (route.currentStop() >= route.stopCount()) {
        route.setCurrentStop(0);
    }
    return route.stop(route.currentStop());
}

// A stop the trek could trade at from its town, leaving a siege aside: a market, the stop not
// disabled, and its town this one or linked to it by land.
bool stopWithinReach(ServerData& server, const AutoTradeStop* stop, const Town& here)
{
    // Callers rely on a true answer meaning that the stop and its town are not null; they follow
    // both pointers without another check.
    const Town* town = stop != nullptr ? stop->town() : nullptr;
    if (town == nullptr || town->market() == nullptr || stop->flagB()) {
        return false;
    }
    return town == &here || server.seaMap().landRoutes().link(here.index, town->index) >= 0;
}

std::uint32_t worldTime(const Town& town)
{
    const Database::World* world = town.getWorld();
    return world != nullptr ? world->worldTime() : 0;
}

// A computer convoy's cargo trek: it sells inland, then buys for the convoy's next port and goes back.
std::uint32_t runCargoTrek(ServerData& server, Trek& trek, Town& here, std::uint32_t due)
{
    // The siege is tested before the sale here, unlike in the other two runners: a cargo trek
    // keeps its goods and looks again a day later.
    if (besieged(here)) {
        return due + GameDate::kStepsPerDay;
    }
    if (!trek.hasFlag(Trek::kFlagSold)) {
        // Selling and buying are separate runs, portTime steps apart. The mark stays set for the
        // way back, where the arrival reads it as a sign that the trek has finished its trip.
        DbAccess::trekSellAll(server, trek);
        trek.setFlag(Trek::kFlagSold, true);
        return due + server.rules().tradeSystem.portTime;
    }
    // The convoy is found by the cargo it shares with the trek. Without it there is nobody to
    // bring goods back to, so the trek ends.
    Database::Convoy* convoy = DbAccess::findCarrierConvoy(trek);
    if (convoy == nullptr) {
        removeTrek(server, trek);
        return 0;
    }
    Town* port = asTown(convoy->location());
    const Database::Trader* owner = convoy->owner();
    if (port != nullptr && owner != nullptr) {
        Town* target = nullptr;
        // A town trader's convoy is always supplied for its home town; other owners have the
        // destinations compared, first by what the cargo would fetch, then by the largest surplus.
        if (owner->kind == Database::Trader::kTownTrader) {
            target = owner->homeTown.get();
        } else {
            std::vector<Town*> candidates;
            DbAccess::listTrekDestinations(*convoy, candidates);
            if (convoy->cargo() != nullptr) {
                target = DbAccess::pickBestDestination(*convoy->cargo(), server, *port, candidates);
            }
            if (target == nullptr) {
                target = DbAccess::pickLargestSurplus(candidates);
            }
        }
        // Without a destination the convoy is left to choose again from its port.
        convoy->setTargetTown(target != nullptr ? target : port);
        // The goods are bought in this inland town but chosen for the convoy's next port, since
        // that is where they will be sold.
        if (target != nullptr && trek.cargo() != nullptr) {
            DbAccess::buyForDestination(*target, server, *trek.cargo(), trek.owner(), here);
        }
    }
    // Sending fails when the convoy is not in a town, or when no land route leads there. The
    // convoy must be released before the trek is removed, because finishCarrierTrek finds it
    // through the trek.
    if (!DbAccess::sendTrekTo(trek, server, port)) {
        DbAccess::finishCarrierTrek(trek, server);
        removeTrek(server, trek);
    }
    return 0;
}

// A computer trader's home trek: from home to a town linked by land and back again.
std::uint32_t runHomeTrek(ServerData& server, Trek& trek, Town& here, std::uint32_t due)
{
    const std::uint32_t portTime = server.rules().tradeSystem.portTime;
    // The sale comes before the siege test, so a trek that arrives in a besieged town still sells
    // and only its departure waits.
    if (!trek.hasFlag(Trek::kFlagSold)) {
        DbAccess::trekSellAll(server, trek);
        trek.setFlag(Trek::kFlagSold, true);
        return due + portTime;
    }
    if (besieged(here)) {
        return due + GameDate::kStepsPerDay;
    }
    Database::Trader* owner = trek.owner();
    if (owner == nullptr) {
        removeTrek(server, trek);
        return 0;
    }
    // At home a destination is chosen; anywhere else the only way is back home. The target is null
    // when no town qualifies or the owner has no home town.
    Town* target = owner->homeTown.get() == &here ? DbAccess::trekChooseDestination(server, trek)
                                                  : owner->homeTown.get();
    if (target == nullptr) {
        return due + portTime;
    }
    if (trek.cargo() != nullptr) {
        DbAccess::buyForDestination(*target, server, *trek.cargo(), owner, here);
    }
    if (DbAccess::sendTrekTo(trek, server, target)) {
        // The mark is cleared only after a successful departure. If sending fails it stays, and
        // the next run goes straight to choosing a target again instead of selling.
        trek.setFlag(Trek::kFlagSold, false);
        return 0;
    }
    return due + portTime;
}

// The trek leaves for its target, the current stop; the sold mark goes so that it sells there.
bool leaveForStop(ServerData& server, Trek& trek)
{
    // A target that is missing or not a town becomes null here, which sendTrekTo refuses. The sold
    // mark then stays as it was.
    if (!DbAccess::sendTrekTo(trek, server, dynamic_cast<Town*>(trek.recordX()))) {
        return false;
    }
    trek.setFlag(Trek::kFlagSold, false);
    return true;
}

// A player's trek on its cart route.
std::uint32_t runRouteTrek(ServerData& server, Trek& trek, Town& here, std::uint32_t due)
{
    AutoTradeLogic* route = trek.autoTradeLogic();
    // This is also where a route ends after an error: reportTrekRouteError clears the active flag,
    // and the next run stops here without a new due step.
    if (!trek.hasFlag(Trek::kFlagRouteActive) || route == nullptr || route->stopCount() == 0) {
        trek.setFlag(Trek::kFlagRouteActive, false);
        return 0;
    }
    const Shared::TradeSystemData& times = server.rules().tradeSystem;
    if (!trek.hasFlag(Trek::kFlagSold)) {
        // Away from the current stop this call trades nothing, but the mark is set all the same,
        // so the next run goes on to look for the way to the stop.
        DbAccess::trekTradeAtStop(server, trek);
        trek.setFlag(Trek::kFlagSold, true);
        return due + times.saleTime;
    }
    if (besieged(here)) {
        return due + GameDate::kStepsPerDay;
    }
    // When the answer is false the stop's town has just become the trek's target, which
    // leaveForStop needs.
    if (!DbAccess::trekAtCurrentStop(server.context(), trek)) {
        if (leaveForStop(server, trek)) {
            return 0;
        }
        // The current stop cannot be reached from here: the next stop with work is taken instead.
        if (!DbAccess::selectNextTrekStop(server, trek)) {
            // The route is still active only when a siege holds back a stop with work. That is
            // worth another look in a day; otherwise the event ends.
            return trek.hasFlag(Trek::kFlagRouteActive) ? due + GameDate::kStepsPerDay : 0;
        }
        // The stop chosen may lie in this same town, and then there is no journey to make.
        if (trek.recordX() != &here && leaveForStop(server, trek)) {
            DbAccess::clearTrekRouteError(server, trek);
            return 0;
        }
        return due + times.purchaseTime;
    }

    // The order matters: trekBuyAtStop works on the current stop, selectNextTrekStop makes that
    // one the previous stop and moves on, and trekBuyAhead then reads both.
    DbAccess::trekBuyAtStop(server, trek);
    if (!DbAccess::selectNextTrekStop(server, trek)) {
        return trek.hasFlag(Trek::kFlagRouteActive) ? due + GameDate::kStepsPerDay : 0;
    }
    DbAccess::trekBuyAhead(server, trek);
    const Database::GoodsContainer* cargo = trek.cargo();
    // Called only once the next step is settled, either staying for another stop in this town or
    // having left, so that a failed departure records nothing.
    const auto recordTraded = [&] {
        if (cargo != nullptr) {
            route->recordStop(cargo->total(), cargo->capacity(), worldTime(here), here.index);
        }
    };
    if (trek.recordX() == &here) {
        recordTraded();
        return due + times.purchaseTime;
    }
    if (leaveForStop(server, trek)) {
        recordTraded();
        DbAccess::clearTrekRouteError(server, trek);
        return 0;
    }
    // sendTrekTo refuses a player's trek that is loaded beyond its capacity. With space still free
    // the load cannot be the reason, so the route is stopped with an error; a full trek tries
    // again after the purchase time.
    if (cargo != nullptr && DbAccess::freeSpace(*cargo) > 0) {
        // The route stops; the event runs again within this step and ends.
        DbAccess::reportTrekRouteError(server, trek, DbAccess::kTrekErrorCannotLeave, true);
        return due;
    }
    return due + times.purchaseTime;
}

} // namespace

std::uint32_t runTrekAi(ServerData& server, EventTrekAi& event)
{
    Trek* trek = event.trek();
    Town* here = trek != nullptr ? trek->location() : nullptr;
    // A trek on the road has nothing to decide. The event ends, and arriving brings the next one.
    if (here == nullptr || trek->mover().routeIndex() != Database::Mover::kStopped) {
        return 0;
    }
    const std::uint32_t due = event.dueStep();
    switch (trek->mode()) {
    case ServerActionSv2ClTrekCreate::kCarrierMode:
        return runCargoTrek(server, *trek, *here, due);
    case ServerActionSv2ClTrekCreate::kComputerMode:
        return runHomeTrek(server, *trek, *here, due);
    case ServerActionSv2ClTrekCreate::kRouteMode:
        return runRouteTrek(server, *trek, *here, due);
    default:
        return 0;
    }
}

namespace DbAccess {

// Sells good by good and books the money as route sales. If the town, its market, the cargo or the
// owner is missing nothing is sold, yet the callers set the sold mark and go on.
void trekSellAll(ServerData& server, Trek& trek)
{
    Town* town = trek.location();
    Database::GoodsContainer* cargo = trek.cargo();
    Database::Trader* owner = trek.owner();
    if (town == nullptr || town->market() == nullptr || cargo == nullptr || owner == nullptr) {
        return;
    }
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        std::uint32_t amount = cargo->amount(good);
        if (amount > 0) {
            sellToMarket(server, *cargo, *owner, *town, good, amount, kSales);
        }
    }
}

// The candidates are counted from the owner's home and not from where the trek stands; runHomeTrek
// asks only while the trek is at home, where the two agree.
Town* trekChooseDestination(ServerData& server, Trek& trek)
{
    const Database::Trader* owner = trek.owner();
    Town* home = owner != nullptr ? owner->homeTown.get() : nullptr;
    if (home == nullptr) {
        return nullptr;
    }
    std::vector<Town*> candidates;
    server.seaMap().landRoutes().reachableTowns(candidates, home->index);
    std::erase_if(candidates, [](const Town* town) { return town == nullptr || besieged(*town); });
    // A single candidate needs no comparison, so it is taken even by a trek without cargo.
    if (candidates.size() == 1) {
        return candidates.front();
    }
    Town* best = nullptr;
    if (!candidates.empty() && trek.cargo() != nullptr) {
        best = pickBestDestination(*trek.cargo(), server, *home, candidates);
    }
    return best != nullptr ? best : pickLargestSurplus(candidates);
}

std::uint32_t trekSell(std::uint32_t amount, ServerData& server, Trek& trek, Town& town, std::uint32_t good)
{
    return routeSell(amount, server, RouteCarrier(trek), town, good);
}

std::uint32_t trekBuy(std::uint32_t good, ServerData& server, Trek& trek, Town& town, std::uint32_t amount)
{
    return routeBuy(good, server, RouteCarrier(trek), town, amount);
}

// More than a test: when the trek is elsewhere its target is overwritten with the stop's town, or
// with null if there is no such stop.
bool trekAtCurrentStop(RuleContext&, Trek& trek)
{
    AutoTradeLogic* route = trek.autoTradeLogic();
    const AutoTradeStop* stop = route != nullptr ? currentStop(*route) : nullptr;
    Town* town = stop != nullptr ? stop->town() : nullptr;
    if (town != nullptr && town == trek.location()) {
        return true;
    }
    trek.setRecordX(town);
    return false;
}

// currentStop has to run before the route's index is read for sellAtStop, because it may set that
// index back to the first stop.
void trekTradeAtStop(ServerData& server, Trek& trek)
{
    AutoTradeLogic* route = trek.autoTradeLogic();
    const AutoTradeStop* stop = route != nullptr ? currentStop(*route) : nullptr;
    // Only the stop's own market is traded at.
    if (stop == nullptr || stop->town() == nullptr || stop->town() != trek.location()) {
        return;
    }
    sellAtStop(server, RouteCarrier(trek), *stop, routeGoodsLimit(server.rules(), trek.owner()), route->currentStop());
}

void trekBuyAtStop(ServerData& server, Trek& trek)
{
    AutoTradeLogic* route = trek.autoTradeLogic();
    const AutoTradeStop* stop = route != nullptr ? currentStop(*route) : nullptr;
    if (stop == nullptr || stop->town() == nullptr || stop->town() != trek.location()) {
        return;
    }
    buyAtStop(server, RouteCarrier(trek), *stop, routeGoodsLimit(server.rules(), trek.owner()), route->currentStop());
}

// Runs after selectNextTrekStop, so the stop just traded at is the route's previous one. If that
// stop is not in this town, nothing is bought.
void trekBuyAhead(ServerData& server, Trek& trek)
{
    AutoTradeLogic* route = trek.autoTradeLogic();
    Town* here = trek.location();
    const AutoTradeStop* traded = route != nullptr ? route->stop(route->previousStop()) : nullptr;
    if (traded == nullptr || here == nullptr || traded->town() != here) {
        return;
    }
    const Shared::LandRouteGraph& land = server.seaMap().landRoutes();
    AheadLegs legs;
    legs.usable = [&server, here](const AutoTradeStop& stop) {
        // The reach test must come first, as it makes sure that the stop has a town to ask about a
        // siege.
        return stopWithinReach(server, &stop, *here) && !besieged(*stop.town());
    };
    legs.days = [&land](const Town& from, const Town& to) {
        const std::int32_t days = land.travelDays(from.index, to.index);
        // A negative answer means no way by land. It becomes the largest number, since a negative
        // one would pass any upper limit on the days.
        return days < 0 ? std::numeric_limits<std::int32_t>::max() : days;
    };
    legs.officeOrders = false;
    buyAhead(server, RouteCarrier(trek), *traded, routeGoodsLimit(server.rules(), trek.owner()), legs);
}

bool selectNextTrekStop(ServerData& server, Trek& trek)
{
    AutoTradeLogic* route = trek.autoTradeLogic();
    Town* here = trek.location();
    if (route == nullptr || here == nullptr || currentStop(*route) == nullptr) {
        return false;
    }
    const std::size_t count = route->stopCount();
    const std::size_t current = route->currentStop();
    // Stored even if no next stop is found; the current index then stays where it is.
    route->setPreviousStop(static_cast<std::uint8_t>(current));
    bool keptBySiege = false;
    // The search starts after the current stop and ends with it. With 3 stops and current 1 the
    // order is 2, 0, 1, so the trek may stay with its own stop if no other has work.
    for (std::size_t i = 1; i <= count; ++i) {
        const std::size_t k = (current + i) % count;
        const AutoTradeStop* stop = route->stop(k);
        if (!stopWithinReach(server, stop, *here)) {
            continue;
        }
        const bool work = stopHasWork(*stop, trek.cargo());
        if (besieged(*stop->town())) {
            // A besieged stop is never chosen, but one with work is remembered, since the siege
            // may pass.
            keptBySiege = keptBySiege || work;
            continue;
        }
        if (work) {
            route->setCurrentStop(static_cast<std::uint8_t>(k));
            trek.setRecordX(stop->town());
            return true;
        }
    }
    // The error is reported in both cases. Only without a besieged stop that has work is the route
    // switched off as well.
    reportTrekRouteError(server, trek, kTrekErrorNoStop, !keptBySiege);
    return false;
}

void reportTrekRouteError(ServerData& server, Trek& trek, std::uint8_t code, bool deactivate)
{
    if (deactivate) {
        trek.setFlag(Trek::kFlagRouteActive, false);
    }
    // Without a target, a later arrival does not send the trek onward to a stop that was given up.
    trek.setRecordX(nullptr);
    trek.setNoticeFlag(Trek::kNoticeRouteError, true);
    addToSyncSet(server, trek);
    queueAction(server, new ErrorAction(server, nullptr, &trek, code));
}

void clearTrekRouteError(ServerData& server, Trek& trek)
{
    trek.setNoticeFlag(Trek::kNoticeRouteError, false);
    addToSyncSet(server, trek);
    const AutoTradeLogic* route = trek.autoTradeLogic();
    // Called at each successful departure, so the action is queued only while the route still
    // holds an error code; otherwise the clients would get a needless message every time.
    if (route != nullptr && route->byteJ() != kTrekErrorCleared) {
        queueAction(server, new ErrorAction(server, nullptr, &trek, kTrekErrorCleared));
    }
}

} // namespace DbAccess

} // namespace Server
