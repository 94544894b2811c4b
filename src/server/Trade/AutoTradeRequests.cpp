#include "server/Trade/AutoTradeRequests.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Trade/RouteSendActions.h"
#include "server/Trade/TradeRoutes.h"
#include "server/World/AiEvents.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeAdd.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeChange.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCopy.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCreate.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeDelete.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeMode.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeName.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeOrder.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeSwitch.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"

#include <cmath>
#include <string_view>
#include <utility>

namespace Server {

namespace {

using Database::AutoTradeLogic;
using Database::AutoTradeStop;
using Database::kGoodCount;

using Change = Shared::AutoTradeChangeRequest;

constexpr std::uint32_t kOrderNone = Shared::kOrderNone;
// The convoy's activity states a start and a stop look at: arrived, trading, free.
constexpr std::uint32_t kActivityArrived = Shared::kInPortArrived;
constexpr std::uint32_t kActivityTrading = Shared::kInPortReadyToLeave;
constexpr std::uint32_t kActivityFree = Shared::kInPortIdle;
// Order kinds: the two price factors, the two office orders.
constexpr std::uint8_t kOrderFirstFactor = 0;
constexpr std::uint8_t kOrderSecondFactor = 1;
constexpr std::uint8_t kOrderFirstOffice = 2;
constexpr std::uint8_t kOrderSecondOffice = 3;

// The convoy or cart train a request acts on.
struct Carrier {
    Database::Convoy* convoy = nullptr;
    Database::Trek* trek = nullptr;

    explicit operator bool() const { return convoy != nullptr || trek != nullptr; }
    AutoTradeLogic* route() const
    {
        return convoy != nullptr ? convoy->autoTradeLogic() : trek != nullptr ? trek->autoTradeLogic() : nullptr;
    }
    Database::Trader* owner() const
    {
        return convoy != nullptr ? convoy->owner() : trek != nullptr ? trek->owner() : nullptr;
    }
};

bool ownedByPlayer(const Carrier& carrier) { return Database::isHumanPlayer(carrier.owner()); }

// The sender's player's convoy, or else his cart train: the carrier of the requests that act on
// a player's route.
Carrier playersCarrier(const ClientList& clients, const ServerRequest& request,
                       const Core::RefPtr<Database::Convoy>& convoy, const Core::RefPtr<Database::Trek>& trek)
{
    if (Carrier own{request.sendersRecord(clients, convoy), nullptr}; own && ownedByPlayer(own)) {
        return own;
    }
    if (Carrier own{nullptr, request.sendersRecord(clients, trek)}; own && ownedByPlayer(own)) {
        return own;
    }
    return {};
}

// Whether the route is held by a convoy or cart train of the sender's trader.
bool sendersRoute(const ClientList& clients, const ServerRequest& request, const AutoTradeLogic* route)
{
    const Database::Trader* trader = request.senderTrader(clients);
    if (trader == nullptr || route == nullptr) {
        return false;
    }
    for (const auto& convoy : trader->convoys) {
        if (convoy && convoy->autoTradeLogic() == route) {
            return true;
        }
    }
    for (const auto& trek : trader->treks) {
        if (trek && trek->autoTradeLogic() == route) {
            return true;
        }
    }
    return false;
}

// The carrier's route; one made for it (applied at once) when it has none.
AutoTradeLogic* ensureRoute(RuleContext& context, const Carrier& carrier)
{
    if (AutoTradeLogic* route = carrier.route()) {
        return route;
    }
    const std::uint32_t number = DbAccess::nextRouteNumber(carrier.owner());
    if (carrier.convoy != nullptr) {
        queueAction(context, new Shared::DbActionAutoTradeCreate(carrier.convoy, number));
    } else {
        queueAction(context, new Shared::DbActionAutoTradeCreate(carrier.trek, number));
    }
    return carrier.route();
}

// A route started afresh: no round behind it, the running one beginning now.
void restartRounds(AutoTradeLogic& route, std::uint32_t now)
{
    route.reset(true);
    route.finishRound(now);
    route.finishRound(now);
}

// The stop of the index takes the orders of the stop before it (the last stop's for the first).
void copyOrders(RuleContext& context, AutoTradeLogic* route, const Database::Trader* owner, std::uint32_t value)
{
    const std::size_t count = route != nullptr ? route->stopCount() : 0;
    if (count <= 1 || (value & 0xFFFF) >= count) {
        return;
    }
    const auto index = static_cast<std::uint8_t>(value);
    const AutoTradeStop* target = route->stop(index);
    const AutoTradeStop* source = route->stop(index == 0 ? count - 1 : index - 1u);
    Database::Town* town = target->town();
    if (town == nullptr) {
        return;
    }
    const bool office = owner != nullptr && owner->findOffice(town) != nullptr;
    queueAction(context, new Shared::DbActionAutoTradeCopy(route, index, *source, town->shipYard != nullptr, office));
}

void queueChange(RuleContext& context, AutoTradeLogic* route, std::uint32_t value, std::uint8_t command)
{
    if (route != nullptr) {
        queueAction(context, new Shared::DbActionAutoTradeChange(route, static_cast<std::int32_t>(value),
                                                                static_cast<Shared::DbActionAutoTradeChange::Kind>(command)));
    }
}

} // namespace

std::uint32_t DbAccess::nextRouteNumber(Database::Trader* trader)
{
    if (trader == nullptr || !trader->playerData) {
        return 0;
    }
    // Value B of the player data counts the routes the player has made.
    Database::PlayerData& player = *trader->playerData;
    player.setValueB(player.valueB() + 1);
    return player.valueB();
}

// ---- Create ----

void ServerActionAutoTradeCreate::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    for (const Carrier carrier : {Carrier{sendersRecord(s.clients(), m_payload.convoy), nullptr},
                                  Carrier{nullptr, sendersRecord(s.clients(), m_payload.trek)}}) {
        if (carrier && carrier.route() == nullptr && ownedByPlayer(carrier)) {
            ensureRoute(context, carrier);
            return;
        }
    }
}

