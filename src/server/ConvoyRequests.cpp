/*
 * Carries out a player's convoy orders on the server. Each execute first turns the request's
 * references into records the sender may command and returns without effect when one is missing or
 * a precondition fails. Sailing orders (send, follow, flotsam, expedition) all end in
 * DbAccess::sendConvoyTo, and the follow and expedition orders take hold only when that call
 * succeeds. Repair, sailors, piracy and watch change the records directly, while rename, captain
 * swap and list slots are queued as actions. Crew is counted in thousandths of a sailor aboard
 * ships but in whole sailors in requests and town markets, so the helpers at the top convert and
 * round between the two.
 */
#include "server/ConvoyRequests.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "server/AiEvents.h"
#include "server/ConvoyOrders.h"
#include "server/ConvoySendActions.h"
#include "server/EventRules.h"
#include "server/LogicEvent.h"
#include "server/ServerActionDbUpdate.h"
#include "server/ServerData.h"
#include "server/TraderRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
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

using Shared::kOrderFollowing;
using Shared::kOrderGuarding;
using Shared::kOrderNone;
using Shared::kOrderPiracy;
using Shared::kOrderTradeRoute;
using Shared::kOrderEscort;
using Shared::kOrderExpedition;

// Ships hold their crew in thousandths of a sailor; requests, markets and town counters use whole
// sailors. An amount must be multiplied by this before it meets a ship's valueR.
constexpr std::uint32_t kThousandths = 1000;
// Activity states (the record's mode word).
constexpr std::uint32_t kStateRepairing = 1;
constexpr std::uint32_t kStateIdle = 3;
// The second flag byte's bit that a repair order clears.
constexpr std::uint8_t kNoticeRepairCleared = 0x4;
// Turns repair days into simulation steps, the unit in which a ship's repair end is kept.
constexpr std::uint32_t kStepsPerDay = 256;

// A convoy without an owner counts as not a player's, so callers may dereference owner() once this
// has returned true.
bool ownerIsPlayer(const Database::Convoy& convoy)
{
    const Database::Trader* owner = convoy.owner();
    return owner != nullptr && owner->playerData;
}

// At sea means having no location at all.
bool atSea(const Database::Convoy& convoy) { return convoy.location() == nullptr; }
bool hasRoute(const Database::Convoy& convoy) { return convoy.mover().route() != nullptr; }

// One armed ship is enough, and empty ship slots are skipped; a convoy without ships is unarmed.
bool hasArmedShip(const Database::Convoy& convoy)
{
    const auto& ships = convoy.ships();
    return std::any_of(ships.begin(), ships.end(), [](const auto& ship) { return ship && ship->flag(); });
}

// Two convoys of one owner lying in one place.
bool together(const Database::Convoy& first, const Database::Convoy& second)
{
    return first.owner() == second.owner() && first.location() != nullptr && first.location() == second.location();
}

// Rounds up ship by ship, not over the sum: ships with 1500 and 200 thousandths count as 2 + 1 = 3
// sailors, although together they hold only 1.7. The sum runs in 64 bits and is cut to the 32-bit
// range at the end.
std::uint32_t wholeSailors(const Database::Convoy& convoy)
{
    std::uint64_t sailors = 0;
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            sailors += (std::uint64_t{ship->valueR()} + kThousandths - 1) / kThousandths;
        }
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sailors, std::numeric_limits<std::uint32_t>::max()));
}

// The exact crew without rounding, used as the upper limit when crew is taken away, where
// wholeSailors could name more than is really aboard.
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
            // The maximum crew is kept in whole sailors and the present crew in thousandths, so
            // the maximum is scaled first. A ship at or over its maximum adds 0; a plain unsigned
            // subtraction would wrap to a huge room.
            const std::uint64_t most = std::uint64_t{ship->valueS()} * kThousandths;
            room += most > ship->valueR() ? most - ship->valueR() : 0;
        }
    }
    // The division comes after the sum, so part places on several ships add up: 600 and 500
    // thousandths free make room for 1 sailor. The limit is the 32-bit maximum divided by 1000 so
    // that placeSailors can multiply the result back to thousandths without overflow.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(room / kThousandths, std::numeric_limits<std::uint32_t>::max() / kThousandths));
}

