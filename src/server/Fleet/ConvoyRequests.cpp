/*
 * Carries out the orders players give their convoys. A request first resolves the convoys it would
 * change through sendersRecord, then checks the order's own conditions, and returns silently
 * before touching anything if one fails. What follows is either a direct change to convoy, ships,
 * town and market, or an action handed to queueAction. Sailing goes through
 * DbAccess::sendConvoyTo, whose result decides whether a follow or expedition order is added.
 * Crews are stored in fractions of a sailor, so the helpers at the top convert between whole
 * sailors and that unit for hiring, dismissing and transfers.
 */
#include "server/Fleet/ConvoyRequests.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Trade/TraderRules.h"
#include "server/World/AiEvents.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"
#include "shared/DbAction/Convoy/DbActionConvoySwapCaptains.h"
#include "shared/DbAction/Player/DbActionPlayerConvoyToSlot.h"
#include "shared/Map/MapPoint.h"
#include "shared/Map/NavMap.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Server {

namespace {

using Database::GameDate;
using Shared::kOrderFollowing;
using Shared::kOrderGuarding;
using Shared::kOrderNone;
using Shared::kOrderPiracy;
using Shared::kOrderTradeRoute;
using Shared::kOrderEscort;
using Shared::kOrderExpedition;

// Activity states (the record's mode word).
constexpr std::uint32_t kStateRepairing = 1;
// The second flag byte's bit that a repair order clears.
constexpr std::uint8_t kNoticeRepairCleared = 0x4;

// A convoy without an owner counts as not a player's, so code behind this check may dereference
// owner().
bool ownerIsPlayer(const Database::Convoy& convoy)
{
    const Database::Trader* owner = convoy.owner();
    return owner != nullptr && owner->playerData;
}

// A null location is what marks a convoy as being at sea.
bool atSea(const Database::Convoy& convoy) { return convoy.location() == nullptr; }
bool hasRoute(const Database::Convoy& convoy) { return convoy.mover().route() != nullptr; }

bool hasArmedShip(const Database::Convoy& convoy)
{
    const auto& ships = convoy.ships();
    // Empty entries in the ship list are skipped, and a convoy with no ships gives false.
    return std::any_of(ships.begin(), ships.end(), [](const auto& ship) { return ship && ship->flag(); });
}

// Two convoys of one owner lying in one place.
bool together(const Database::Convoy& first, const Database::Convoy& second)
{
    // The null test matters: two convoys of one owner at sea both have a null location and would
    // otherwise count as lying together.
    return first.owner() == second.owner() && first.location() != nullptr && first.location() == second.location();
}

// Rounds each ship up on its own before adding, so the result can exceed the rounded total. With a
// unit of 1000, ships holding 1500 and 200 count as 2 + 1 = 3 sailors, though together they hold
// 1700.
std::uint32_t wholeSailors(const Database::Convoy& convoy)
{
    std::uint64_t sailors = 0;
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            sailors += (std::uint64_t{ship->valueR()} + Database::Ship::kCrewUnit - 1) / Database::Ship::kCrewUnit;
        }
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sailors, std::numeric_limits<std::uint32_t>::max()));
}

// The exact crew in the stored unit, without rounding. Dismissal and transfer use it as the upper
// limit of what they ask removeCrew to take.
std::uint64_t crewThousandths(const Database::Convoy& convoy)
{
    std::uint64_t crew = 0;
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            crew += ship->valueR();
        }
    }
    return crew;
}

// The whole sailors the ships still have room for, each up to its maximum crew.
std::uint32_t crewRoom(const Database::Convoy& convoy)
{
    std::uint64_t room = 0;
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            const std::uint64_t most = std::uint64_t{ship->valueS()} * Database::Ship::kCrewUnit;
            // A ship already above its maximum adds no room; the plain unsigned subtraction would
            // wrap to a huge number.
            room += most > ship->valueR() ? most - ship->valueR() : 0;
        }
    }
    // Room is pooled before the division, so two ships with half a sailor's room each make room
    // for one. The cap is the largest count that still fits 32 bits once multiplied by kCrewUnit
    // again.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(
        room / Database::Ship::kCrewUnit, std::numeric_limits<std::uint32_t>::max() / Database::Ship::kCrewUnit));
}