// ---- Delete ----

void ServerActionAutoTradeDelete::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (Database::Convoy* convoy = sendersRecord(s.clients(), m_payload.convoy);
        convoy != nullptr && convoy->autoTradeLogic() != nullptr) {
        queueAction(s, new Shared::DbActionAutoTradeDelete(convoy));
    } else if (Database::Trek* trek = sendersRecord(s.clients(), m_payload.trek);
               trek != nullptr && trek->autoTradeLogic() != nullptr) {
        queueAction(s, new Shared::DbActionAutoTradeDelete(trek));
    }
}

// ---- Name ----

std::vector<char16_t> ServerActionAutoTradeName::terminatedName() const
{
    std::vector<char16_t> name = m_payload.name;
    if (!name.empty() && name.back() != u'\0') {
        name.push_back(u'\0');
    }
    return name;
}

void ServerActionAutoTradeName::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    const std::vector<char16_t> name = terminatedName();
    // The units before the terminating 0 must fit the route.
    if ((name.empty() ? 0 : name.size() - 1) > Shared::AutoTradeNameRequest::kMaxNameLength) {
        return;
    }
    AutoTradeLogic* route = nullptr;
    if (Carrier convoy{sendersRecord(s.clients(), m_payload.convoy), nullptr};
        convoy.route() != nullptr && ownedByPlayer(convoy)) {
        route = convoy.route();
    } else if (Carrier trek{nullptr, sendersRecord(s.clients(), m_payload.trek)};
               trek.route() != nullptr && ownedByPlayer(trek)) {
        route = trek.route();
    }
    if (route != nullptr) {
        queueAction(s, new Shared::DbActionAutoTradeName(route, std::u16string_view(name.data(), name.size())));
    }
}

// ---- AddTown ----

void ServerActionAutoTradeAddTown::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Database::Town* town = m_payload.town.get();
    if (town == nullptr) {
        return;
    }
    Carrier carrier{sendersRecord(s.clients(), m_payload.convoy), nullptr};
    if (carrier.convoy != nullptr) {
        const std::uint32_t access = town->stickyFlags();
        const bool riverBarred = (carrier.convoy->flagWord() & Database::Convoy::kShipLacksFlagBit) != 0;
        const bool accepted =
            (access & kClosedToConvoys) == 0 && !(riverBarred && (access & kClosedToRiverBarred) != 0);
        if (!accepted) {
            carrier.convoy = nullptr;
        }
    }
    if (!carrier) {
        carrier.trek = sendersRecord(s.clients(), m_payload.trek);
        if (!carrier) {
            return;
        }
    }
    if (const AutoTradeLogic* route = carrier.route()) {
        const std::size_t count = route->stopCount();
        if (count >= Shared::AutoTradeAddTownRequest::kMaxStops ||
            (count > 0 && route->stop(count - 1)->town() == town)) {
            return;
        }
    }
    AutoTradeLogic* route = ensureRoute(context, carrier);
    queueAction(s, new Shared::DbActionAutoTradeAdd(route, carrier.owner(), town));
}

// ---- Change ----

void ServerActionAutoTradeChange::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    const Carrier carrier = playersCarrier(s.clients(), *this, m_payload.convoy, m_payload.trek);
    if (carrier.convoy != nullptr) {
        changeConvoy(s, *carrier.convoy);
    } else if (carrier.trek != nullptr) {
        changeTrek(s, *carrier.trek);
    }
}