// Puts up to `sailors` whole sailors aboard, each ship up to its maximum crew, the armed ships
// first; the number placed. What finds no room is left over.
std::uint32_t placeSailors(const Database::Convoy& convoy, std::uint32_t sailors)
{
    // Capping by the room first is what lets the function report this number as placed, since
    // addCrew is then never given more than the ships can hold.
    const std::uint32_t placed = std::min(sailors, crewRoom(convoy));
    std::uint32_t amount = placed * kThousandths;
    DbAccess::addCrew(convoy.ships(), amount);
    return placed;
}

} // namespace

// ---- Send ----

ServerActionPlayerSendConvoy::ServerActionPlayerSendConvoy() = default;

// Leaves the location empty and the target id 0, which is how writeTarget and execute recognise a
// sea position.
ServerActionPlayerSendConvoy::ServerActionPlayerSendConvoy(Database::Convoy* convoy, std::uint16_t x, std::uint16_t y)
    : m_convoy(convoy), m_x(x), m_y(y)
{
}

// Only the reference and the kind are set; the target id stays 0, since it is filled only when a
// request is read from a stream. The location must therefore be tested before the id wherever both
// are looked at.
ServerActionPlayerSendConvoy::ServerActionPlayerSendConvoy(Database::Convoy* convoy, Database::Hideout* location,
                                                           std::uint8_t kind)
    : m_convoy(convoy), m_location(location), m_kind(kind)
{
}

// Defined here, where the record types held by the RefPtr members are complete; the header only
// forward-declares them.
ServerActionPlayerSendConvoy::~ServerActionPlayerSendConvoy() = default;

// Must mirror readTarget: a non-zero id is followed by one kind byte, an id of 0 by two 16-bit
// coordinates.
void ServerActionPlayerSendConvoy::writeTarget(const ServerActionPlayerSendConvoy& self,
                                               Shared::Translation& translation, Shared::ActionWriter& out)
{
    if (self.m_location) {
        out.ref(translation, self.m_location.get());
        out.u8(self.m_kind);
    } else if (self.m_targetId != 0) {
        // An id that was read but led to no location is written back with its kind as it came, so
        // the request keeps its form instead of turning into a sea position.
        out.u32(self.m_targetId);
        out.u8(self.m_kind);
    } else {
        out.u32(0);
        out.u16(self.m_x);
        out.u16(self.m_y);
    }
}

// The id has to be read first because it decides the layout of the rest. Since it is already
// consumed, the location is looked up under that id rather than read as a fresh reference. For a
// kind above kLastLocationKind no lookup is made; the location stays empty and only the id remains
// to tell execute that a target was named.
void ServerActionPlayerSendConvoy::readTarget(ServerActionPlayerSendConvoy& self, Shared::Translation& translation,
                                              Shared::ActionReader& in)
{
    self.m_targetId = in.u32();
    if (self.m_targetId == 0) {
        self.m_x = in.u16();
        self.m_y = in.u16();
        return;
    }
    self.m_kind = in.u8();
    if (self.m_kind <= kLastLocationKind) {
        in.refUnder(translation, self.m_targetId, self.m_location);
    }
}

void ServerActionPlayerSendConvoy::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::Convoy* convoy = sendersRecord(m_convoy);
    if (s == nullptr || convoy == nullptr) {
        return;
    }
    Database::SeaMapCell cell{m_x, m_y};
    Database::Town* town = nullptr;
    // The three cases are tested in this order: a resolved location, then an id without a
    // location, then the position already placed in the cell.
    if (m_location) {
        cell = m_location->mapNode.cell();
        // A hideout gives only its cell and no town; the isTown test is also what makes the
        // downcast valid.
        town = m_location->isTown() ? static_cast<Database::Town*>(m_location.get()) : nullptr;
    } else if (m_targetId != 0) {
        // No coordinates were read for such a target, so without this branch the convoy would be
        // sent to cell 0, 0. Its own cell is used instead.
        cell = convoy->mover().cell();
    }
    // The search moves the point in place to water. The town, if there is one, is passed on
    // unchanged, so only the cell differs from the one asked for. Without a navigation map the
    // cell is used as it is.
    if (const Shared::NavMap* nav = Shared::NavMap::instance(); nav != nullptr && !nav->isWaterCell(cell.x, cell.y)) {
        Shared::MapPoint point{cell.x, cell.y};
        nav->findNearestWater(point);
        cell = Database::SeaMapCell{point.x, point.y};
    }
    DbAccess::sendConvoyTo(*s, *convoy, town, cell);
}

