/*
 * Steers a convoy lying in port, one event at a time. The convoy's mode says how far its stay has
 * come, and its order says whether the computer trades with it or a route drives it. A computer's
 * convoy sells its cargo on arrival or sends it inland by cart train, is repaired if need be, then
 * buys for a destination it picks and sails. Handlers return the step at which the event is due
 * again, or 0 to end it, and leave the progress in the mode for the next call to read.
 */
#include "server/Trade/ConvoyTradeAi.h"

#include "core/RefPtr.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Fleet/ShipyardRules.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/Players/MessageActions.h"
#include "server/Players/UserMessages.h"
#include "server/Trade/MarketTrade.h"
#include "server/Trade/TradePlanning.h"
#include "server/Trade/TradeRoutes.h"
#include "server/Trade/TraderRules.h"
#include "server/World/AiEvents.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeError.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Map/LandRouteGraph.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Server {

namespace {

using Database::Convoy;
using Database::GameDate;
using Database::Town;

// Order modes (the convoy's state word).
constexpr std::uint32_t kOrderComputerTrading = Shared::kOrderTradingA;
constexpr std::uint32_t kOrderGoingHome = Shared::kOrderTradingB;
constexpr std::uint32_t kOrderTradeRoute = Shared::kOrderTradeRoute;
// Activity states (its mode word).
constexpr std::uint32_t kArrived = Shared::kInPortArrived;
constexpr std::uint32_t kRepairing = Shared::kInPortRepairing;
constexpr std::uint32_t kReadyToLeave = Shared::kInPortReadyToLeave;
constexpr std::uint32_t kIdle = Shared::kInPortIdle;
constexpr std::uint32_t kWaitingForPort = Shared::kInPortWaitingForPort;
constexpr std::uint32_t kCargoOnTrek = Shared::kInPortCargoOnTrek;

// The convoy's flag word: an upgrade of a ship is wanted.
constexpr std::uint16_t kUpgradeWanted = 0x4;


// The first look at a repair comes this many steps after the sale.
constexpr std::uint32_t kRepairStartDelay = 16;
// A convoy kept in port by a failed departure tries again after this many steps.
constexpr std::uint32_t kDepartureRetry = 128;
// How long a computer's convoy lies in port without a profitable market before it takes the
// market with the largest surplus: a town trader's, a merchant's.
constexpr std::uint32_t kTownTraderIdleLimit = 512;
constexpr std::uint32_t kMerchantIdleLimit = 768;
// A convoy sent home takes its new ship armed only while it has fewer ships than this.
constexpr std::size_t kSmallConvoy = 3;
// The route error the clients hear when the convoy cannot leave port.
constexpr std::uint8_t kErrorCannotLeave = 2;

// The computer's market trades are booked as trades of a convoy.
constexpr DbAccess::MoneyCategory kSales = DbAccess::MoneyCategory::TradeC;

// Both orders take the same way through port. They differ in tradeInPort, where one manages the
// fleet and the other fetches a ship at home, and in the choice of destination.
bool computerTrading(const Convoy& convoy)
{
    return convoy.state() == kOrderComputerTrading || convoy.state() == kOrderGoingHome;
}

bool frozen(const Town& town) { return (town.status.flagWord & Database::Town::kFrozenHarbour) != 0; }

// The ship list can hold empty slots, so its size would count too many.
std::size_t shipCount(const Convoy& convoy)
{
    return static_cast<std::size_t>(
        std::count_if(convoy.ships().begin(), convoy.ships().end(), [](const auto& ship) { return bool(ship); }));
}

std::uint32_t now(ServerData& server) { return server.simulation().currentStep(); }

// A convoy whose order gives the trade AI nothing to do is left idle and its event ends.
std::uint32_t leaveIdle(Convoy& convoy)
{
    if (convoy.mode() != kIdle) {
        convoy.setMode(kIdle);
    }
    return 0;
}

// A route convoy that cannot leave tells its owner once.
void reportCannotLeave(ServerData& server, Convoy& convoy)
{
    const Database::AutoTradeLogic* route = convoy.autoTradeLogic();
    // A route that already carries this error queues nothing, so the daily retries of readyToLeave
    // do not repeat the message.
    if (route != nullptr && route->byteJ() != kErrorCannotLeave) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionAutoTradeError>(server, &convoy, nullptr,
                                                                                       kErrorCannotLeave));
    }
}