// Puts up to `sailors` whole sailors aboard, each ship up to its maximum crew, the armed ships
// first; the number placed. What finds no room is left over.
std::uint32_t placeSailors(const Database::Convoy& convoy, std::uint32_t sailors)
{
    const std::uint32_t placed = std::min(sailors, crewRoom(convoy));
    // This product cannot overflow, because crewRoom never returns more than the 32-bit maximum
    // divided by kCrewUnit.
    std::uint32_t amount = placed * Database::Ship::kCrewUnit;
    DbAccess::addCrew(convoy.ships(), amount);
    return placed;
}

} // namespace

// ---- Send ----

void ServerActionPlayerSendConvoy::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Database::Convoy* convoy = sendersRecord(s.clients(), m_payload.convoy);
    if (convoy == nullptr) {
        return;
    }
    Database::SeaMapCell cell{m_payload.x, m_payload.y};
    Database::Town* town = nullptr;
    // A location wins over a target id, and a target id over the payload's coordinates. Only a
    // town is passed on as a town; another kind of location contributes just its cell.
    if (m_payload.location) {
        cell = m_payload.location->mapNode.cell();
        town = m_payload.location->isTown() ? static_cast<Database::Town*>(m_payload.location.get()) : nullptr;
    } else if (m_payload.targetId != 0) {
        cell = convoy->mover().cell();
    }
    // The cell is corrected in place, whichever way it was chosen, so a town's node on land is
    // moved to water too while the town itself stays the target.
    if (const Shared::NavMap& nav = context.navMap(); !nav.isWaterCell(cell.x, cell.y)) {
        nav.findNearestWater(cell);
    }
    DbAccess::sendConvoyTo(s, *convoy, town, cell);
}

// ---- Follow ----

void ServerActionPlayerFollowConvoy::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Convoy* convoy = sendersRecord(s.clients(), m_payload.convoy);
    Database::Convoy* target = m_payload.target.get();
    // A convoy following itself would hold itself for good.
    if (convoy == nullptr || target == nullptr || target == convoy || !atSea(*target) ||
        !target->mover().isLinked()) {
        return;
    }
    // The convoy is sent to the cell its target occupies now. The follow action is queued only if
    // that succeeded, so a convoy that cannot sail gets no follow order.
    if (DbAccess::sendConvoyTo(s, *convoy, nullptr, target->mover().cell())) {
        queueAction(s, new ServerActionConvoyFollow(s, convoy, target));
    }
}

// ---- Rename ----

void ServerActionPlayerRenameConvoy::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Convoy* convoy = sendersRecord(s.clients(), m_payload.convoy);
    if (convoy == nullptr || !ownerIsPlayer(*convoy)) {
        return;
    }
    const std::uint32_t slot = DbAccess::freeNameSlot(*convoy->owner());
    // The slot is stored in 16 bits. A larger number is refused here, since the cast below would
    // cut it down to some other slot.
    if (slot > std::numeric_limits<std::uint16_t>::max()) {
        return;
    }
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionConvoyRename>(s, convoy, static_cast<std::uint16_t>(slot),
                                                                          m_payload.name));
}

// ---- Repair ----