// ---- Follow ----

ServerActionPlayerFollowConvoy::ServerActionPlayerFollowConvoy() = default;

ServerActionPlayerFollowConvoy::ServerActionPlayerFollowConvoy(Database::Convoy* convoy, Database::Convoy* target)
    : m_convoy(convoy), m_target(target)
{
}

ServerActionPlayerFollowConvoy::~ServerActionPlayerFollowConvoy() = default;

void ServerActionPlayerFollowConvoy::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::Convoy* convoy = sendersRecord(m_convoy);
    Database::Convoy* target = m_target.get();
    // A convoy following itself would hold itself for good.
    if (s == nullptr || convoy == nullptr || target == nullptr || target == convoy || !atSea(*target) ||
        !target->mover().isLinked()) {
        return;
    }
    // The convoy first sails for the cell the target holds now; the follow action is queued only
    // if that order was accepted, so a refused one leaves no pursuit behind. The target must be
    // linked on the sea map because its cell is read here.
    if (DbAccess::sendConvoyTo(*s, *convoy, nullptr, target->mover().cell())) {
        queueAction(*s, new ServerActionConvoyFollow(*s, convoy, target));
    }
}

// ---- Rename ----

ServerActionPlayerRenameConvoy::ServerActionPlayerRenameConvoy() = default;

ServerActionPlayerRenameConvoy::ServerActionPlayerRenameConvoy(Database::Convoy* convoy, const Core::WideString& name)
    : m_convoy(convoy), m_name(name)
{
}

ServerActionPlayerRenameConvoy::~ServerActionPlayerRenameConvoy() = default;

void ServerActionPlayerRenameConvoy::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::Convoy* convoy = sendersRecord(m_convoy);
    if (s == nullptr || convoy == nullptr || !ownerIsPlayer(*convoy)) {
        return;
    }
    // The owner can be dereferenced because ownerIsPlayer has already ruled out null. The slot is
    // checked before it is narrowed to 16 bits: 65536 would otherwise become slot 0 and could
    // collide with a name in use.
    const std::uint32_t slot = DbAccess::freeNameSlot(*convoy->owner());
    if (slot > std::numeric_limits<std::uint16_t>::max()) {
        return;
    }
    queueAction(*s, new ServerActionDbUpdate<Shared::DbActionConvoyRename>(*s, convoy, static_cast<std::uint16_t>(slot),
                                                                           m_name));
}

// ---- Repair ----

ServerActionPlayerRepairConvoy::ServerActionPlayerRepairConvoy() = default;

ServerActionPlayerRepairConvoy::ServerActionPlayerRepairConvoy(Database::Convoy* convoy) : m_convoy(convoy) {}

ServerActionPlayerRepairConvoy::~ServerActionPlayerRepairConvoy() = default;