// A cart train that takes the cargo ends the event, with the convoy in kCargoOnTrek. When
// sendCargoByTrek fails it has made this town the target, and the convoy goes on to sell here in
// the same call.
std::uint32_t arrived(ServerData& server, EventConvoyTradeAi& event, Convoy& convoy)
{
    if (computerTrading(convoy)) {
        if (DbAccess::shouldUseTrek(event, server) && DbAccess::sendCargoByTrek(event, server)) {
            return 0;
        }
        return DbAccess::tradeInPort(server, event);
    }
    if (convoy.state() == kOrderTradeRoute) {
        std::uint32_t due = event.dueStep();
        DbAccess::routeArrive(convoy, server, due);
        return due;
    }
    return leaveIdle(convoy);
}

// Whether the convoy can leave is settled before its order is looked at, so no goods are bought
// for a voyage that cannot start. A convoy held back keeps its mode and comes through here again a
// day later.
std::uint32_t readyToLeave(ServerData& server, EventConvoyTradeAi& event, Convoy& convoy)
{
    if (!DbAccess::canLeavePort(convoy)) {
        if (convoy.state() == kOrderTradeRoute) {
            reportCannotLeave(server, convoy);
        }
        return event.dueStep() + GameDate::kStepsPerDay;
    }
    if (computerTrading(convoy)) {
        return DbAccess::chooseDestinationAndSail(event, server);
    }
    if (convoy.state() == kOrderTradeRoute) {
        std::uint32_t due = event.dueStep();
        DbAccess::routeTrade(server, convoy, due);
        return due;
    }
    return leaveIdle(convoy);
}

} // namespace

// The handlers called from here use event.convoy() without testing it, so the null check must stay
// ahead of them. Idle convoys and those whose cargo is on a cart train fall to the default and end
// the event.
std::uint32_t runConvoyTradeAi(ServerData& server, EventConvoyTradeAi& event)
{
    Convoy* convoy = event.convoy();
    if (convoy == nullptr) {
        return 0;
    }
    if (shipCount(*convoy) == 0) {
        // Its destruction makes every client forget it.
        queueAction(server, new ServerActionConvoyDestroy(server, convoy));
        return 0;
    }
    switch (convoy->mode()) {
    case kArrived:
        return arrived(server, event, *convoy);
    case kRepairing:
        return DbAccess::repairInPort(event, server);
    case kReadyToLeave:
        return readyToLeave(server, event, *convoy);
    case kWaitingForPort:
        // The destination was chosen and the goods bought earlier; this mode just tries to get out
        // of port again, once a day, without trading anew.
        return DbAccess::leavePort(server, *convoy) ? 0 : event.dueStep() + GameDate::kStepsPerDay;
    default:
        return 0;
    }
}

namespace DbAccess {

// The order is sale, fleet work, upgrade, repair. Without a town, market, cargo or owner the sale
// alone is skipped, and the convoy still moves on to repair or departure.
std::uint32_t tradeInPort(ServerData& server, EventConvoyTradeAi& event)
{
    Convoy& convoy = *event.convoy();
    const std::uint32_t due = event.dueStep();
    Town* town = convoy.getTown();
    Database::GoodsContainer* cargo = convoy.cargo();
    Database::Trader* owner = convoy.owner();
    if (town != nullptr && town->market() != nullptr && cargo != nullptr && owner != nullptr) {
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            std::uint32_t amount = cargo->amount(good);
            if (amount > 0) {
                sellToMarket(server, *cargo, *owner, *town, good, amount, kSales);
            }
        }
    }
    // joinHomeShip may set the order back to computer trading, but this branch is already chosen
    // by then, so manageComputerFleet first runs for that convoy at its next sale in port.
    if (convoy.state() == kOrderComputerTrading) {
        manageComputerFleet(convoy, server);
    } else if (convoy.state() == kOrderGoingHome) {
        joinHomeShip(event, server);
    }
    if ((convoy.flagWord() & kUpgradeWanted) != 0) {
        upgradeBestShip(event, server);
    }
    // The mode is not set here on the repair path: repairInPort is reached at the next event only
    // if startRepair has left the convoy in kRepairing.
    if (needsRepair(convoy)) {
        startRepair(convoy, server.context());
        return due + kRepairStartDelay;
    }
    convoy.setMode(kReadyToLeave);
    return due + captainStopDelay(server.rules(), convoy.captain());
}

