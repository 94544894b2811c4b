/*
 * Carries out players' requests about carts and cart trains against the server's records. A
 * handler first checks that the sender owns the trader or train named and that the town allows the
 * request, and returns without a change if not. It then moves counts between a few shared places:
 * the town's cart order, the player's waiting carts per town, the train's carts and guards, and
 * the sailors at the town's market. Money goes through changeMoney, while forming, ending, sending
 * and renaming a train go through queued actions. Small changes to an existing train are made
 * directly and then reported to the sync set.
 */
#include "server/Fleet/CartRequests.h"

#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/Towns/TownRules.h"
#include "server/Trade/TraderRules.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Trek/DbActionTrekRename.h"
#include "shared/Map/LandRouteGraph.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Server {

namespace {

constexpr DbAccess::MoneyCategory kPayment = DbAccess::MoneyCategory::Payments;
// The kind of cart train a player forms of his carts (a convoy's carrier trek is none).
constexpr std::uint32_t kPlayerTrain = ServerActionSv2ClTrekCreate::kRouteMode;
// The town keeps its count of recent hirings in 16 bits, so additions stop at 65535 instead of
// wrapping to a small number.
constexpr std::uint16_t kMostHirings = std::numeric_limits<std::uint16_t>::max();

std::int32_t asMoney(std::int64_t amount)
{
    // The lower bound is the negated maximum rather than the type's minimum, so a clamped amount
    // can be negated without overflow.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, -std::numeric_limits<std::int32_t>::max(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// What the workers of a cart cost: paid back for a cart taken apart.
std::int32_t cartWorkersPrice(const Shared::DataMgr& rules)
{
    return asMoney(rules.tradeSystem.cart.constructionCostsWorker);
}

bool besieged(const Database::Town& town) { return (town.status.flagWord & Database::Town::kStatusBattle) != 0; }

void addToSyncSet(ServerData& server, Database::Trek& train, bool withCargo)
{
    // Without a sync set there is nothing to report to, and the change to the record stands all
    // the same.
    if (SyncSet* set = server.clients().syncSet()) {
        set->addTrek(&train);
        if (withCargo) {
            set->addGoods(train.cargo());
        }
    }
}

// The train holds the carts, its goods room with them.
void setCarts(ServerData& server, Database::Trek& train, std::uint16_t carts)
{
    train.setCartCount(carts);
    if (Database::GoodsContainer* cargo = train.cargo()) {
        // Capacity is worked out afresh from the cart count, never adjusted by a difference, so
        // the two can't drift apart. Callers must therefore change the count through here and not
        // with setCartCount alone.
        cargo->setCapacity(std::uint32_t{carts} * server.rules().tradeSystem.cart.capacity);
    }
    addToSyncSet(server, train, true);
}

void setGuards(Database::Trek& train, std::uint32_t guards)
{
    // The cast drops higher bits, so callers must pass a count that fits 16 bits.
    train.setGuardCount(static_cast<std::uint16_t>(guards));
}

// Guards going back to the town's sailors: fewer hired there lately.
void returnSailors(Database::Town& town, std::uint32_t sailors)
{
    // The sum is formed in 64 bits and cut to the 32-bit maximum, so a full market doesn't wrap. A
    // town without a market takes no sailors in, but its count of hirings still falls.
    if (Database::TradeContainer* market = town.market()) {
        market->setSailors(static_cast<std::uint32_t>(std::min<std::uint64_t>(
            std::uint64_t{market->sailors()} + sailors, std::numeric_limits<std::uint32_t>::max())));
    }
    // Stops at zero: with 30 recent hirings and 50 guards returned, the count becomes 0 and not a
    // huge unsigned number.
    town.setStateValue(static_cast<std::uint16_t>(town.stateValue() > sailors ? town.stateValue() - sailors : 0));
}

} // namespace

// ---- Order a cart ----

void ServerActionPlayerBuildCart::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Database::Trader* trader = m_payload.trader.get();
    Database::Town* town = m_payload.town.get();
    if (town == nullptr || !sendersOwn(s.clients(), trader)) {
        return;
    }
    // Priced before the order takes the town's materials off the market.
    const std::int32_t price = Shared::DbAccess::cartBuildCost(s.rules(), *town);
    // The order is placed by the second condition, which runs only when the trader can pay;
    // swapping the two would leave an unpaid cart in the town's order.
    if (trader->money() < price || !DbAccess::orderCart(s.rules(), *town)) {
        return;
    }
    DbAccess::changeMoney(*trader, kPayment, context, asMoney(-std::int64_t{price}), true);
}