void ServerActionPlayerRepairConvoy::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::Convoy* convoy = sendersRecord(m_convoy);
    if (s == nullptr || convoy == nullptr) {
        return;
    }
    // Only in a town with a shipyard, and only with work to do; the money is not asked.
    const Database::Town* town = convoy->getTown();
    // A cost of 0 or less means there is nothing to repair, and the order ends before any money,
    // ship or state is touched. Past that check the cost is positive, so its negation is a true
    // charge.
    const std::int32_t cost = Shared::DbAccess::convoyRepairCost(*convoy);
    if (town == nullptr || !town->shipYard || cost <= 0) {
        return;
    }
    DbAccess::changeMoney(*convoy->owner(), DbAccess::MoneyCategory::ShipCosts, *s, -cost, true);

    // The end step is absolute: 3 days ordered at step 1000 give 3 * 256 + 1000 = 1768. The sum is
    // made in 64 bits and stops at the 32-bit maximum instead of wrapping to a step in the past.
    const std::uint64_t days = Shared::DbAccess::convoyRepairTime(*convoy);
    const auto until = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(days * kStepsPerDay + s->simulation().currentStep(), std::numeric_limits<std::uint32_t>::max()));
    // The duration is worked out for the convoy as a whole, so all its ships get the same end
    // step, whatever the damage of the single ship.
    for (const auto& ship : convoy->ships()) {
        if (ship) {
            ship->setValueQ(until);
        }
    }
    // The mode must be tested before setState below replaces it; afterwards the convoy would no
    // longer read as idle and the trade AI event would not be inserted.
    if (convoy->mode() == kStateIdle) {
        insertEventIn<EventConvoyTradeAi>(*s, kTradeAiDelay, convoy);
    }
    Shared::ConvoyChanges::setState(*convoy, kStateRepairing);
    if ((convoy->byteN() & kNoticeRepairCleared) != 0) {
        convoy->setByteN(static_cast<std::uint8_t>(convoy->byteN() & ~kNoticeRepairCleared));
    }
}

// ---- Sailors ----

ServerActionPlayerSailorsConvoy::ServerActionPlayerSailorsConvoy() = default;

ServerActionPlayerSailorsConvoy::ServerActionPlayerSailorsConvoy(Database::Convoy* convoy, std::uint32_t count,
                                                                 bool hire)
    : m_convoy(convoy), m_count(count), m_hire(hire)
{
}

ServerActionPlayerSailorsConvoy::~ServerActionPlayerSailorsConvoy() = default;

// Checks everything hire and dismiss rely on: both dereference the town's market without testing
// it again. A count of 0 does nothing.
void ServerActionPlayerSailorsConvoy::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::Convoy* convoy = sendersRecord(m_convoy);
    if (s == nullptr || convoy == nullptr || m_count == 0) {
        return;
    }
    Database::Town* town = convoy->getTown();
    if (town == nullptr || town->market() == nullptr) {
        return;
    }
    if (m_hire) {
        hire(*convoy, *town);
    } else {
        dismiss(*convoy, *town);
    }
}

// The number hired is the smallest of four limits: the request, the town's offer, the market's
// sailors and the room aboard. With 50 asked, 30 offered, 20 in the market and room for 12, 12 are
// hired.
void ServerActionPlayerSailorsConvoy::hire(Database::Convoy& convoy, Database::Town& town)
{
    Database::TradeContainer& market = *town.market();
    const std::int32_t offered = Shared::DbAccess::hireableSailors(*convoy.owner(), town);
    // A negative offer is raised to 0 before the cast, as it would otherwise become a huge
    // unsigned number and lift the limit.
    std::uint32_t count = std::min(m_count, static_cast<std::uint32_t>(std::max(offered, 0)));
    count = std::min(count, market.sailors());
    const std::uint32_t hired = placeSailors(convoy, count);
    if (hired == 0) {
        return;
    }
    // Cannot go below 0, because the count was capped by the market's sailors before any were
    // placed.
    market.setSailors(market.sailors() - hired);
    // The town's counter is 16 bits wide and stops at 65535 here; dismiss lowers the same counter.
    const std::uint32_t lately = std::min<std::uint32_t>(town.stateValue + hired, std::numeric_limits<std::uint16_t>::max());
    town.setStateValue(static_cast<std::uint16_t>(lately));
}