// Advances the work on each ship that has a completion step and sleeps until the next stage or the
// last completion, whichever comes first. With due at 1000 and ships finished at 1010 and 1300,
// latest is 1300, so the next look is at 1000 + kShipWorkStep, but not after 1300.
std::uint32_t repairInPort(EventConvoyTradeAi& event, ServerData& server)
{
    Convoy& convoy = *event.convoy();
    const std::uint32_t due = event.dueStep();
    std::uint32_t latest = 0;
    for (const auto& ship : convoy.ships()) {
        // A ship without a completion step is not being repaired.
        if (ship && ship->valueQ() != 0) {
            advanceShipWork(*ship, due);
            latest = std::max(latest, ship->valueQ());
        }
    }
    convoy.updateCondition();
    std::uint32_t next = 0;
    // The sum is taken in 64 bits so that a due step near the top of the range cannot wrap to a
    // small number. The minimum with latest brings it back into 32 bits.
    if (latest > due) {
        next = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{due} + kShipWorkStep, latest));
    } else {
        convoy.setMode(kReadyToLeave);
        next = due + 1;
        Database::Trader* owner = convoy.owner();
        if (Database::isHumanPlayer(owner)) {
            // A convoy on a trade route finishes its repair without a message, yet it is still
            // added to the sync set below.
            if (convoy.state() != kOrderTradeRoute) {
                sendUserMessage(server.context(), owner, 0, UserMessage::RepairFinished, 0, 0);
            }
            if (SyncSet* sync = server.clients().syncSet()) {
                sync->addConvoy(&convoy);
                for (const auto& ship : convoy.ships()) {
                    if (ship) {
                        sync->addShip(ship.get());
                    }
                }
            }
        }
    }
    // The captain is trained for the steps up to the next look: the length of the coming work
    // stage, or 1 when the repair is done.
    if (Database::Captain* captain = convoy.captain()) {
        trainCaptainRepair(*captain, next - due);
    }
    return next;
}

// Picks a target in falling order of preference: home with a laid-up ship to fetch, a town
// trader's home, the best market, and after a long wait the largest surplus. Then it buys for that
// target and sails. While nothing is found the mode stays as it is, so the search is repeated.
std::uint32_t chooseDestinationAndSail(EventConvoyTradeAi& event, ServerData& server)
{
    Convoy& convoy = *event.convoy();
    const std::uint32_t due = event.dueStep();
    Town* here = convoy.getTown();
    if (here == nullptr) {
        return 0;
    }
    Database::Trader* owner = convoy.owner();
    Database::GoodsContainer* cargo = convoy.cargo();
    if (owner == nullptr || cargo == nullptr) {
        return leaveIdle(convoy);
    }
    Town* home = owner->homeTown.get();
    Town* target = nullptr;
    if (convoy.state() == kOrderGoingHome && home != nullptr && home != here && home->dataPart &&
        !home->dataPart->laidUpShips.empty()) {
        // Sent home for one of the ships laid up there.
        target = home;
    } else {
        std::uint32_t idleLimit = 0;
        if (owner->kind == Database::Trader::kTownTrader) {
            // A frozen or blockaded home is passed over, and the town trader then looks for a
            // market like a merchant.
            if (home != nullptr && home != here && !frozen(*home) && home->status.blockadeValue == 0) {
                target = home;
            }
            idleLimit = kTownTraderIdleLimit;
        } else if (owner->kind == Database::Trader::kComputerMerchant) {
            idleLimit = kMerchantIdleLimit;
        } else {
            return leaveIdle(convoy);
        }
        if (target == nullptr) {
            std::vector<Town*> candidates;
            listComputerDestinations(candidates, server, convoy);
            target = pickBestDestination(*cargo, server, *here, candidates);
            // The wait is counted from arrival to the current step, not to the event's due step. A
            // town trader's convoy that arrived at step 1000 still waits at 1512 and takes the
            // largest surplus from 1513 on. The 64-bit sum cannot wrap.
            if (target == nullptr && std::uint64_t{convoy.arrivalTime()} + idleLimit < now(server)) {
                target = pickLargestSurplus(candidates);
            }
        }
    }
    if (target == nullptr) {
        return due + server.rules().tradeSystem.purchaseTime;
    }
    // Buying comes before the departure is known to succeed. If it fails, nothing here takes the
    // purchase back, and a later attempt in this mode chooses the target afresh with those goods
    // aboard.
    buyForDestination(*target, server, *cargo, owner, *here);
    if (leavePortFor(server, convoy, target)) {
        // Counts departures that succeeded, not attempts; the 16-bit count wraps from 65535 to 0.
        here->visits = static_cast<std::uint16_t>(here->visits + 1);
        return 0;
    }
    return due + kDepartureRetry;
}