void ServerActionAutoTradeChange::changeConvoy(ServerData& server, Database::Convoy& convoy)
{
    AutoTradeLogic* route = convoy.autoTradeLogic();
    switch (m_payload.command) {
    case Change::kStart: {
        if (route == nullptr || convoy.state() != kOrderNone || convoy.mode() > kLastStartableActivity) {
            return;
        }
        const std::uint32_t now = server.simulation().currentStep();
        restartRounds(*route, now);
        route->setStartTime(static_cast<std::int32_t>(now));
        convoy.setState(DbAccess::kOrderTradeRoute);
        if (convoy.getTown() != nullptr && convoy.mode() == kActivityFree) {
            convoy.setMode(kActivityArrived);
            insertEventIn<EventConvoyTradeAi>(server, kAiDelay, &convoy);
        } else if (convoy.mover().routeIndex() != Database::Mover::kStopped) {
            DbAccess::resumeRoute(convoy, server);
        }
        return;
    }
    case Change::kStop:
        if (convoy.state() == DbAccess::kOrderTradeRoute) {
            convoy.setState(kOrderNone);
            if (convoy.mode() == kActivityArrived || convoy.mode() == kActivityTrading) {
                convoy.setMode(kActivityFree);
            }
        }
        return;
    case Change::kCopyOrders:
        copyOrders(server.context(), route, convoy.owner(), m_payload.value);
        return;
    default:
        queueChange(server.context(), route, m_payload.value, m_payload.command);
        return;
    }
}

void ServerActionAutoTradeChange::changeTrek(ServerData& server, Database::Trek& trek)
{
    AutoTradeLogic* route = trek.autoTradeLogic();
    switch (m_payload.command) {
    case Change::kStart: {
        if (route == nullptr || trek.hasFlag(Database::Trek::kFlagRouteActive)) {
            return;
        }
        restartRounds(*route, server.simulation().currentStep());
        trek.setFlag(Database::Trek::kFlagRouteActive, trek.mode() == kCartRoute);
        if (trek.location() == nullptr) {
            trek.setFlag(Database::Trek::kFlagSold, false);
            return;
        }
        trek.setFlag(Database::Trek::kFlagSold, true);
        insertEventIn<EventTrekAi>(server, kAiDelay, &trek);
        return;
    }
    case Change::kStop:
        trek.setFlag(Database::Trek::kFlagRouteActive, false);
        return;
    case Change::kCopyOrders:
        copyOrders(server.context(), route, trek.owner(), m_payload.value);
        return;
    default:
        queueChange(server.context(), route, m_payload.value, m_payload.command);
        return;
    }
}

// ---- ChangeOrder ----

void ServerActionAutoTradeChangeOrder::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    AutoTradeLogic* route = m_payload.route.get();
    Database::Trader* trader = m_payload.trader.get();
    if (!sendersRoute(s.clients(), *this, route) || m_payload.stop >= route->stopCount() ||
        (trader != nullptr && !sendersOwn(s.clients(), trader))) {
        return;
    }
    if (trader != nullptr && trader->playerData) {
        switch (m_payload.kind) {
        case kOrderFirstFactor:
        case kOrderSecondFactor:
            if (m_payload.good >= kGoodCount) {
                return;
            }
            trader->playerData->setPriceFactor(m_payload.kind == kOrderFirstFactor ? 0 : 1, m_payload.good,
                                               m_payload.value);
            break;
        case kOrderFirstOffice:
        case kOrderSecondOffice: {
            const Database::Town* town = route->stop(m_payload.stop)->town();
            if (m_payload.good >= kGoodCount || town == nullptr || trader->findOffice(town) == nullptr) {
                return;
            }
            break;
        }
        default:
            break;
        }
    }
    queueAction(s, new Shared::DbActionAutoTradeOrder(
                        route, m_payload.stop, m_payload.good,
                        static_cast<Shared::DbActionAutoTradeOrder::Kind>(m_payload.kind),
                        static_cast<std::int32_t>(m_payload.secondValue), m_payload.value));
}

// ---- Switch ----

void ServerActionAutoTradeSwitch::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    const Carrier carrier = playersCarrier(s.clients(), *this, m_payload.convoy, m_payload.trek);
    if (!carrier) {
        return;
    }
    AutoTradeLogic* route = ensureRoute(context, carrier);
    if (route != nullptr && m_payload.stop < route->stopCount()) {
        queueAction(s, new Shared::DbActionAutoTradeSwitch(route, m_payload.stop, m_payload.side));
    }
}

// ---- Route ----

void ServerActionAutoTradeRoute::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    const Carrier carrier = playersCarrier(s.clients(), *this, m_payload.convoy, m_payload.trek);
    if (!carrier) {
        return;
    }
    AutoTradeLogic* route = ensureRoute(context, carrier);
    queueAction(s, new ServerActionSv2ClAutoTradeRoute(s, carrier.convoy, carrier.trek, route, m_payload.body));
}

// ---- Mode ----

void ServerActionAutoTradeMode::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    AutoTradeLogic* route = m_payload.route.get();
    const Database::Trader* trader = m_payload.trader.get();
    if (!sendersRoute(s.clients(), *this, route) || m_payload.stop >= route->stopCount() ||
        m_payload.good >= kGoodCount || (trader != nullptr && !sendersOwn(s.clients(), trader))) {
        return;
    }
    float first = kFirstFactor;
    float second = kSecondFactor;
    if (trader != nullptr && trader->playerData) {
        first = std::fabs(trader->playerData->priceFactor(0, m_payload.good));
        second = std::fabs(trader->playerData->priceFactor(1, m_payload.good));
    }
    queueAction(s, new Shared::DbActionAutoTradeMode(route, m_payload.stop, m_payload.good, m_payload.mode, first,
                                                     second));
}

} // namespace Server