void ServerActionPlayerRepairConvoy::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    RuleContext& context = s.context();
    Database::Convoy* convoy = sendersRecord(s.clients(), m_payload.convoy);
    if (convoy == nullptr) {
        return;
    }
    // Only in a town with a shipyard, and only with work to do; the money is not asked.
    const Database::Town* town = convoy->getTown();
    const std::int32_t cost = Shared::DbAccess::convoyRepairCost(*convoy);
    // A cost of 0 means there is nothing to repair. Refusing it, and anything below, also
    // guarantees that the change of money below is a deduction.
    if (town == nullptr || !town->shipYard || cost <= 0) {
        return;
    }
    DbAccess::changeMoney(*convoy->owner(), DbAccess::MoneyCategory::ShipCosts, context, -cost, true);

    const std::uint64_t days = Shared::DbAccess::convoyRepairTime(*convoy);
    // The end is an absolute step, worked out in 64 bits and capped at the 32-bit maximum instead
    // of wrapping into the past. If a day had 256 steps, 3 days ordered at step 1000 would end at
    // step 1768.
    const auto until = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        days * GameDate::kStepsPerDay + s.simulation().currentStep(), std::numeric_limits<std::uint32_t>::max()));
    // Every ship gets the same end step, including one that needs no work, so the convoy is
    // finished as a whole.
    for (const auto& ship : convoy->ships()) {
        if (ship) {
            ship->setValueQ(until);
        }
    }
    // The mode must be tested before setState below replaces it with repairing; afterwards an idle
    // convoy could no longer be told apart and its trade AI event would not be inserted.
    if (convoy->mode() == Shared::kInPortIdle) {
        insertEventIn<EventConvoyTradeAi>(s, kTradeAiDelay, convoy);
    }
    Shared::ConvoyChanges::setState(*convoy, kStateRepairing);
    // Only this one bit is cleared; the other bits of the byte keep their values.
    if ((convoy->byteN() & kNoticeRepairCleared) != 0) {
        convoy->setByteN(static_cast<std::uint8_t>(convoy->byteN() & ~kNoticeRepairCleared));
    }
}

// ---- Sailors ----

void ServerActionPlayerSailorsConvoy::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    Database::Convoy* convoy = sendersRecord(server.clients(), m_payload.convoy);
    if (convoy == nullptr || m_payload.count == 0) {
        return;
    }
    Database::Town* town = convoy->getTown();
    // hire and dismiss dereference the market without testing it, so they depend on this check.
    if (town == nullptr || town->market() == nullptr) {
        return;
    }
    if (m_payload.hire) {
        hire(*convoy, *town);
    } else {
        dismiss(*convoy, *town);
    }
}

// Cuts the wanted number down step by step to what the town offers, what the market holds and what
// the ships can take. Asking for 50 with 30 offered, 40 in the market and room for 12 hires 12;
// the market then loses 12 and the town's state value rises by 12.
void ServerActionPlayerSailorsConvoy::hire(Database::Convoy& convoy, Database::Town& town)
{
    Database::TradeContainer& market = *town.market();
    const std::int32_t offered = Shared::DbAccess::hireableSailors(*convoy.owner(), town);
    // The offer is signed and may be negative. It is raised to 0 before the cast, because -1 would
    // turn into the largest unsigned number and lift the limit.
    std::uint32_t count = std::min(m_payload.count, static_cast<std::uint32_t>(std::max(offered, 0)));
    count = std::min(count, market.sailors());
    const std::uint32_t hired = placeSailors(convoy, count);
    if (hired == 0) {
        return;
    }
    // Cannot wrap below 0, as hired is never more than the market's sailors.
    market.setSailors(market.sailors() - hired);
    // The state value has 16 bits and stops at 65535: 65530 plus 12 hired gives 65535, not a small
    // wrapped number.
    const std::uint32_t lately = std::min<std::uint32_t>(town.stateValue() + hired, std::numeric_limits<std::uint16_t>::max());
    town.setStateValue(static_cast<std::uint16_t>(lately));
}

// The reverse of hire: crew leaves the ships, the market gains the sailors and the town's state
// value falls.
void ServerActionPlayerSailorsConvoy::dismiss(Database::Convoy& convoy, Database::Town& town)
{
    if (convoy.state() == kOrderGuarding) {
        return;
    }
    const std::uint64_t wanted =
        std::min<std::uint64_t>(std::uint64_t{m_payload.count} * Database::Ship::kCrewUnit, crewThousandths(convoy));
    // removeCrew lowers amount by what it takes off the ships, which is why the starting value is
    // kept in asked. With a unit of 1000, dismissing 3 sailors from a crew of 2500 asks for 2500;
    // if all of it leaves, taken is (2500 + 999) / 1000 = 3.
    std::uint32_t amount = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, std::numeric_limits<std::uint32_t>::max()));
    const std::uint32_t asked = amount;
    DbAccess::removeCrew(convoy.ships(), amount);
    // A part of a sailor counts as a whole one, as the convoy's sailors are counted.
    const std::uint32_t taken = (asked - amount + Database::Ship::kCrewUnit - 1) / Database::Ship::kCrewUnit;
    if (taken == 0) {
        return;
    }
    Database::TradeContainer& market = *town.market();
    // The sum is formed in 64 bits and capped, so a very full market stays at the maximum.
    market.setSailors(static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{market.sailors()} + taken, std::numeric_limits<std::uint32_t>::max())));
    // Stops at 0 when more sailors are dismissed than the value holds: 5 less 12 gives 0.
    town.setStateValue(static_cast<std::uint16_t>(town.stateValue() > taken ? town.stateValue() - taken : 0));
}