// Takes at most one ship per call, the first that fits in the list's order. If none fits, the
// order stays at going home and the convoy trades on, so a later sale at home tries again.
void joinHomeShip(EventConvoyTradeAi& event, ServerData& server)
{
    Convoy& convoy = *event.convoy();
    Database::Trader* owner = convoy.owner();
    Town* home = owner != nullptr ? owner->homeTown.get() : nullptr;
    if (convoy.state() != kOrderGoingHome || home == nullptr || convoy.getTown() != home || !home->dataPart) {
        return;
    }
    // In a home with the river flag a ship must also have kFlagByteBit set; elsewhere that bit
    // does not matter.
    const bool river = (home->stickyFlags() & Town::kRiverTown) != 0;
    Database::Ship* taken = nullptr;
    for (const auto& ship : home->dataPart->laidUpShips) {
        if (ship && ship->owner() == owner && ship->convoy() == nullptr &&
            (!river || (ship->flagByte() & Database::Ship::kFlagByteBit) != 0)) {
            taken = ship.get();
            break;
        }
    }
    if (taken == nullptr) {
        return;
    }
    // Keeps the ship alive to the end of the function, even if a queued change drops the reference
    // held by the list of laid-up ships.
    const Core::RefPtr<Database::Ship> held(taken);
    // The count leaves out the ship about to join: a convoy of two gets it armed, a convoy of
    // three does not. The completion step is cleared first, because repairInPort takes any other
    // value for work in progress.
    if (taken->byteT() == 0 && shipCount(convoy) < kSmallConvoy) {
        taken->setValueQ(0);
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipUpgrade>(server, taken, 1));
    }
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipTransfer>(server, taken, &convoy));
    convoy.setState(kOrderComputerTrading);
}

// Upgrades the one ship that would reach the highest level; on a tie the earlier ship wins. With
// ships at levels 0, 1 and 1 and two levels possible for each, the next levels are 1, 2 and 2, and
// the second ship goes to level 2.
void upgradeBestShip(EventConvoyTradeAi& event, ServerData& server)
{
    Convoy& convoy = *event.convoy();
    Database::Ship* best = nullptr;
    std::uint32_t bestLevel = 0;
    for (const auto& ship : convoy.ships()) {
        const Shared::ShipTypeData* type = ship ? server.rules().shipType(ship->type()) : nullptr;
        if (type == nullptr || ship->byteT() >= type->upgradeLevels) {
            continue;
        }
        const std::uint32_t next = std::uint32_t{ship->byteT()} + 1;
        if (next > bestLevel) {
            best = ship.get();
            bestLevel = next;
        }
    }
    if (best != nullptr) {
        best->setValueQ(0);
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipUpgrade>(server, best,
                                                                                  static_cast<std::uint8_t>(bestLevel)));
    }
    // The wish is cleared even when no ship could be upgraded, so it is not tried again until the
    // flag is set anew.
    convoy.setFlags(kUpgradeWanted, false);
    chooseFightingShips(convoy);
}

// The cargo goes inland when the target is another town without a harbour and a land route links
// it to this one; a negative link means there is none.
bool shouldUseTrek(EventConvoyTradeAi& event, ServerData& server)
{
    const Convoy& convoy = *event.convoy();
    const Town* here = convoy.getTown();
    const Town* target = convoy.getTargetTown();
    return here != nullptr && target != nullptr && target != here && (target->stickyFlags() & Town::kNoHarbour) != 0 &&
           server.seaMap().landRoutes().link(here->index, target->index) >= 0;
}

bool sendCargoByTrek(EventConvoyTradeAi& event, ServerData& server)
{
    Convoy& convoy = *event.convoy();
    Town* here = convoy.getTown();
    Town* target = convoy.getTargetTown();
    if (here != nullptr && target != nullptr && convoy.cargo() != nullptr) {
        auto create = Core::makeRef<ServerActionSv2ClTrekCreate>(server, &convoy);
        auto send = Core::makeRef<ServerActionSv2ClTrekSend>(server);
        // Both actions are built first, and the route is laid for the very cart train the first
        // one creates. Nothing is queued unless that works, so a failure leaves no cart train
        // behind. Creation must be queued ahead of sending, which needs the train to exist.
        if (setTrekRoute(here, *send, create->trek(), target)) {
            queueAction(server, create.release());
            queueAction(server, send.release());
            convoy.setMode(kCargoOnTrek);
            return true;
        }
    }
    // No way inland: the convoy trades where it lies.
    if (here != nullptr) {
        // With the target equal to the present town, shouldUseTrek answers no, so the failed way
        // inland is not tried again until another target is set.
        convoy.setTargetTown(here);
    }
    return false;
}

} // namespace DbAccess

} // namespace Server
