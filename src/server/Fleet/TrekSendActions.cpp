/*
 * Carries a land trek on the server from its making through each stretch of road to its end.
 * sendTrekTo asks the land graph for a route, fills a send action and queues it; when the stretch
 * is done the arrival action sends the trek on, hands it to its AI through a new event, or
 * destroys it. Route numbers tie these together: each countryway has two, one per direction, and
 * routeEnd turns a number into the town it leads to. A cargo trek also shares its cargo with a
 * convoy, which finishCarrierTrek sets to work again.
 */
#include "server/Fleet/TrekSendActions.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/TrekAttacks.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "server/Fleet/ConvoyMovement.h"
#include "server/World/AiEvents.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/LandRouteGraph.h"

namespace Server {

namespace {

// A computer trader's new trek looks at its market this many steps after it is made.
constexpr std::uint32_t kNewTrekAiDelay = 2;
// A convoy whose cargo went inland by trek waits in this state until the trek is back; then it
// waits for a free port and trades again this many steps later.
constexpr std::uint32_t kConvoyAwaitingTrek = Shared::kInPortCargoOnTrek;
constexpr std::uint32_t kConvoyAwaitingPort = Shared::kInPortWaitingForPort;
constexpr std::uint32_t kConvoyAiDelay = 8;

Database::Town* asTown(Database::Hideout* place)
{
    return place != nullptr && place->isTown() ? static_cast<Database::Town*>(place) : nullptr;
}

// Towns are matched by their own index and not by their place in the list, and empty entries are
// skipped.
Database::Town* townWithIndex(const Database::World* world, std::uint32_t index)
{
    if (world == nullptr) {
        return nullptr;
    }
    for (const auto& town : world->towns()) {
        if (town && town->index == index) {
            return town.get();
        }
    }
    return nullptr;
}

} // namespace

// ---- Create ----

ServerActionSv2ClTrekCreate::ServerActionSv2ClTrekCreate(ServerData& server, Database::Town* town,
                                                         Database::Trader* trader, std::uint16_t carts)
    : ServerActionDbUpdate(server, trader, town, carts)
{
}

// The trek is given the convoy's own cargo. findCarrierConvoy depends on this, because it knows
// the convoy by that shared container. A convoy that is not in a town passes a null town.
ServerActionSv2ClTrekCreate::ServerActionSv2ClTrekCreate(ServerData& server, Database::Convoy* convoy)
    : ServerActionDbUpdate(server, convoy != nullptr ? convoy->owner() : nullptr,
                           convoy != nullptr ? asTown(convoy->location()) : nullptr,
                           convoy != nullptr ? convoy->cargo() : nullptr)
{
}

// Only a computer trader's trek that really got carts receives its first AI event here; for the
// other modes the arrival queues it.
void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionTrekCreate>& action)
{
    // The carts and their goods room came with the shared apply.
    const std::uint16_t carts = action.carts();
    Database::Trek* trek = action.trek();
    if (trek != nullptr && action.kind() == Shared::DbActionTrekCreate::kComputerKind && carts > 0) {
        insertEventIn<EventTrekAi>(action.server(), kNewTrekAiDelay, trek);
    }
}

// ---- Destroy ----

ServerActionSv2ClTrekDestroy::ServerActionSv2ClTrekDestroy(ServerData& server, Database::Trek* trek)
    : ServerActionDbUpdate(server, trek)
{
    // Done at construction, while the trek still exists, and not when the action is carried out.
    server.clients().forgetTrek(trek);
}

// ---- Send ----

ServerActionSv2ClTrekSend::ServerActionSv2ClTrekSend(ServerData& server)
    : ServerActionDbUpdate(server, nullptr, nullptr, Shared::DbActionTrekSend::kNoRoute)
{
}

void ServerActionSv2ClTrekSend::execute(Shared::ActionContext& context)
{
    // Read before the shared change, because the attack is planned for the region of the town
    // being left. The reference keeps that town valid across the call.
    const Core::RefPtr<Database::Town> left = trek() != nullptr ? trek()->location() : nullptr;
    ServerActionDbUpdate::execute(context);
    Database::Trek* moved = trek();
    if (moved == nullptr || !left) {
        return;
    }
    const Database::Trader* owner = moved->owner();
    // Attacks are planned only against treks of players, and only when the trek set out from a
    // town.
    if (owner != nullptr && owner->playerData) {
        DbAccess::planTrekAttack(server(), *moved, left->region);
    }
}