// ---- Cancel a cart ----

void cancelCart(ServerData& s, const ServerRequest& request, Database::Trader* trader, Database::Town* town,
                bool current)
{
    if (town == nullptr || !request.sendersOwn(s.clients(), trader) || town->cartOrders.carts == 0) {
        return;
    }
    const Shared::DataMgr& rules = s.rules();
    // The count drops first and the branches look at what is left. With 1 cart ordered it reaches
    // 0 and both request numbers end in the first branch; with 3 ordered, 2 remain and `current`
    // decides which refund applies.
    town->setCarts(static_cast<std::uint16_t>(town->cartOrders.carts - 1));
    std::int32_t refund = 0;
    if (town->cartOrders.carts == 0) {
        // The refund depends on the progress of the cart being built, so it must be read before
        // the order is cleared here, or before the next cart is prepared in the branch below.
        refund = Shared::DbAccess::cartRefund(rules, *town);
        town->setCartOrder(0, {});
    } else if (current) {
        refund = Shared::DbAccess::cartRefund(rules, *town);
        DbAccess::prepareNextCart(rules, *town);
    } else {
        refund = Shared::DbAccess::cartBuildCost(rules, *town);
    }
    DbAccess::changeMoney(*trader, kPayment, s.context(), refund, true);
}

// ---- Take a cart apart ----

void ServerActionPlayerDisassembleCart::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Database::Trader* trader = m_payload.trader.get();
    if (!sendersOwn(s.clients(), trader)) {
        return;
    }
    // A train named is the trader's own, or nothing is taken apart.
    Database::Trek* train = sendersRecord(s.clients(), m_payload.train);
    if (m_payload.train && train == nullptr) {
        return;
    }
    // A named train's own location overrides the town in the request. A train on the road has no
    // location, so it can't be taken apart there.
    Database::Town* place = train != nullptr ? train->location() : m_payload.town.get();
    if (place == nullptr || trader->findOffice(place) == nullptr) {
        return;
    }
    Database::PlayerData* player = trader->playerData.get();
    std::uint16_t carts = 0;
    if (train != nullptr) {
        carts = train->cartCount();
    } else if (player != nullptr && place->index < player->cartTownCount()) {
        carts = player->getCartCount(place->index);
    }
    if (carts == 0) {
        return;
    }
    // Here `player` can't be null: without a train, a count above zero can only have come from the
    // player's record.
    if (train == nullptr) {
        player->setCartCount(static_cast<std::uint16_t>(carts - 1), place->index);
    } else if (carts == 1) {
        queueAction(s, new ServerActionSv2ClTrekDestroy(s, train));
    } else {
        setCarts(s, *train, static_cast<std::uint16_t>(carts - 1));
    }
    DbAccess::changeMoney(*trader, kPayment, context, cartWorkersPrice(s.rules()), true);
}

// ---- Form a cart train ----