// The reverse of hire: crew leaves the ships, the market gains the sailors and the town's counter
// falls. It works in thousandths, so a part of a sailor can leave as well.
void ServerActionPlayerSailorsConvoy::dismiss(Database::Convoy& convoy, Database::Town& town)
{
    if (convoy.state() == kOrderGuarding) {
        return;
    }
    // Limited to the crew really aboard. With 2500 thousandths aboard and 3 sailors to dismiss,
    // 2500 are asked for rather than 3000, and if all of them go they count as (2500 + 999) / 1000
    // = 3 sailors.
    const std::uint64_t wanted = std::min<std::uint64_t>(std::uint64_t{m_count} * kThousandths, crewThousandths(convoy));
    std::uint32_t amount = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, std::numeric_limits<std::uint32_t>::max()));
    const std::uint32_t asked = amount;
    // removeCrew lowers the amount by what it took, so the value asked for has to be kept
    // beforehand; the difference is what actually left the ships.
    DbAccess::removeCrew(convoy.ships(), amount);
    // A part of a sailor counts as a whole one, as the convoy's sailors are counted.
    const std::uint32_t taken = (asked - amount + kThousandths - 1) / kThousandths;
    if (taken == 0) {
        return;
    }
    Database::TradeContainer& market = *town.market();
    // Added in 64 bits so that a full market stays at the 32-bit maximum instead of wrapping round
    // to a few sailors.
    market.setSailors(static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{market.sailors()} + taken, std::numeric_limits<std::uint32_t>::max())));
    // Stops at 0 when more sailors are dismissed than the counter holds.
    town.setStateValue(static_cast<std::uint16_t>(town.stateValue > taken ? town.stateValue - taken : 0));
}

// ---- Transfer ----

ServerActionPlayerTransferSailors::ServerActionPlayerTransferSailors() = default;

ServerActionPlayerTransferSailors::ServerActionPlayerTransferSailors(Database::Convoy* source,
                                                                     Database::Convoy* target, std::uint32_t count)
    : m_source(source), m_target(target), m_count(count)
{
}

ServerActionPlayerTransferSailors::~ServerActionPlayerTransferSailors() = default;

// Both convoys go through sendersRecord, so sailors cannot be moved to or from another trader's
// convoy. Source and target must differ and lie in the same location; two convoys at sea do not
// qualify, even on one cell.
void ServerActionPlayerTransferSailors::execute(Shared::ActionContext&)
{
    Database::Convoy* source = sendersRecord(m_source);
    Database::Convoy* target = sendersRecord(m_target);
    if (server() == nullptr || source == nullptr || target == nullptr || source == target ||
        !together(*source, *target)) {
        return;
    }
    const std::uint32_t count = std::min(m_count, wholeSailors(*source));
    // The target is filled before the source is emptied because its free room decides how many can
    // move. When it has none, the source is left untouched.
    const std::uint32_t moved = placeSailors(*target, count);
    if (moved == 0) {
        return;
    }
    // A convoy whose last sailor is only part of one gives what it has.
    std::uint32_t amount = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{moved} * kThousandths, crewThousandths(*source)));
    DbAccess::removeCrew(source->ships(), amount);
}

// ---- Captains ----

ServerActionPlayerSwapCaptains::ServerActionPlayerSwapCaptains() = default;

ServerActionPlayerSwapCaptains::ServerActionPlayerSwapCaptains(Database::Convoy* first, Database::Convoy* second)
    : m_first(first), m_second(second)
{
}

ServerActionPlayerSwapCaptains::~ServerActionPlayerSwapCaptains() = default;

// Only checks the request; the exchange itself is done by the queued action. As for a transfer,
// both convoys must be the sender's, differ and share a location.
void ServerActionPlayerSwapCaptains::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::Convoy* first = sendersRecord(m_first);
    Database::Convoy* second = sendersRecord(m_second);
    if (s == nullptr || first == nullptr || second == nullptr || first == second || !together(*first, *second)) {
        return;
    }
    queueAction(*s, new ServerActionDbUpdate<Shared::DbActionConvoySwapCaptains>(*s, first, second));
}

// ---- Piracy ----

ServerActionPlayerPirateConvoy::ServerActionPlayerPirateConvoy() = default;

ServerActionPlayerPirateConvoy::ServerActionPlayerPirateConvoy(Database::Convoy* convoy, bool on)
    : m_convoy(convoy), m_on(on)
{
}

ServerActionPlayerPirateConvoy::~ServerActionPlayerPirateConvoy() = default;