// ---- Transfer ----

void ServerActionPlayerTransferSailors::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    Database::Convoy* source = sendersRecord(server.clients(), m_payload.source);
    Database::Convoy* target = sendersRecord(server.clients(), m_payload.target);
    if (source == nullptr || target == nullptr || source == target ||
        !together(*source, *target)) {
        return;
    }
    const std::uint32_t count = std::min(m_payload.count, wholeSailors(*source));
    // The target is filled first, because only the number that found room may leave the source. If
    // nobody was placed, the source stays untouched.
    const std::uint32_t moved = placeSailors(*target, count);
    if (moved == 0) {
        return;
    }
    // A convoy whose last sailor is only part of one gives what it has.
    std::uint32_t amount = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{moved} * Database::Ship::kCrewUnit, crewThousandths(*source)));
    DbAccess::removeCrew(source->ships(), amount);
}

// ---- Captains ----

void ServerActionPlayerSwapCaptains::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Convoy* first = sendersRecord(s.clients(), m_payload.first);
    Database::Convoy* second = sendersRecord(s.clients(), m_payload.second);
    if (first == nullptr || second == nullptr || first == second || !together(*first, *second)) {
        return;
    }
    // The conditions are checked here; the exchange itself is left to the queued action.
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionConvoySwapCaptains>(s, first, second));
}

// ---- Piracy ----

void ServerActionPlayerPirateConvoy::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    Database::Convoy* convoy = sendersRecord(server.clients(), m_payload.convoy);
    if (convoy == nullptr || !ownerIsPlayer(*convoy)) {
        return;
    }
    // Piracy is kept as a flag of its own beside the order in state(), so a convoy can have the
    // flag set while it carries some other order.
    const bool current = (convoy->flagWord() & Database::Convoy::kStateFlag) != 0;
    // Switching on needs the open sea and a ship that can fight; switching off always works.
    if (!current && (convoy->getTown() != nullptr || !hasArmedShip(*convoy))) {
        return;
    }
    // Asking for the setting the convoy already has ends here, so a repeated request does not set
    // its order anew.
    if (m_payload.on == current) {
        return;
    }
    convoy->setFlags(Database::Convoy::kStateFlag, m_payload.on);
    if (m_payload.on) {
        // The order changes only for a convoy already sailing to a town; otherwise just the flag
        // is set and the present order stays.
        if (atSea(*convoy) && convoy->getTargetTown() != nullptr && hasRoute(*convoy)) {
            Shared::ConvoyChanges::setOrder(*convoy, kOrderPiracy);
        }
    } else if (convoy->state() == kOrderPiracy) {
        // Only a piracy order is dropped. Any other order survives switching the flag off.
        convoy->setState(kOrderNone);
    }
}

// ---- Watch ----

void ServerActionPlayerWatchConvoy::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Convoy* convoy = sendersRecord(s.clients(), m_payload.convoy);
    if (convoy == nullptr || !ownerIsPlayer(*convoy)) {
        return;
    }
    // Switching off is handled before the checks for sea and arms, so a convoy that has reached
    // port or lost its armed ships can still be relieved. A convoy on another order is left alone.
    if (!m_payload.on) {
        if (convoy->state() == kOrderEscort) {
            convoy->setState(kOrderNone);
        }
        return;
    }
    if (!atSea(*convoy) || !hasArmedShip(*convoy)) {
        return;
    }
    std::uint32_t order = convoy->state();
    if (order == kOrderFollowing) {
        // The pursuit ends; the convoy then takes the watch as one without an order.
        queueAction(s, new ServerActionConvoyFollow(s, convoy, nullptr));
        // Only the local copy changes, since the end of the pursuit has merely been queued;
        // without this the check below would turn the convoy away.
        order = kOrderNone;
    }
    if (order != kOrderNone && order != kOrderTradeRoute) {
        return;
    }
    convoy->setState(kOrderEscort);
    // A convoy without a route is already lying still and needs no stop.
    if (hasRoute(*convoy)) {
        queueAction(s, new ServerActionConvoyStop(s, convoy));
    }
    // The first escort event comes one step later.
    insertEventIn<LogicEvent<Database::Convoy, kConvoyEscort>>(s, 1, convoy);
}