void ServerActionCl2SvTrekCreate::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Trader* trader = m_payload.trader.get();
    Database::Town* town = m_payload.town.get();
    if (town == nullptr || !sendersOwn(s.clients(), trader) || !trader->playerData) {
        return;
    }
    Database::PlayerData& player = *trader->playerData;
    const std::uint32_t index = town->index;
    if (index >= player.cartTownCount() || player.getCartCount(index) == 0) {
        return;
    }
    // The check above guarantees at least one waiting cart, so the subtraction can't wrap to
    // 65535.
    player.setCartCount(static_cast<std::uint16_t>(player.getCartCount(index) - 1), index);
    auto* create = new ServerActionSv2ClTrekCreate(s, town, trader, 1);
    // This reference keeps the train alive after the action is handed to the queue, since the
    // renaming below still needs it.
    const Core::RefPtr<Database::Trek> train(create->trek());
    queueAction(s, create);
    if (m_payload.name.isEmpty() || !train) {
        return;
    }
    const std::uint32_t slot = DbAccess::freeNameSlot(*trader);
    // The rename action takes a 16-bit slot. When the free slot lies higher, the train stays
    // formed but gets no name.
    if (slot > std::numeric_limits<std::uint16_t>::max()) {
        return;
    }
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionTrekRename>(s, train.get(), m_payload.name,
                                                                        static_cast<std::uint16_t>(slot)));
}

// ---- Change a train's carts ----

void ServerActionCl2SvTrekChangeCarts::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Trader* trader = m_payload.trader.get();
    Database::Trek* train = sendersRecord(s.clients(), m_payload.train);
    if (!sendersOwn(s.clients(), trader) || !trader->playerData || train == nullptr ||
        train->mode() != kPlayerTrain) {
        return;
    }
    Database::Town* town = train->location();
    Database::PlayerData& player = *trader->playerData;
    if (town == nullptr || (town->stickyFlags() & kOnOpenHighway) == 0 || town->index >= player.cartTownCount()) {
        return;
    }
    const std::uint32_t index = town->index;
    const std::uint16_t carts = train->cartCount();
    const std::uint16_t waiting = player.getCartCount(index);
    // The smallest of the three limits wins: a train of 10 carts asking for 8 more where 5 wait
    // becomes 15 and leaves 0 waiting. A change of 0 also comes this way and moves nothing.
    if (m_payload.change >= 0) {
        const auto added = static_cast<std::uint16_t>(
            std::min<std::int64_t>({m_payload.change, kMostCarts - carts, waiting}));
        setCarts(s, *train, static_cast<std::uint16_t>(carts + added));
        player.setCartCount(static_cast<std::uint16_t>(waiting - added), index);
        return;
    }
    // Widened before the negation, because the lowest signed 32-bit value has no positive
    // counterpart in that type.
    const std::int64_t removed = -std::int64_t{m_payload.change};
    // Copied before the train may be destroyed, so the branch that ends it works only with values
    // already read.
    const std::uint32_t guards = train->guardCount();
    if (removed >= carts) {
        // The train ends: its own carts wait in the town, its guards go back to the town.
        queueAction(s, new ServerActionSv2ClTrekDestroy(s, train));
        // Adds the train's actual carts, not the number asked for: a train of 4 told to leave 9
        // puts down 4.
        player.setCartCount(static_cast<std::uint16_t>(std::min<std::uint32_t>(waiting + carts, kMostCarts)), index);
        returnSailors(*town, guards);
        return;
    }
    setCarts(s, *train, static_cast<std::uint16_t>(carts - removed));
    player.setCartCount(static_cast<std::uint16_t>(std::min<std::int64_t>(waiting + removed, kMostCarts)), index);
    // The limit follows the cart count, so it is asked for only after setCarts. At 5 guards a
    // cart, a train of 10 carts and 50 guards that leaves 4 carts may keep 30, and 20 go back.
    const std::uint32_t most = Shared::DbAccess::trekGuardLimit(*train);
    if (guards > most) {
        returnSailors(*town, guards - most);
        setGuards(*train, most);
    }
}

// ---- Change a train's guards ----

