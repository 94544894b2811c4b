/*
 * Carries out the ship requests on the server. Each execute takes its ship or trader from the
 * payload, checks that the sender may use it, asks the shared rules and returns early when a check
 * fails. Amounts are worked out from the world as it stands, then booked, and only then is the
 * upgrade, build, trade or cancel action queued. Queued actions take effect at once, and later
 * steps rely on it: removeIfEmpty looks at a convoy right after a ship was moved out, and a new
 * convoy is renamed straight after its creation.
 */
#include "server/Fleet/ShipRequests.h"

#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipOrder.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Fleet/ShipSendActions.h"
#include "server/Towns/TownRules.h"
#include "server/Trade/TraderRules.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"
#include "shared/DbAction/Ship/DbActionShipBuild.h"
#include "shared/DbAction/Ship/DbActionShipCancel.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Server {

namespace {

using Database::GameDate;
using DbAccess::MoneyCategory;

// A convoy in battle formation waits for a battle ship; without one it has no order.
constexpr std::uint32_t kBattleFormation = Database::Convoy::kStateAwaitingFlaggedShip;
constexpr std::uint32_t kNoOrder = 0;

// Used for ships whose crew is written directly here instead of through a queued action. Without a
// current sync set it does nothing.
void addToSyncSet(ServerData& server, Database::Ship& ship)
{
    if (SyncSet* set = server.clients().syncSet()) {
        set->addShip(&ship);
    }
}

// The ship leaves its convoy for the convoy's town: its whole crew goes to the convoy's other
// ships, in their order, as far as each has room; what none can take joins the town's sailors.
void handOverCrew(ServerData& server, Database::Ship& leaving, Database::Convoy& convoy, Database::Town& town)
{
    // valueR holds the crew in steps of kCrewUnit, while valueS and the town's sailors count whole
    // heads. The sums below are therefore done in whole heads and multiplied only when written
    // back; a fraction of a head on the leaving ship is dropped.
    std::uint32_t crew = Shared::DbAccess::wholePoints(leaving.valueR());
    leaving.setValueR(0);
    for (const auto& ship : convoy.ships()) {
        if (!ship || ship.get() == &leaving) {
            continue;
        }
        const std::uint32_t whole = Shared::DbAccess::wholePoints(ship->valueR());
        const std::uint32_t maximum = ship->valueS();
        // A full ship is skipped before the subtraction below: the numbers are unsigned, so a crew
        // above the maximum would turn the room into a huge value.
        if (whole >= maximum) {
            continue;
        }
        addToSyncSet(server, *ship);
        const std::uint32_t room = maximum - whole;
        // Example: 10 heads leave and the next ship has 15 of 20. Its room is 5, so it is filled
        // to 20 and 5 heads remain. The ship after it has 18 of 30, room 12, takes the 5 to reach
        // 23, and the return leaves nothing for the town.
        if (crew < room) {
            ship->setValueR((whole + crew) * Database::Ship::kCrewUnit);
            return;
        }
        ship->setValueR(maximum * Database::Ship::kCrewUnit);
        crew -= room;
    }
    // The last ship with room may have been filled exactly, which leaves nobody for the town.
    if (crew == 0) {
        return;
    }
    if (Database::TradeContainer* market = town.market()) {
        // Added in 64 bits and capped: 4294967290 sailors plus 10 would wrap to 4 in 32 bits, but
        // here stay at 4294967295.
        const std::uint64_t sailors = std::uint64_t{market->sailors()} + crew;
        market->setSailors(static_cast<std::uint32_t>(std::min<std::uint64_t>(sailors, UINT32_MAX)));
    }
}

// A convoy that a ship left without ships comes to an end.
void removeIfEmpty(ServerData& server, Database::Convoy* convoy)
{
    // Must be called after the transfer is queued, because it reads the ship list as it is now.
    // Null is allowed, since a laid-up ship that joins a convoy has left none. Callers hold their
    // own reference to the convoy, as the ship no longer leads to it.
    if (convoy != nullptr && convoy->ships().empty()) {
        queueAction(server, new ServerActionConvoyDestroy(server, convoy));
    }
}

// The first captain waiting in the town for the trader.
Database::Captain* waitingCaptain(const Database::Town& town, const Database::Trader& trader)
{
    if (!town.dataPart) {
        return nullptr;
    }
    // The order of the town's list decides between several captains. Empty entries are passed
    // over, and the owner is compared by identity.
    for (const auto& captain : town.dataPart->captains) {
        if (captain && captain->owner() == &trader) {
            return captain.get();
        }
    }
    return nullptr;
}

// The lowest name slot none of the trader's convoys and cart trains uses; 0 when all are used.
std::uint16_t unusedNameSlot(const Database::Trader& trader)
{
    const std::uint32_t slot = DbAccess::freeNameSlot(trader);
    const std::uint32_t slots = trader.playerData ? static_cast<std::uint32_t>(trader.playerData->customNameSlots()) : 0;
    // With 20 slots, a free slot of 7 stays 7, while 20 lies past the end and becomes 0. A trader
    // without player data has no slots and so gets 0 too. As 0 is also a slot number, the result
    // does not tell a free first slot from a full list.
    return slot < slots ? static_cast<std::uint16_t>(slot) : 0;
}

} // namespace