// ---- Flotsam ----

void ServerActionPlayerFlotsamConvoy::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Convoy* convoy = sendersRecord(s.clients(), m_payload.convoy);
    const Database::Flotsam* flotsam = m_payload.flotsam.get();
    if (convoy == nullptr || !ownerIsPlayer(*convoy) || flotsam == nullptr ||
        !flotsam->node().isLinked()) {
        return;
    }
    // Only the flotsam's present cell is passed on; no order ties the convoy to the flotsam
    // itself.
    DbAccess::sendConvoyTo(s, *convoy, nullptr, flotsam->node().cell());
}

// ---- Expedition ----

void ServerActionPlayerExpeditionConvoy::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Convoy* convoy = sendersRecord(s.clients(), m_payload.convoy);
    if (convoy == nullptr ||
        Shared::DbAccess::canStartExpedition(*convoy) != Shared::DbAccess::ExpeditionCheck::Allowed) {
        return;
    }
    // A row of the western edge within the band; bounds given the wrong way round are read as a
    // band between them.
    const Shared::SeaMapData& band = s.rules().seaMapMovement;
    const std::uint32_t lower = std::min(band.expeditionYMin, band.expeditionYMax);
    const std::uint32_t upper = std::max(band.expeditionYMin, band.expeditionYMax);
    // Both ends of the band can be drawn, hence the + 1. With bounds 120 and 80, lower is 80 and
    // there are 41 rows; a random value of 100 leaves 18, giving row 98.
    const auto row = static_cast<std::uint16_t>(lower + s.random().nextUInt32() % (upper - lower + 1));
    if (!DbAccess::sendConvoyTo(s, *convoy, nullptr, Database::SeaMapCell{0, row})) {
        return;
    }
    // The order, position and town are written only after the convoy could be sent, so a refusal
    // leaves no half-set expedition. The position kept here is the place to explore, not the edge
    // cell it sails to.
    Shared::ConvoyChanges::setOrder(*convoy, kOrderExpedition);
    convoy->setValueL(DbAccess::packExpeditionTarget(m_payload.x, m_payload.y));
    convoy->setTownIndex(m_payload.town.get());
}

// ---- List slots ----

void ServerActionPlayerConvoyToSlot::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::Trader* trader = m_payload.trader.get();
    // The trader named in the payload must be the sender's own and must have player data.
    if (trader == nullptr || trader != senderTrader(s.clients()) || !trader->playerData) {
        return;
    }
    // No convoy is a valid request that clears the slot, so ownership is tested only when one is
    // named.
    if (m_payload.convoy && sendersRecord(s.clients(), m_payload.convoy) == nullptr) {
        return;
    }
    queueAction(s, new ServerActionDbUpdate<Shared::DbActionPlayerConvoyToSlot>(s, trader, m_payload.convoy.get(),
                                                                                m_payload.slot));
}

namespace DbAccess {

std::uint32_t packExpeditionTarget(std::uint16_t x, std::uint16_t y)
{
    // x is widened before the shift, as a 16-bit value would otherwise be shifted as a signed int.
    // For x 3 and y 5 the result is 196613, and expeditionTargetOf splits it back into 3 and 5.
    return (std::uint32_t{x} << 16) | y;
}

bool expeditionTargetOf(const Database::Convoy& convoy, std::uint16_t& x, std::uint16_t& y)
{
    // Zero stands for no target, so position 0, 0 also reads as none. x and y are left unchanged
    // in that case.
    if (convoy.valueL() == 0) {
        return false;
    }
    x = static_cast<std::uint16_t>(convoy.valueL() >> 16);
    y = static_cast<std::uint16_t>(convoy.valueL() & 0xFFFF);
    return true;
}

} // namespace DbAccess

} // namespace Server