// ---- Arrive ----

Database::Town* ServerActionSv2ClTrekArrive::routeEnd(const Shared::DataMgr& rules, const Shared::LandRouteGraph& graph,
                                                      std::int32_t route)
{
    if (route < 0 || graph.world() == nullptr) {
        return nullptr;
    }
    const std::vector<Shared::CountrywayEntry>& ways = rules.landRoutes.countryways;
    // Routes 6 and 7 both belong to countryway 3: the even one ends at its townB, the odd one at
    // its townA. A number beyond the table gives null.
    const auto way = static_cast<std::size_t>(route / 2);
    if (way >= ways.size()) {
        return nullptr;
    }
    const std::uint8_t index = (route % 2) != 0 ? ways[way].townA : ways[way].townB;
    return townWithIndex(graph.world(), index);
}

namespace {

Database::Town* arrivalTown(Database::Trek* trek, const Shared::LandRouteGraph& graph, const Shared::DataMgr& rules)
{
    if (trek == nullptr) {
        return nullptr;
    }
    // The end of the road being travelled comes first. The trek's target is used only when no
    // route gives a town, for it may lie several stretches further on.
    if (Database::Town* end = ServerActionSv2ClTrekArrive::routeEnd(rules, graph, trek->valueAA())) {
        return end;
    }
    return dynamic_cast<Database::Town*>(trek->recordX());
}

} // namespace

ServerActionSv2ClTrekArrive::ServerActionSv2ClTrekArrive(Database::Trek* trek, const Shared::LandRouteGraph& graph,
                                                         ServerData& server)
    : ServerActionDbUpdate(server, trek, arrivalTown(trek, graph, server.rules()))
{
}

void ServerActionSv2ClTrekArrive::execute(Shared::ActionContext& context)
{
    ServerActionDbUpdate::execute(context);
    // The reference keeps the trek alive to the end of this function, even if an action queued
    // below drops it elsewhere.
    const Core::RefPtr<Database::Trek> held(trek());
    if (!held) {
        return;
    }
    Database::Trek& arrived = *held;
    auto* target = dynamic_cast<Database::Town*>(arrived.recordX());
    // A distant target is reached stretch by stretch: each arrival short of it sends the trek on.
    // If that fails, the trek is treated as having arrived here.
    if (target != nullptr && arrived.location() != target && DbAccess::sendTrekTo(arrived, server(), target)) {
        return;
    }
    switch (arrived.mode()) {
    case ServerActionSv2ClTrekCreate::kComputerMode:
        insertEventIn<EventTrekAi>(server(), kAiDelay, &arrived);
        return;
    case ServerActionSv2ClTrekCreate::kRouteMode:
        // The AI flag guards against a second event for a trek whose AI is already running.
        if (arrived.hasFlag(Database::Trek::kFlagRouteActive) && !arrived.hasFlag(Database::Trek::kFlagAiActive)) {
            insertEventIn<EventTrekAi>(server(), kAiDelay, &arrived);
        }
        return;
    case ServerActionSv2ClTrekCreate::kCarrierMode:
        // The sold mark means that the trek has traded inland and is now back at the port; without
        // it, it has just reached the inland town. The convoy is released first, as it is found
        // through the trek.
        if (arrived.hasFlag(Database::Trek::kFlagSold)) {
            DbAccess::finishCarrierTrek(arrived, server());
            queueAction(server(), new ServerActionSv2ClTrekDestroy(server(), &arrived));
        } else {
            insertEventIn<EventTrekAi>(server(), kAiDelay, &arrived);
        }
        return;
    // A trek in a mode without an AI has served its purpose on arrival.
    default:
        queueAction(server(), new ServerActionSv2ClTrekDestroy(server(), &arrived));
        return;
    }
}

// ---- Target ----