// ---- 93: a ship changes convoy or leaves its convoy for the town ----

void ServerActionShipTransfer::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (!m_payload.ship || !sendersOwn(s.clients(), m_payload.ship->owner())) {
        return;
    }
    Database::Ship& ship = *m_payload.ship;
    // Kept before anything moves: after the transfer ship.convoy() no longer names the convoy that
    // may have to be removed.
    const Core::RefPtr<Database::Convoy> former(ship.convoy());
    // A request that names both a convoy and a town is treated as a move to the convoy. The crew
    // is redistributed only on the way to a town.
    if (m_payload.convoy) {
        if (!sendersOwn(s.clients(), m_payload.convoy->owner()) ||
            !Shared::DbAccess::canJoinConvoy(ship, *m_payload.convoy)) {
            return;
        }
        queueAction(s, new ServerActionSendShipTransfer(s, &ship, m_payload.convoy.get()));
    } else {
        Database::Town* town = m_payload.town.get();
        // The town must be the very place the former convoy lies in, so a ship cannot be left in
        // another town, at sea, or when it had no convoy to leave.
        if (town == nullptr || !former || former->location() != town) {
            return;
        }
        // Runs only after all checks have passed, because it changes crews at once. If the ship
        // was the convoy's last, no other ship can take the crew and it is offered to the town's
        // market.
        handOverCrew(s, ship, *former, *town);
        queueAction(s, new ServerActionSendShipTransfer(s, &ship, static_cast<Database::Hideout*>(town)));
    }
    removeIfEmpty(s, former.get());
}

// ---- 94: a laid-up ship becomes a convoy ----

void ServerActionShipCreateConvoy::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    if (!m_payload.ship || !sendersOwn(s.clients(), m_payload.ship->owner())) {
        return;
    }
    Database::Ship& ship = *m_payload.ship;
    Database::Town* town = ship.getTown();
    Database::Trader* owner = ship.owner();
    if (town == nullptr || owner == nullptr) {
        return;
    }
    // A captain already waiting is preferred; a new one is made only when the owner has none here.
    Database::Captain* captain = waitingCaptain(*town, *owner);
    if (captain == nullptr) {
        // The creation applies at once; our reference keeps the applied action readable.
        const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateCaptain>> create(
            DbAccess::createCaptainWithRandomSkills(s, *town));
        // If no captain could be made, captain stays null and the convoy is still created, without
        // one.
        if (create) {
            queueAction(s, create.get());
            captain = create->captain();
        }
    }
    const Core::RefPtr<ServerActionConvoyCreate> create(
        new ServerActionConvoyCreate(s, owner, &ship, captain, town, town->mapNode.cell(), 0,
                                     actingSlot(s.clients(), m_payload.selectingPlayer), kNoNameSlot));
    queueAction(s, create.get());
    // Readable only because the action has been applied and create still holds it. A null convoy
    // means the creation brought nothing to rename.
    Database::Convoy* convoy = create->convoy();
    // Without a name, or for an owner without player data, the convoy keeps kNoNameSlot from its
    // creation.
    if (convoy == nullptr || m_payload.name.isEmpty() || !owner->playerData) {
        return;
    }
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionConvoyRename>(s, convoy, unusedNameSlot(*owner),
                                                                          m_payload.name));
}

// ---- 95: upgrade ----