void ServerActionCl2SvTrekChangeGuards::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Trader* trader = m_payload.trader.get();
    Database::Trek* train = sendersRecord(s.clients(), m_payload.train);
    if (!sendersOwn(s.clients(), trader) || train == nullptr) {
        return;
    }
    Database::Town* town = train->location();
    if (town == nullptr || town->market() == nullptr) {
        return;
    }
    Database::TradeContainer& market = *town->market();
    const std::uint32_t guards = train->guardCount();
    if (m_payload.change > 0) {
        const std::uint32_t most = Shared::DbAccess::trekGuardLimit(*train);
        const std::int32_t offered = Shared::DbAccess::hireableSailors(*trader, *town);
        // An offer below zero counts as none, and the market's own stock also caps the hiring, so
        // the subtraction from it below can't wrap.
        std::int64_t hired = std::min<std::int64_t>({m_payload.change, std::max(offered, 0), market.sailors()});
        // Only the free places count: with a limit of 15 and 5 guards aboard, a request for 40
        // hires at most 10. A train already over its limit gives a negative number and hires
        // nobody.
        hired = std::min<std::int64_t>(hired, std::int64_t{most} - guards);
        if (most == 0 || hired <= 0) {
            return;
        }
        const auto count = static_cast<std::uint32_t>(hired);
        setGuards(*train, guards + count);
        market.setSailors(market.sailors() - count);
        town->setStateValue(static_cast<std::uint16_t>(std::min<std::uint32_t>(town->stateValue() + count, kMostHirings)));
    } else {
        // A change of 0 lands in this branch too and ends at the check below, without a report to
        // the sync set.
        const std::int64_t dismissed = std::min<std::int64_t>(-std::int64_t{m_payload.change}, guards);
        if (dismissed == 0) {
            return;
        }
        returnSailors(*town, static_cast<std::uint32_t>(dismissed));
        setGuards(*train, guards - static_cast<std::uint32_t>(dismissed));
    }
    // Guards don't alter the goods room, so the cargo is left out.
    addToSyncSet(s, *train, false);
}

// ---- Send a train ----

void ServerActionCl2SvTrekSend::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Trader* trader = m_payload.trader.get();
    Database::Trek* train = sendersRecord(s.clients(), m_payload.train);
    Database::Town* target = m_payload.town.get();
    if (target == nullptr || !sendersOwn(s.clients(), trader) || train == nullptr || train->mode() != kPlayerTrain) {
        return;
    }
    const Shared::LandRouteGraph& graph = s.seaMap().landRoutes();
    if (Database::Town* here = train->location()) {
        // A negative link means that no land route joins the two towns.
        if (here == target || graph.link(here->index, target->index) < 0) {
            return;
        }
        // The siege bars only a direct neighbour; a train starting further away may still set out
        // for the town.
        if (besieged(*target) && graph.isDirect(here->index, target->index)) {
            return;
        }
        // Held by a counted reference so that a failed route drops the action; on success
        // release() hands that reference to the queue.
        auto send = Core::makeRef<ServerActionSv2ClTrekSend>(s);
        if (!DbAccess::setTrekRoute(here, *send, train, target)) {
            return;
        }
        queueAction(s, send.release());
        return;
    }
    // On the road, the new target must be linked to the town the train is heading for, not to the
    // one it left. If the record holds anything but a town, the cast gives null and the request
    // ends.
    auto* heading = dynamic_cast<Database::Town*>(train->recordX());
    if (heading == nullptr || heading == target || graph.link(heading->index, target->index) < 0) {
        return;
    }
    queueAction(s, new ServerActionSv2ClTrekTarget(s, train, target));
}

// ---- Rename a train ----

void ServerActionCl2SvTrekRename::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Trek* train = sendersRecord(s.clients(), m_payload.train);
    if (train == nullptr || !train->owner()->playerData) {
        return;
    }
    // The train still holds its present slot during this search, so the slot found is a different
    // one. An empty name isn't turned away here, unlike when a train is formed.
    const std::uint32_t slot = DbAccess::freeNameSlot(*train->owner());
    if (slot > std::numeric_limits<std::uint16_t>::max()) {
        return;
    }
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionTrekRename>(s, train, m_payload.name,
                                                                        static_cast<std::uint16_t>(slot)));
}

} // namespace Server