void ServerActionPlayerPirateConvoy::execute(Shared::ActionContext&)
{
    Database::Convoy* convoy = sendersRecord(m_convoy);
    if (server() == nullptr || convoy == nullptr || !ownerIsPlayer(*convoy)) {
        return;
    }
    // The flag, not the order, tells whether the convoy is a pirate: the order is given only in
    // some cases, so it may be absent while the flag is set.
    const bool current = (convoy->flagWord() & Database::Convoy::kStateFlag) != 0;
    // Switching on needs the open sea and a ship that can fight; switching off always works.
    if (!current && (convoy->getTown() != nullptr || !hasArmedShip(*convoy))) {
        return;
    }
    // Asking for the state the convoy already has changes nothing, so a repeated switch-on does
    // not give the piracy order again.
    if (m_on == current) {
        return;
    }
    convoy->setFlags(Database::Convoy::kStateFlag, m_on);
    if (m_on) {
        // Only a convoy under way to a town gets the order. One lying still or sailing for a bare
        // sea position just carries the flag.
        if (atSea(*convoy) && convoy->getTargetTown() != nullptr && hasRoute(*convoy)) {
            Shared::ConvoyChanges::setOrder(*convoy, kOrderPiracy);
        }
    } else if (convoy->state() == kOrderPiracy) {
        convoy->setState(kOrderNone);
    }
}

// ---- Watch ----

ServerActionPlayerWatchConvoy::ServerActionPlayerWatchConvoy() = default;

ServerActionPlayerWatchConvoy::ServerActionPlayerWatchConvoy(Database::Convoy* convoy, bool on)
    : m_convoy(convoy), m_on(on)
{
}

ServerActionPlayerWatchConvoy::~ServerActionPlayerWatchConvoy() = default;

void ServerActionPlayerWatchConvoy::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::Convoy* convoy = sendersRecord(m_convoy);
    if (s == nullptr || convoy == nullptr || !ownerIsPlayer(*convoy)) {
        return;
    }
    // Switching off is handled before the checks for sea and guns, so it also works for a convoy
    // that has since reached port or lost its armament. Only the watch order is dropped; another
    // order stays.
    if (!m_on) {
        if (convoy->state() == kOrderEscort) {
            convoy->setState(kOrderNone);
        }
        return;
    }
    if (!atSea(*convoy) || !hasArmedShip(*convoy)) {
        return;
    }
    // A local copy, because the end of the pursuit is only queued below: the check that follows
    // uses the order set here, not the one still on the record.
    std::uint32_t order = convoy->state();
    if (order == kOrderFollowing) {
        // The pursuit ends; the convoy then takes the watch as one without an order.
        queueAction(*s, new ServerActionConvoyFollow(*s, convoy, nullptr));
        order = kOrderNone;
    }
    // Other orders, among them an expedition, piracy and a watch already running, are not
    // replaced. A second switch-on therefore adds no second escort event.
    if (order != kOrderNone && order != kOrderTradeRoute) {
        return;
    }
    convoy->setState(kOrderEscort);
    // A stop is needed only while the convoy is sailing a route.
    if (hasRoute(*convoy)) {
        queueAction(*s, new ServerActionConvoyStop(*s, convoy));
    }
    // The first patrol step is due one step later; without this event the convoy would hold the
    // order but nothing here would start the patrol.
    insertEventIn<LogicEvent<Database::Convoy, kConvoyEscort>>(*s, 1, convoy);
}

// ---- Flotsam ----

ServerActionPlayerFlotsamConvoy::ServerActionPlayerFlotsamConvoy() = default;

ServerActionPlayerFlotsamConvoy::ServerActionPlayerFlotsamConvoy(Database::Convoy* convoy, Database::Flotsam* flotsam)
    : m_convoy(convoy), m_flotsam(flotsam)
{
}

ServerActionPlayerFlotsamConvoy::~ServerActionPlayerFlotsamConvoy() = default;

// The destination is the cell the flotsam holds at this moment; nothing about the flotsam itself
// is stored on the convoy here. It must still be linked on the sea map, since it may have gone by
// the time the request runs.
void ServerActionPlayerFlotsamConvoy::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::Convoy* convoy = sendersRecord(m_convoy);
    if (s == nullptr || convoy == nullptr || !ownerIsPlayer(*convoy) || !m_flotsam || !m_flotsam->node().isLinked()) {
        return;
    }
    DbAccess::sendConvoyTo(*s, *convoy, nullptr, m_flotsam->node().cell());
}

// ---- Expedition ----

ServerActionPlayerExpeditionConvoy::ServerActionPlayerExpeditionConvoy() = default;