void ServerActionShipUpgrade::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    if (!m_payload.ship || !sendersOwn(s.clients(), m_payload.ship->owner())) {
        return;
    }
    Database::Ship& ship = *m_payload.ship;
    const Shared::DataMgr& rules = s.rules();
    // A ship in a convoy is worked on where the convoy lies, a laid-up ship where it lies itself;
    // null means it is in no town.
    Database::Town* town = ship.convoy() != nullptr ? ship.convoy()->getTown() : ship.getTown();
    if (!Shared::DbAccess::canUpgradeShip(rules, ship, m_payload.level, false) || town == nullptr ||
        !Shared::DbAccess::shipUpgradeStats(rules, ship, m_payload.level)) {
        // The sender's screens show the ship in work from the request on: its busy-until step
        // goes out again, so that a refused upgrade frees it there.
        ship.setValueQ(ship.valueQ());
        return;
    }
    // The cost is fixed before the upgrade raises the ship's level and before the metal leaves the
    // town, so neither can influence the price paid.
    const std::int32_t cost = Shared::DbAccess::shipUpgradeCost(rules, *town, ship.type(), m_payload.level);
    DbAccess::changeMoney(*ship.owner(), MoneyCategory::ShipCosts, context, -cost, true);
    // The old busy-until step is cleared first, so the upgrade action starts from a ship with no
    // work entered.
    ship.setValueQ(0);
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionShipUpgrade>(s, &ship, m_payload.level));
    DbAccess::consumeGunMetal(rules, ship.type(), *town, m_payload.level);
}

// ---- 96: a building order ----

void ServerActionShipBuild::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    if (!m_payload.town || !m_payload.trader || !sendersOwn(s.clients(), m_payload.trader.get())) {
        return;
    }
    Database::Town& town = *m_payload.town;
    const Shared::DataMgr& rules = s.rules();
    if (!Shared::DbAccess::canBuildShip(rules, town, m_payload.shipType, *m_payload.trader)) {
        return;
    }
    // There is no null check here: canBuildShip has to refuse a town without a shipyard before
    // this point.
    Database::ShipYard& yard = *town.shipYard;
    const std::int32_t cost = Shared::DbAccess::shipBuildCost(rules, town, m_payload.shipType);
    DbAccess::changeMoney(*m_payload.trader, MoneyCategory::Payments, context, -cost, true);
    const std::int32_t materials = Shared::DbAccess::shipMaterialsCost(rules, m_payload.shipType, town);
    // The order carries the materials cost, a different figure from the building cost just booked.
    // A negative result is raised to 0 before the cast, since -5 would become 4294967291 as an
    // unsigned number.
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionShipBuild>(
                        s, m_payload.trader.get(), &yard, static_cast<std::uint32_t>(std::max(materials, 0)),
                        m_payload.shipType, Shared::DbAccess::shipBuildDuration(rules, m_payload.shipType, yard)));
}

// ---- 97: a purchase from a shipyard ----

void ServerActionShipBuy::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    if (!m_payload.ship || !m_payload.trader || !sendersOwn(s.clients(), m_payload.trader.get())) {
        return;
    }
    Database::Ship& ship = *m_payload.ship;
    const Shared::DataMgr& rules = s.rules();
    if (!Shared::DbAccess::canBuyShip(rules, *m_payload.trader, ship)) {
        return;
    }
    // Both the town and its yard are used unchecked, so this line depends on canBuyShip having
    // accepted the ship as one on offer in a town.
    Database::ShipYard* yard = ship.getTown()->shipYard.get();
    // Read before the crew is reset and the ship changes hands, so the buyer pays the price of the
    // ship as it was offered.
    const std::int32_t price = Shared::DbAccess::shipOfferPrice(rules, ship);
    DbAccess::changeMoney(*m_payload.trader, MoneyCategory::Payments, context, -price, true);
    ship.setValueR(0);
    addToSyncSet(s, ship);
    auto* trade = new ServerActionShipTrade(s);
    trade->setPurchase(&ship, yard, m_payload.trader.get(), nullptr);
    queueAction(s, trade);
}

// ---- 98: repair ----

void ServerActionShipRepair::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    if (!m_payload.ship || !sendersOwn(s.clients(), m_payload.ship->owner())) {
        return;
    }
    Database::Ship& ship = *m_payload.ship;
    if (!Shared::DbAccess::canRepairShip(ship, true)) {
        return;
    }
    // Cost and, below, duration are both taken from the ship before its busy-until step is
    // changed.
    DbAccess::changeMoney(*ship.owner(), MoneyCategory::ShipCosts, context, -Shared::DbAccess::shipRepairCost(ship),
                          true);
    const std::uint64_t days = Shared::DbAccess::shipRepairTime(ship);
    // The product is formed in 64 bits and capped at the 32-bit maximum, so a very long repair
    // stays very long instead of wrapping to a short one.
    const auto steps = static_cast<std::uint32_t>(std::min<std::uint64_t>(days * GameDate::kStepsPerDay, UINT32_MAX));
    ship.setValueQ(stepsFromNow(context, steps));
    // The event comes kWorkCheckSteps (32) steps from now, whatever the length of the repair; the
    // end of the work is held in valueQ alone.
    insertEventIn<LogicEvent<Database::Ship, kShipConstruction>>(s, kWorkCheckSteps, &ship);
}