bool ServerActionSv2ClTrekTarget::turnsFor(const Shared::DataMgr& rules, const Database::Trek& trek,
                                           const Database::Town* target, const Shared::LandRouteGraph& graph)
{
    const std::int32_t route = trek.valueAA();
    if (route < 0 || target == nullptr) {
        return false;
    }
    const Database::Town* ahead = ServerActionSv2ClTrekArrive::routeEnd(rules, graph, route);
    // The two directions of a countryway differ in the lowest bit. A trek on route 6 whose way on
    // from the end of that road would be route 7 would come straight back, so it turns at once.
    return ahead != nullptr && graph.link(ahead->index, target->index) == (route ^ 1);
}

ServerActionSv2ClTrekTarget::ServerActionSv2ClTrekTarget(ServerData& server, Database::Trek* trek,
                                                         Database::Town* target)
    : ServerActionDbUpdate(server, trek, target,
                           trek != nullptr && turnsFor(server.rules(), *trek, target, server.seaMap().landRoutes()))
{
}

// ---- Rules ----

namespace DbAccess {

// The action is filled only on success, so after a false answer it must not be queued.
bool setTrekRoute(Database::Town* from, ServerActionSv2ClTrekSend& action, Database::Trek* trek, Database::Town* to)
{
    if (from == nullptr || trek == nullptr || to == nullptr || from == to) {
        return false;
    }
    const std::int16_t route = action.server().seaMap().landRoutes().link(from->index, to->index);
    if (route < 0) {
        return false;
    }
    action.set(trek, to, route);
    return true;
}

bool sendTrekTo(Database::Trek& trek, ServerData& server, Database::Town* town)
{
    const Database::Trader* owner = trek.owner();
    const Database::GoodsContainer* cargo = trek.cargo();
    // Only a player's trek is held back by its load, and a load exactly equal to the capacity may
    // still leave. Computer treks are not tested.
    if (owner != nullptr && owner->playerData && cargo != nullptr && cargo->total() > cargo->capacity()) {
        return false;
    }
    auto send = Core::makeRef<ServerActionSv2ClTrekSend>(server);
    if (!setTrekRoute(trek.location(), *send, &trek, town)) {
        return false;
    }
    // Release hands the action over to the queue; on the earlier return the local reference drops
    // the unused action.
    queueAction(server, send.release());
    return true;
}

Database::Convoy* findCarrierConvoy(const Database::Trek& trek)
{
    const Database::Trader* owner = trek.owner();
    // The test for a missing cargo matters: without it a null cargo would match the first convoy
    // that has none either.
    if (trek.mode() != ServerActionSv2ClTrekCreate::kCarrierMode || owner == nullptr || trek.cargo() == nullptr) {
        return nullptr;
    }
    for (const auto& convoy : owner->convoys) {
        if (convoy && convoy->cargo() == trek.cargo()) {
            return convoy.get();
        }
    }
    return nullptr;
}

void finishCarrierTrek(Database::Trek& trek, ServerData& server)
{
    Database::Convoy* convoy = findCarrierConvoy(trek);
    // The activity state is the convoy's mode word.
    if (convoy == nullptr || convoy->mode() != kConvoyAwaitingTrek) {
        return;
    }
    Database::Town* target = asTown(convoy->targetTown());
    Database::Town* here = asTown(convoy->location());
    // runCargoTrek sets the port itself as target when it finds no destination, and in that case
    // there is nothing to buy for.
    if (target != nullptr && here != nullptr && target != here && convoy->cargo() != nullptr) {
        buyForDestination(*target, server, *convoy->cargo(), convoy->owner(), *here);
    }
    // Leaving the awaiting state makes a second call for the same trek do nothing, so the convoy
    // buys and gets its event once.
    convoy->setMode(kConvoyAwaitingPort);
    insertEventIn<EventConvoyTradeAi>(server, kConvoyAiDelay, convoy);
}

void queueTrekArrival(ServerData& server, Database::Trek& trek)
{
    // The town of arrival is settled while the action is constructed, from the route the trek is
    // on at this moment.
    queueAction(server, new ServerActionSv2ClTrekArrive(&trek, server.seaMap().landRoutes(), server));
}

} // namespace DbAccess

} // namespace Server