ServerActionPlayerExpeditionConvoy::ServerActionPlayerExpeditionConvoy(Database::Convoy* convoy, Database::Town* town,
                                                                       std::uint16_t x, std::uint16_t y)
    : m_convoy(convoy), m_town(town), m_x(x), m_y(y)
{
}

ServerActionPlayerExpeditionConvoy::~ServerActionPlayerExpeditionConvoy() = default;

void ServerActionPlayerExpeditionConvoy::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::Convoy* convoy = sendersRecord(m_convoy);
    if (s == nullptr || convoy == nullptr ||
        Shared::DbAccess::canStartExpedition(*convoy) != Shared::DbAccess::ExpeditionCheck::Allowed) {
        return;
    }
    // A row of the western edge within the band; bounds given the wrong way round are read as a
    // band between them.
    const Shared::SeaMapData& band = s->rules().seaMapMovement;
    const std::uint32_t lower = std::min(band.expeditionYMin, band.expeditionYMax);
    const std::uint32_t upper = std::max(band.expeditionYMin, band.expeditionYMax);
    // Adding 1 makes the upper bound reachable and keeps the divisor from being 0 when both bounds
    // are equal. Bounds of 40 and 10 give lower 10 and upper 40; a draw of 75 leaves 75 % 31 = 13,
    // so the row is 23.
    const auto row = static_cast<std::uint16_t>(lower + s->random().nextUInt32() % (upper - lower + 1));
    if (!DbAccess::sendConvoyTo(*s, *convoy, nullptr, Database::SeaMapCell{0, row})) {
        return;
    }
    // The order and target are stored only after the convoy has been accepted for sailing, so a
    // refusal leaves its earlier order and target as they were. The cell it sails to is the random
    // edge cell; the requested position is merely kept.
    Shared::ConvoyChanges::setOrder(*convoy, kOrderExpedition);
    convoy->setValueL(DbAccess::packExpeditionTarget(m_x, m_y));
    convoy->setTownIndex(m_town.get());
}

// ---- List slots ----

ServerActionPlayerConvoyToSlot::ServerActionPlayerConvoyToSlot() = default;

ServerActionPlayerConvoyToSlot::ServerActionPlayerConvoyToSlot(Database::Trader* trader, Database::Convoy* convoy,
                                                               std::uint8_t slot)
    : m_trader(trader), m_convoy(convoy), m_slot(slot)
{
}

ServerActionPlayerConvoyToSlot::~ServerActionPlayerConvoyToSlot() = default;

// The trader named must be the sender's own and a player's, since the slots belong to the player's
// data.
void ServerActionPlayerConvoyToSlot::execute(Shared::ActionContext&)
{
    ServerData* s = server();
    Database::Trader* trader = m_trader.get();
    if (s == nullptr || trader == nullptr || trader != senderTrader() || !trader->playerData) {
        return;
    }
    // An empty reference is valid and clears the slot, whereas a convoy of someone else ends the
    // request. The two must be told apart here, because sendersRecord alone would not show which
    // of them it was.
    if (m_convoy && sendersRecord(m_convoy) == nullptr) {
        return;
    }
    queueAction(*s, new ServerActionDbUpdate<Shared::DbActionPlayerConvoyToSlot>(*s, trader, m_convoy.get(), m_slot));
}

namespace DbAccess {

// Position 3, 5 becomes 3 * 65536 + 5 = 196613. x is widened before the shift because a 16-bit
// value would be promoted to signed int, which large x values would overflow.
std::uint32_t packExpeditionTarget(std::uint16_t x, std::uint16_t y)
{
    return (std::uint32_t{x} << 16) | y;
}

// Undoes packExpeditionTarget. The stored value 0 stands for no target, so position 0, 0 reads as
// none; x and y are left untouched in that case, and the caller must look at the result before
// using them.
bool expeditionTargetOf(const Database::Convoy& convoy, std::uint16_t& x, std::uint16_t& y)
{
    if (convoy.valueL() == 0) {
        return false;
    }
    x = static_cast<std::uint16_t>(convoy.valueL() >> 16);
    y = static_cast<std::uint16_t>(convoy.valueL() & 0xFFFF);
    return true;
}

} // namespace DbAccess

} // namespace Server