// ---- 99: a sale to a shipyard ----

void ServerActionShipSell::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    if (!m_payload.ship || !sendersOwn(s.clients(), m_payload.ship->owner())) {
        return;
    }
    Database::Ship& ship = *m_payload.ship;
    Database::Trader* owner = ship.owner();
    if (!Database::isHumanPlayer(owner) || !Shared::DbAccess::canSellShip(ship, *owner)) {
        return;
    }
    const Shared::DataMgr& rules = s.rules();
    // The price is taken where the ship lies now; a ship the rules put no price on is not sold.
    const std::int32_t price = Shared::DbAccess::shipSalePrice(rules, ship);
    // Only a negative price means that there is none; a price of 0 still goes through as a sale.
    if (price < 0) {
        return;
    }
    Database::Town* town = nullptr;
    // The reference outlives the transfer, after which the ship no longer points to this convoy.
    if (const Core::RefPtr<Database::Convoy> convoy{ship.convoy()}) {
        town = convoy->getTown();
        if (town == nullptr || !Shared::DbAccess::isShipConvoyAt(ship, *town)) {
            return;
        }
        // The ship is laid up in the town before the trade, so the yard takes over a ship that
        // belongs to no convoy.
        queueAction(s, new ServerActionSendShipTransfer(s, &ship, static_cast<Database::Hideout*>(town)));
        removeIfEmpty(s, convoy.get());
    } else {
        town = ship.getTown();
    }
    if (town == nullptr || !town->shipYard) {
        return;
    }
    DbAccess::changeMoney(*owner, MoneyCategory::Payments, context, price, true);
    auto* trade = new ServerActionShipTrade(s);
    trade->setSale(town->shipYard.get(), &ship);
    queueAction(s, trade);
}

// ---- 100: battle ship or not ----

void ServerActionShipBattleShip::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    if (!m_payload.ship || !sendersOwn(server.clients(), m_payload.ship->owner())) {
        return;
    }
    Database::Ship& ship = *m_payload.ship;
    if (!Database::isHumanPlayer(ship.owner()) ||
        Shared::DbAccess::shipArmingCheck(m_payload.armed, ship) != Shared::DbAccess::ArmingCheck::Allowed) {
        return;
    }
    ship.setFlag(m_payload.armed);
    Database::Convoy* convoy = ship.convoy();
    if (convoy == nullptr) {
        return;
    }
    // Only losing the last battle ship matters: with two of them, disarming one leaves a count of
    // 1 and the convoy keeps its state. At 0, the battle formation is given up while any other
    // state stays, and the state flag is cleared in both cases.
    if (convoy->countFlaggedShips() == 0) {
        if (convoy->state() == kBattleFormation) {
            convoy->setState(kNoOrder);
        }
        convoy->setStateFlag(false);
    }
    // Done after arming as well as disarming, since either changes which ships the crew should
    // man.
    DbAccess::distributeCrew(*convoy);
}

// ---- 101: a waiting order taken back ----

void ServerActionShipCancel::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Database::Trader* trader = m_payload.trader.get();
    if (!m_payload.yard || trader == nullptr || !sendersOwn(s.clients(), trader) || !trader->playerData) {
        return;
    }
    const Database::ShipYard::Orders& orders = m_payload.yard->orders();
    const std::uint16_t index = m_payload.orderIndex;
    // The order on the slipway (index 0) is being built and stays.
    if (index == 0 || index >= orders.size() || !orders[index]) {
        return;
    }
    const Database::ShipOrder& order = *orders[index];
    // The index alone is not enough, because the queue may have changed since the player looked at
    // it; value, flag and orderer must match too. The value must also fit a signed amount:
    // 2147483647 is the highest accepted, as 2147483648 would turn negative in the cast below and
    // charge the trader.
    if (order.value != m_payload.orderValue || order.flag != m_payload.orderFlag || order.orderer.get() != trader ||
        order.value == 0 || order.value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return;
    }
    // The refund is booked before the cancel action because order refers into the yard's queue,
    // which that action changes.
    DbAccess::changeMoney(*trader, MoneyCategory::Unbooked, context, static_cast<std::int32_t>(order.value), true);
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionShipCancel>(s, m_payload.yard.get(), index));
}

} // namespace Server
