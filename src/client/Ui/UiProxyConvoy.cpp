/*
 * Supplies the menus with rows and details about convoys, ships, battles, flotsam and expeditions,
 * and turns choices made there into selections and queued requests. Records cross to the interface
 * as network ids, translated by networkId and recordById; in convoyById a negative id means the
 * selected convoy. While the fleet list is open the proxy keeps sorted rows and a linked list of
 * laid-up ships: showFleetList builds them, the change handlers patch them and update asks for
 * fresh data at intervals. Other queries are computed from the world on each call and come back
 * empty when client, player or world is absent.
 */
#include "client/Ui/UiProxyConvoy.h"

#include "client/Action/Send/ActionRequest.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/NameTexts.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TownBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/Fleet/Trek.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "l10n/L10n.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/Towns/Sovereign.h"
#include "render/Camera.h"
#include "shared/Map/SeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/Sync/Translation.h"
#include "client/View/ViewMgr.h"
#include "client/View/SeaMapView.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <utility>

namespace Client {

namespace {

// Bit 15 of a town's counter of local presence: the player has an office there.
constexpr std::uint16_t kOfficePresence = 0x8000;
// The remaining fifteen bits count the player's convoys in the town. The count is capped at 32767
// so that it cannot run into the office bit.
constexpr std::uint16_t kConvoyPresenceMask = 0x7FFF;
// Squared map distance within which a convoy sees flotsam that is shown only near it.
constexpr std::int32_t kNearFlotsamDistance = 4;
// Flotsam of this value is listed only while the player's selected convoy is at sea and close to
// it.
constexpr std::uint8_t kNearOnlyFlotsam = 4;
// Sea battles of any other kind are left out of the map markers.
constexpr std::uint8_t kListedSeaBattle = 5;
// The world's event kind of expeditions and port events.
constexpr std::uint32_t kExpeditionEvent = Database::EventWorldExpedition::kKind;

// The convoy that lays siege to the battle's town: the one blockading it.
const Database::Convoy* attackerOf(const Database::TownBattle* battle)
{
    // A missing battle, a battle without a town and a town without its data part all give null, so
    // callers need to test only the result. A non-null result also proves that the battle and its
    // town exist.
    const Database::Town* town = battle != nullptr ? battle->town() : nullptr;
    return town != nullptr && town->dataPart ? town->dataPart->blockade.get() : nullptr;
}

bool isAtSea(const Database::Convoy& convoy) { return convoy.mover().isLinked(); }

// Crew and hit points are both stored in thousandths and pass through here, so sums built from
// them add whole points per ship.
std::uint32_t wholeSailors(std::uint32_t thousandths) { return Shared::DbAccess::wholePoints(thousandths); }

// Null at sea and also at a location that is not a town.
Database::Town* townWhere(const Database::Convoy& convoy)
{
    return convoy.location() != nullptr && convoy.location()->isTown() ? convoy.getTown() : nullptr;
}

bool blockades(const Database::Convoy& convoy, const Database::Hideout* location)
{
    return location != nullptr && location->dataPart && location->dataPart->blockade.get() == &convoy;
}

const Database::EventWorldExpedition* expeditionOf(const Database::World* world, const Database::Convoy& convoy)
{
    if (world == nullptr) {
        return nullptr;
    }
    // The first matching event wins. The kind is compared before the cast, so other events are
    // passed over cheaply, and the cast still guards against a record of another class.
    for (const auto& event : world->worldEvents()) {
        if (event && event->kind() == kExpeditionEvent) {
            const auto* expedition = dynamic_cast<const Database::EventWorldExpedition*>(event.get());
            if (expedition != nullptr && expedition->convoy() == &convoy) {
                return expedition;
            }
        }
    }
    return nullptr;
}

} // namespace

UiProxyConvoy::~UiProxyConvoy()
{
    clearLaidUpShips();
    m_fleetRows.clear();
    m_cachedShips.clear();
}

// Drops everything tied to the running game, the client last, after which the lookups return
// nothing. The chosen sort kind is not touched, so the list keeps its order setting.
void UiProxyConvoy::reset()
{
    m_fleetRows.clear();
    m_fleetListOpen = false;
    clearLaidUpShips();
    m_cachedConvoy.reset();
    m_cachedShips.clear();
    m_pendingTarget = kNoTarget;
    m_organiseMode = kOrganiseClosed;
    m_transferSide = kNoTransferSide;
    m_wantedSailors = 0;
    m_shownDays = 0;
    m_waitsForContent = false;
    m_client = nullptr;
}

Database::Trader* UiProxyConvoy::player() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

Database::World* UiProxyConvoy::world() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

Database::Data* UiProxyConvoy::recordById(std::int32_t id) const
{
    Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr;
    // Ids of 0 and below are never looked up, so the -1 that networkId gives for an unknown record
    // leads to null here.
    return translation != nullptr && id > 0 ? translation->find(static_cast<std::uint32_t>(id)) : nullptr;
}

std::int32_t UiProxyConvoy::networkId(const Database::Data* record) const
{
    Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr;
    if (record == nullptr || translation == nullptr) {
        return -1;
    }
    const std::uint32_t id = translation->idOf(*record);
    // The translation's 0 for "no id" becomes -1. Take care when passing such a result on:
    // convoyById reads any negative id as the selected convoy.
    return id != 0 ? static_cast<std::int32_t>(id) : -1;
}

std::int32_t UiProxyConvoy::townListIndex(const Database::Town* town) const
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    // This is the position in the town list, which is not the same number as the town's own index
    // byte; -1 stands for no town.
    return proxies != nullptr && town != nullptr ? proxies->townList().indexOf(town) : -1;
}

void UiProxyConvoy::signal(GuiSignalId id, std::int32_t a, std::int32_t b, std::int32_t c) const
{
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(id, a, b, c);
    }
}

SendActionQueue* UiProxyConvoy::sendQueue() const { return m_client != nullptr ? m_client->getSendQueue() : nullptr; }

std::int32_t UiProxyConvoy::viewKind() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return ViewMgr::kNone;
    }
    switch (states->currentState()) {
    case StateMgr::kTown: return ViewMgr::kTown;
    case StateMgr::kSeaMap: return ViewMgr::kSeaMap;
    case StateMgr::kSeaBattle: return ViewMgr::kSeaBattle;
    default: return ViewMgr::kNone;
    }
}

// Selection.

bool UiProxyConvoy::hasSelectedConvoy() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr && states->observation().convoy() != nullptr;
}

// Resolves the id convention used across the proxy: negative means the current selection, whoever
// owns it, while 0 and unknown ids give null. The cast also gives null when the id names a record
// that is not a convoy.
Database::Convoy* UiProxyConvoy::convoyById(std::int32_t id) const
{
    if (id < 0) {
        StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
        return states != nullptr ? states->observation().convoy() : nullptr;
    }
    return dynamic_cast<Database::Convoy*>(recordById(id));
}

Database::Convoy* UiProxyConvoy::selectedOwnConvoy() const
{
    Database::Convoy* convoy = convoyById(-1);
    const Database::Trader* own = player();
    // The selection may be a foreign convoy, so the owner is compared before the convoy is treated
    // as the player's.
    return convoy != nullptr && own != nullptr && convoy->owner() == own ? convoy : nullptr;
}

float UiProxyConvoy::conditionFactor(std::int32_t id) const
{
    const Database::Convoy* convoy = convoyById(id);
    // The condition is a percentage: 75 becomes 0.75.
    return convoy != nullptr ? static_cast<float>(convoy->condition()) * 0.01f : 0.0f;
}

// Fills a complete fleet-list row from the convoy's current state. The convoy is not const because
// reading the cargo also clears its mark for changed contents, so a call has an effect beyond the
// row.
void UiProxyConvoy::fillConvoyRow(UiConvoyRow& row, Database::Convoy& convoy) const
{
    const Database::Trader* own = player();
    const Database::World* here = world();
    const Shared::DataMgr* rules = m_client != nullptr && m_client->getSimulation() != nullptr
                                       ? m_client->getSimulation()->rules()
                                       : nullptr;
    convoyDisplayName(m_client, convoy, row.name);
    row.id = networkId(&convoy);
    Database::Town* town = townWhere(convoy);
    row.town = townListIndex(town);
    row.target = townListIndex(convoy.getTargetTown());

    // Mind the names: the local state holds the convoy's mode, what it is doing now, and order
    // holds its state, what it was told to do. The tests below mix both.
    const std::uint32_t state = convoy.mode();
    const std::uint32_t order = convoy.state();
    // In a town the first match decides: repairs come before defending, defending before
    // blockading, and the trade route shows only when none of these applies.
    if (town != nullptr) {
        if (state == kStateRepairing) {
            row.status = 3;
        } else if (town->defenceConvoy.get() == &convoy) {
            row.status = 5;
        } else if (blockades(convoy, town)) {
            row.status = 6;
        } else {
            row.status = order == kOrderTradeRoute ? 2 : 1;
        }
    } else {
        // Outside a town the order sets a first status, with 1 for a convoy without a route and 0
        // for one under way. The switch on the mode may then replace it, so a trading convoy in
        // battle shows 4 and not 2.
        if (order == kOrderTradeRoute) {
            row.status = 2;
        } else if (order == kOrderExpedition) {
            row.status = 9;
        } else {
            row.status = convoy.mover().route() == nullptr ? 1 : 0;
        }
        switch (state) {
        case kStateChasing:
            // A chase shows 6 for owners of kind 2 to 4 and 5 for others, a missing owner
            // included.
            row.status = convoy.owner() != nullptr && convoy.owner()->kind >= 2 && convoy.owner()->kind <= 4 ? 6 : 5;
            break;
        case kStateFleeing: row.status = 8; break;
        case kStateBattle: row.status = 4; break;
        case kStateExpedition: row.status = 9; break;
        default: break;
        }
    }

    row.days = 0.0f;
    // Sailing days are worked out only while the convoy is really moving, so a speed of 0 or a
    // battle leaves them at 0.
    if (isAtSea(convoy) && convoy.mover().speed() > 0.0f && state != kStateBattle) {
        row.days = rules != nullptr ? Shared::DbAccess::convoyArrivalDays(*rules, convoy) : 0.0f;
    } else if (state == kStateRepairing && here != nullptr) {
        std::uint32_t soonest = 0;
        for (const auto& ship : convoy.ships()) {
            // Looks for the earliest repair end that still lies ahead. A soonest of 0 means none
            // found yet, and times already past are ignored, which also keeps the subtraction
            // below from wrapping.
            if (ship && ship->valueQ() > here->worldTime() && (soonest == 0 || ship->valueQ() < soonest)) {
                soonest = ship->valueQ();
            }
        }
        if (soonest != 0) {
            // A day has 256 time units. Multiplying by 10 before the shift keeps whole tenths: 640
            // units give 6400 >> 8 = 25, shown as 2.5 days.
            row.days = static_cast<float>(((soonest - here->worldTime()) * 10) >> 8) * 0.1f;
        }
    }

    row.ships = static_cast<std::int32_t>(convoy.ships().size());
    std::uint32_t points = 0;
    std::uint32_t maximum = 0;
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            points += wholeSailors(ship->hitPoints());
            maximum += wholeSailors(ship->maximumHitPoints());
        }
    }
    // The condition is weighted by hit points and not averaged per ship, so a large damaged ship
    // counts for more. Without any maximum the ratio is 0 instead of a division by zero.
    const float ratio = maximum != 0 ? static_cast<float>(points) / static_cast<float>(maximum) : 0.0f;
    // The lower bound keeps the value at one percent even for a wreck or a convoy without ships.
    row.condition = std::clamp(ratio, 0.01f, 1.0f);

    if (Database::GoodsContainer* cargo = convoy.cargo()) {
        row.cargoMark = static_cast<std::int32_t>(cargo->synchronisedTotal());
        // The total is read first, then the mark is cleared, because this row now reflects the
        // contents.
        cargo->clearContentsChanged();
        row.capacity = static_cast<std::int32_t>(cargo->capacity());
    } else {
        row.cargoMark = 0;
        row.capacity = 0;
    }
    // Without rules the factor is 1, so the row shows the mover's unscaled speed.
    row.speed = (rules != nullptr ? rules->seaMapSpeedFactor() : 1.0f) * convoy.mover().speed();
    const Shared::DbAccess::ConvoyGunsAndCrew sums = Shared::DbAccess::convoyGunsAndCrew(convoy);
    row.sailors = sums.crew;
    row.armedWeight = sums.battleWeight;
    row.crewCapacity = sums.maximumCrew;
    row.armedCapacity = sums.battleGuns;
    row.shipCapacity = sums.guns;
    row.slotValue = convoy.nameValue();
    row.humanOwner = convoy.owner() != nullptr && convoy.owner()->playerData ? 1 : 0;
    // Any location counts here, not only a town, unlike the town index above.
    row.ownInTown = convoy.location() != nullptr && own != nullptr && convoy.owner() == own ? 1 : 0;
    row.valid = 1;
}

// An id that names no convoy leaves the row exactly as the caller passed it, so callers should
// start from a fresh row and check its valid field.
void UiProxyConvoy::fillConvoyRowById(UiConvoyRow& row, std::int32_t id) const
{
    if (Database::Convoy* convoy = convoyById(id)) {
        fillConvoyRow(row, *convoy);
    }
}

std::array<std::uint32_t, Database::kGoodCount> UiProxyConvoy::selectedCargo() const
{
    // The amounts start at zero and stay so when no convoy is selected or it has no cargo. The
    // owner is not checked.
    std::array<std::uint32_t, Database::kGoodCount> amounts = {};
    const Database::Convoy* convoy = convoyById(-1);
    if (convoy != nullptr && convoy->cargo() != nullptr) {
        for (std::uint32_t good = 0; good < amounts.size(); ++good) {
            amounts[good] = convoy->cargo()->amount(good);
        }
    }
    return amounts;
}

// Shared by the convoy, harbour and laid-up lists, so a ship shows the same figures wherever it is
// listed.
void UiProxyConvoy::fillShipRow(UiShipRow& row, const Database::Ship& ship) const
{
    const Shared::DataMgr* rules = m_client != nullptr && m_client->getSimulation() != nullptr
                                       ? m_client->getSimulation()->rules()
                                       : nullptr;
    const Database::Trader* own = player();
    row.id = networkId(&ship);
    row.condition = Shared::DbAccess::shipCondition(ship);
    row.speed = (rules != nullptr ? rules->seaMapSpeedFactor() : 1.0f) * ship.speed();
    row.sailors = static_cast<std::uint16_t>(wholeSailors(ship.valueR()));
    row.crewCapacity = ship.valueS();
    row.cargoCapacity = ship.capacity();
    row.type = ship.type();
    row.upgradeLevel = ship.byteT();
    row.guns = ship.cannonCount();
    row.armed = ship.flag() ? 1 : 0;
    row.own = own != nullptr && ship.owner() == own ? 1 : 0;
    // The value is a point in world time, as the repair estimate in fillConvoyRow shows. Any value
    // but 0 marks the ship busy, without a comparison with the current time.
    row.busy = ship.valueQ() != 0 ? 1 : 0;
}

// Lists a convoy's ships in an order that stays put between calls. The sorted order is cached and
// the figures are read afresh each time, so a ship that loses cannons keeps its place until the
// convoy or its set of ships changes, or the caller forces a new sort.
void UiProxyConvoy::shipRows(std::vector<UiShipRow>& rows, Database::Convoy* convoy, bool force)
{
    rows.clear();
    if (convoy == nullptr) {
        return;
    }
    const auto& ships = convoy->ships();
    // Equal counts plus every cached ship still present mean the same set, whatever the order. An
    // empty slot in the convoy's list makes the counts differ, since the cache holds no empty
    // entries, and so leads to a new sort.
    const bool sameShips =
        m_cachedShips.size() == ships.size() &&
        std::all_of(m_cachedShips.begin(), m_cachedShips.end(), [&](const Core::RefPtr<Database::Ship>& cached) {
            return std::any_of(ships.begin(), ships.end(), [&](const auto& ship) { return ship == cached; });
        });
    if (convoy != m_cachedConvoy.get() || force || !sameShips) {
        std::vector<Core::RefPtr<Database::Ship>> ordered;
        for (const auto& ship : ships) {
            if (ship) {
                ordered.emplace_back(ship.get());
            }
        }
        // Being armed adds 100, which normally lifts armed ships above the rest: an armed ship of
        // type 3 with 10 cannons gets 3 + 20 + 100 = 123, an unarmed one of type 5 with 20 cannons
        // gets 45.
        const auto key = [](const Database::Ship& ship) {
            return static_cast<std::int32_t>(ship.type()) + 2 * static_cast<std::int32_t>(ship.cannonCount()) +
                   (ship.flag() ? 100 : 0);
        };
        // The highest key comes first, and ships of equal key keep the convoy's own order.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [&](const auto& a, const auto& b) { return key(*a) > key(*b); });
        m_cachedConvoy = convoy;
        m_cachedShips = std::move(ordered);
    }
    for (const auto& ship : m_cachedShips) {
        UiShipRow row;
        fillShipRow(row, *ship);
        rows.push_back(row);
    }
}

void UiProxyConvoy::harbourShipRows(std::vector<UiShipRow>& rows, Database::Town* town) const
{
    rows.clear();
    const Database::Convoy* selected = convoyById(-1);
    // A selected convoy is required because each laid-up ship is tested for whether it can join
    // that very convoy. Without one the list stays empty.
    if (town == nullptr || selected == nullptr || !town->dataPart) {
        return;
    }
    for (const auto& ship : town->dataPart->laidUpShips) {
        if (ship && Shared::DbAccess::canJoinConvoy(*ship, *selected)) {
            UiShipRow row;
            fillShipRow(row, *ship);
            rows.push_back(row);
        }
    }
}

void UiProxyConvoy::selectConvoy(Database::Convoy* convoy)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // A convoy in battle cannot be selected. Null passes, since that is how the selection is
    // cleared.
    if (states == nullptr || (convoy != nullptr && convoy->mode() == kStateBattle)) {
        return;
    }
    states->selectConvoy(convoy);
    // A ship and a convoy are not selected together: the ship is dropped here and the interface
    // told, and selectShipById does the same the other way round.
    if (states->observation().ship() != nullptr) {
        states->observation().observeShip(nullptr);
        signal(GuiSignalId::ShipSelection, 0, -1, 0);
    }
    Core::MessageQueue* queue = m_client->getMessageQueue();
    if (convoy == nullptr || queue == nullptr) {
        return;
    }
    Database::Town* town = townWhere(*convoy);
    switch (viewKind()) {
    case ViewMgr::kSeaMap:
        // On the sea map a convoy lying in a town has no marker of its own to refresh, so the town
        // is posted instead. At any other location nothing is posted.
        if (town != nullptr) {
            MessageUiTownUpdate::post(*queue, 0, town);
        } else if (isAtSea(*convoy)) {
            MessageUiConvoyUpdate::post(*queue, 0, convoy);
        }
        break;
    case ViewMgr::kTown:
        // The town view is refreshed only when the convoy lies in the town being shown.
        if (town != nullptr && town == states->observation().town()) {
            MessageUiConvoyUpdate::post(*queue, 0, convoy);
        }
        break;
    default: break;
    }
}

void UiProxyConvoy::selectConvoyById(std::int32_t id)
{
    Database::Convoy* convoy = convoyById(id);
    // A convoy away on an expedition cannot be picked by id; selectConvoy adds the check for
    // battles.
    if (convoy != nullptr && convoy->mode() != kStateExpedition) {
        selectConvoy(convoy);
    }
}

std::int32_t UiProxyConvoy::selectedConvoyId() const { return networkId(convoyById(-1)); }

std::int32_t UiProxyConvoy::secondConvoyId() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? networkId(states->observation().secondConvoy()) : -1;
}

std::int32_t UiProxyConvoy::selectedShipId() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? networkId(states->observation().ship()) : -1;
}

bool UiProxyConvoy::selectShipById(std::int32_t id)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    auto* ship = dynamic_cast<Database::Ship*>(recordById(id));
    // The only cases for false: no state manager, or an id that does not name a ship. Past this
    // point the ship is selected, even if no view needs a refresh.
    if (states == nullptr || ship == nullptr) {
        return false;
    }
    // The convoy selection is given up, and announced, before the ship is selected.
    if (states->observation().convoy() != nullptr) {
        states->observation().observeConvoy(nullptr);
        signal(GuiSignalId::Selection, 0, -1, 0);
    }
    states->selectShip(ship);
    Core::MessageQueue* queue = m_client->getMessageQueue();
    Database::Town* town = ship->getTown();
    if (queue != nullptr && town != nullptr) {
        if (viewKind() == ViewMgr::kSeaMap) {
            MessageUiTownUpdate::post(*queue, 0, town);
        } else if (viewKind() == ViewMgr::kTown && town == states->observation().town()) {
            MessageUiShipUpdate::post(*queue, 0, ship);
        }
    }
    return true;
}

std::uint8_t UiProxyConvoy::leadShipType(std::int32_t id) const
{
    const Database::Convoy* convoy = convoyById(id);
    const Database::Ship* lead = convoy != nullptr ? convoy->leadShip() : nullptr;
    return lead != nullptr ? lead->type() : Database::Ship::kNoType;
}

bool UiProxyConvoy::canArmShip(std::int32_t shipId) const
{
    const auto* ship = dynamic_cast<const Database::Ship*>(recordById(shipId));
    const Database::Trader* own = player();
    // A ship without a convoy, such as one laid up in a harbour, passes the battle test. One
    // without cannons has nothing to arm.
    return ship != nullptr && own != nullptr && ship->owner() == own &&
           (ship->convoy() == nullptr || ship->convoy()->mode() != kStateBattle) && ship->cannonCount() != 0;
}

bool UiProxyConvoy::isShipArmed(std::int32_t shipId) const
{
    const auto* ship = dynamic_cast<const Database::Ship*>(recordById(shipId));
    return ship != nullptr && ship->flag();
}

// The fleet list.

void UiProxyConvoy::showFleetList(bool open)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return;
    }
    // The permission governs only the window request. The lists below are built or dropped in
    // either case, so they follow the open argument.
    if (states->canOpenWindow(kFleetListWindow, open)) {
        states->pushWindowRequest(kFleetListWindow, open);
    }
    UiProxySet* proxies = m_client->getUiProxies();
    if (open) {
        if (proxies != nullptr) {
            proxies->trekList().rebuild();
        }
        rebuildFleetRows();
        rebuildLaidUpShips();
        m_fleetListOpen = true;
        // The stored time is in milliseconds while m_lastTime is in seconds. Setting it here makes
        // update wait a full interval before its first periodic request.
        m_requestTime = m_lastTime * 1000.0f;
        signal(GuiSignalId::FleetListShown, 0, -1, 0);
        // Ships are asked for at once, so the laid-up ships need not wait for the first interval.
        if (SendActionQueue* queue = sendQueue(); queue != nullptr && player() != nullptr) {
            queue->push(new ActionRequest(player(), kRequestShips));
        }
        return;
    }
    if (proxies != nullptr) {
        proxies->trekList().clear();
    }
    // Closing the list also gives up the second selected convoy, through clearFleetRows.
    clearFleetRows();
    clearLaidUpShips();
    m_fleetListOpen = false;
    signal(GuiSignalId::FleetListShown, 0, -1, 0);
}

void UiProxyConvoy::clearSecondConvoy()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // The signal goes out only when there was a second convoy to drop, which spares the interface
    // needless refreshes.
    if (states != nullptr && states->observation().secondConvoy() != nullptr) {
        states->observation().observeSecondConvoy(nullptr);
        signal(GuiSignalId::Selection, 0, -1, 0);
    }
}

void UiProxyConvoy::clearFleetRows()
{
    m_fleetRows.clear();
    clearSecondConvoy();
}

// Fills the rows from the player's convoys and sorts them, but sends no signal; telling the
// interface is up to the caller.
void UiProxyConvoy::rebuildFleetRows()
{
    m_fleetRows.clear();
    Database::Trader* own = player();
    if (own == nullptr) {
        return;
    }
    for (const auto& convoy : own->convoys) {
        if (convoy) {
            UiConvoyRow row;
            fillConvoyRow(row, *convoy);
            m_fleetRows.push_back(std::move(row));
        }
    }
    sortFleetRows();
}

// True when row a belongs below row b. Half the sort kind picks the key and its lowest bit the
// direction, so kinds 2 and 3 both compare capacity, 3 with the largest first: rows of 100 and 200
// give 100 < 200, and the first goes below. Equal keys give false both ways, which is what ends
// the swapping in onConvoyChanged.
bool UiProxyConvoy::after(const UiConvoyRow& a, const UiConvoyRow& b) const
{
    const bool descending = (m_sortKind & 1) != 0;
    const auto order = [&](auto left, auto right) { return descending ? left < right : right < left; };
    switch (m_sortKind / 2) {
    case 0: return order(a.name.view(), b.name.view());
    case 1: return order(a.capacity, b.capacity);
    case 2: return order(a.shipCapacity, b.shipCapacity);
    default: return order(a.cargoMark, b.cargoMark);
    }
}

// The sort asks whether a comes before b, which is the same as b belonging after a; hence the
// swapped arguments.
void UiProxyConvoy::sortFleetRows()
{
    // Neighbour swaps until none happens: rows of equal key keep their order.
    std::stable_sort(m_fleetRows.begin(), m_fleetRows.end(),
                     [&](const UiConvoyRow& a, const UiConvoyRow& b) { return after(b, a); });
}

void UiProxyConvoy::setSortKind(std::int32_t kind)
{
    if (kind < 0 || kind >= kSortKinds) {
        return;
    }
    // Switching the direction of the name order turns the rows round first, so that rows of equal
    // name change their order as well; the stable sort alone would leave them as they were.
    if ((m_sortKind == 0 && kind == 1) || (m_sortKind == 1 && kind == 0)) {
        std::reverse(m_fleetRows.begin(), m_fleetRows.end());
    }
    m_sortKind = kind;
    sortFleetRows();
    m_orderChanged = true;
    signal(GuiSignalId::FleetList, 0, -1, 0);
}

void UiProxyConvoy::clearLaidUpShips()
{
    // The nodes belong to m_laidUpNodes and the list only links them, so the head is cleared along
    // with them and never points at a freed node.
    m_laidUpList = nullptr;
    m_laidUpNodes.clear();
}

void UiProxyConvoy::rebuildLaidUpShips()
{
    clearLaidUpShips();
    const Database::World* here = world();
    const Database::Trader* own = player();
    if (here == nullptr || own == nullptr) {
        return;
    }
    // The key table: each town's citizens by its index byte.
    std::array<std::uint32_t, 256> citizens = {};
    // The table is completed in a pass of its own because insertOrdered is given all of it;
    // filling it during the second pass would leave later towns at 0 while earlier ships are
    // placed.
    for (const auto& town : here->towns()) {
        if (town && town->market() != nullptr) {
            citizens[town->index] = town->market()->countValue();
        }
    }
    for (const auto& town : here->towns()) {
        if (!town || town->market() == nullptr || !town->dataPart) {
            continue;
        }
        for (const auto& ship : town->dataPart->laidUpShips) {
            if (!ship || ship->owner() != own) {
                continue;
            }
            // The row is filled before the node is linked. Moving the owning pointer into the
            // vector afterwards does not move the node, so the links between nodes stay valid.
            auto node = std::make_unique<LaidUpNode>();
            fillShipRow(node->row, *ship);
            node->shipType = node->row.type;
            node->cargoCapacity = node->row.cargoCapacity;
            NGFxGUI::ListNode::insertOrdered(*node, m_laidUpList, townListIndex(town.get()), town->index,
                                             citizens.data());
            m_laidUpNodes.push_back(std::move(node));
        }
    }
}

void UiProxyConvoy::rebuildPendingShips()
{
    // A closed list needs no rebuild, as showFleetList builds it anew on opening.
    if (m_fleetListOpen) {
        rebuildLaidUpShips();
    }
}

std::vector<UiProxyConvoy::LaidUpShip> UiProxyConvoy::laidUpShips() const
{
    std::vector<LaidUpShip> ships;
    // Follows the links and not m_laidUpNodes, which is in order of creation. The cast holds
    // because rebuildLaidUpShips puts only LaidUpNode objects in the list.
    for (const NGFxGUI::ListNode* node = m_laidUpList; node != nullptr; node = node->next) {
        const auto& laidUp = static_cast<const LaidUpNode&>(*node);
        ships.push_back({laidUp.row, laidUp.townValue, laidUp.keyByte});
    }
    return ships;
}

void UiProxyConvoy::update(float time)
{
    // The time is kept even when the rest is skipped, because showFleetList starts its request
    // interval from it.
    m_lastTime = time;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return;
    }
    // The arrival days of the selected convoy or cart train, in tenths.
    const Shared::DataMgr* rules = m_client->getSimulation() != nullptr ? m_client->getSimulation()->rules() : nullptr;
    if (rules != nullptr) {
        const Database::Data* shown = nullptr;
        float days = -1.0f;
        // A selected convoy at sea comes first; the cart train is considered only otherwise, and
        // only while it is between locations. Anything else leaves shown null and sends nothing.
        if (const Database::Convoy* convoy = states->observation().convoy(); convoy != nullptr && isAtSea(*convoy)) {
            days = Shared::DbAccess::convoyArrivalDays(*rules, *convoy);
            shown = convoy;
        } else if (const Database::Trek* trek = states->observation().trek(); trek != nullptr && trek->location() == nullptr) {
            if (const Shared::SeaMap* model = m_client->getSimulation()->seaMap().model()) {
                days = Shared::DbAccess::convoyPathDays(*rules, *trek, model->landRoutes());
                shown = trek;
            }
        }
        if (shown != nullptr) {
            // Cutting to tenths, 2.57 days to 25, means the interface is told only when the
            // displayed figure changes and not on every call.
            const auto tenths = static_cast<std::int32_t>(days * 10.0f);
            if (tenths != m_shownDays) {
                m_shownDays = tenths;
                signal(GuiSignalId::Convoy, ConvoySignal::kOne, networkId(shown), 0);
            }
        }
    }
    // Stands before the check for the open list so that it runs on each update, whether the list
    // is open or not.
    checkOrganizeParties();
    if (!m_fleetListOpen) {
        return;
    }
    // Client time is in seconds; the interval counts milliseconds since the last requests.
    const float now = time * 1000.0f;
    if (now - m_requestTime > kFleetRequestInterval) {
        m_requestTime = now;
        sendFleetRequests();
    }
}

// Asks only for what the list is showing: cart trains alone, or convoys together with ships. The
// caller must have made sure of the client, as update does.
void UiProxyConvoy::sendFleetRequests() const
{
    SendActionQueue* queue = sendQueue();
    Database::Trader* own = player();
    UiProxySet* proxies = m_client->getUiProxies();
    if (queue == nullptr || own == nullptr) {
        return;
    }
    const bool carts = proxies != nullptr && proxies->trekList().showsCarts();
    queue->push(new ActionRequest(own, carts ? kRequestTreks : kRequestConvoys));
    if (!carts) {
        queue->push(new ActionRequest(own, kRequestShips));
    }
}

void UiProxyConvoy::onConvoyCreated(Database::Convoy* convoy)
{
    // Foreign convoys never enter the list, and while it is closed there is nothing to keep up to
    // date.
    if (!m_fleetListOpen || convoy == nullptr || convoy->owner() == nullptr || convoy->owner() != player()) {
        return;
    }
    UiConvoyRow row;
    fillConvoyRow(row, *convoy);
    m_fleetRows.push_back(std::move(row));
    sortFleetRows();
    signal(GuiSignalId::FleetList, 0, -1, 0);
}

void UiProxyConvoy::onConvoyDestroyed(Database::Convoy* convoy)
{
    if (!m_fleetListOpen || convoy == nullptr) {
        return;
    }
    // The convoy may have lost its id already: a row whose id names it, or names nothing any
    // more, goes.
    const std::int32_t id = networkId(convoy);
    const auto gone = std::remove_if(m_fleetRows.begin(), m_fleetRows.end(), [&](const UiConvoyRow& row) {
        const Database::Data* named = recordById(row.id);
        // Comparing the record as well as the id finds the row even when only one of the two still
        // works. Rows whose id no longer names any record are swept out in the same pass,
        // whichever convoy was destroyed.
        return (id != -1 && row.id == id) || named == convoy || named == nullptr;
    });
    if (gone == m_fleetRows.end()) {
        return;
    }
    m_fleetRows.erase(gone, m_fleetRows.end());
    signal(GuiSignalId::FleetList, 0, -1, 0);
}

void UiProxyConvoy::onConvoyChanged(Database::Convoy* convoy)
{
    if (!m_fleetListOpen || convoy == nullptr) {
        return;
    }
    const std::int32_t id = networkId(convoy);
    // Foreign convoys need no owner check here, as they have no row to find. The test against -1
    // keeps a convoy without an id from matching a row that has none either.
    auto found = std::find_if(m_fleetRows.begin(), m_fleetRows.end(),
                              [&](const UiConvoyRow& row) { return id != -1 && row.id == id; });
    if (found == m_fleetRows.end()) {
        return;
    }
    fillConvoyRow(*found, *convoy);
    // The row moves to its place by neighbour swaps.
    auto at = static_cast<std::size_t>(found - m_fleetRows.begin());
    bool moved = false;
    // The other rows are already in order, so at most one of the two loops moves anything. With
    // capacities 300, 200, 100 sorted downwards, a last row that rises to 250 climbs one place and
    // stops below 300.
    while (at > 0 && after(m_fleetRows[at - 1], m_fleetRows[at])) {
        std::swap(m_fleetRows[at - 1], m_fleetRows[at]);
        --at;
        moved = true;
    }
    while (at + 1 < m_fleetRows.size() && after(m_fleetRows[at], m_fleetRows[at + 1])) {
        std::swap(m_fleetRows[at], m_fleetRows[at + 1]);
        ++at;
        moved = true;
    }
    // A move changes several lines, so the whole list is refreshed; otherwise the one row is
    // enough.
    if (moved) {
        signal(GuiSignalId::FleetList, 0, -1, 0);
    } else {
        signal(GuiSignalId::FleetRow, 0, id, 0);
    }
}

void UiProxyConvoy::onShipChanged(Database::Ship* ship)
{
    // Only the player's ships outside a convoy are in the laid-up list, so changes to other ships
    // are ignored.
    if (m_fleetListOpen && ship != nullptr && ship->convoy() == nullptr && ship->owner() != nullptr &&
        ship->owner() == player()) {
        rebuildLaidUpShips();
    }
}

// Takes one ship out without rebuilding, so the remaining nodes keep their order and their
// figures. An unknown id changes nothing and sends no signal.
void UiProxyConvoy::removeLaidUpShip(std::uint32_t shipId)
{
    for (auto it = m_laidUpNodes.begin(); it != m_laidUpNodes.end(); ++it) {
        LaidUpNode& node = **it;
        if (node.row.id != static_cast<std::int32_t>(shipId)) {
            continue;
        }
        // The neighbours are joined up before the erase, which frees the node. A node without a
        // predecessor is the head, so the list then starts at the next one.
        if (node.previous != nullptr) {
            node.previous->next = node.next;
        } else {
            m_laidUpList = node.next;
        }
        if (node.next != nullptr) {
            node.next->previous = node.previous;
        }
        m_laidUpNodes.erase(it);
        signal(GuiSignalId::LaidUpShipRemoved, 0, -1, 0);
        // Leaving at once matters, since the erase has made both the iterator and the node
        // reference invalid.
        return;
    }
}

void UiProxyConvoy::recountTownConvoys(Database::Town* town)
{
    const Database::Trader* own = player();
    if (town == nullptr || own == nullptr) {
        return;
    }
    std::uint32_t count = 0;
    if (town->dataPart) {
        for (const auto& convoy : town->dataPart->convoys) {
            if (convoy && convoy->owner() == own) {
                ++count;
            }
        }
    }
    // The count is capped before the office bit is added, so the two cannot mix: three convoys and
    // an office give 0x8003. A town without a data part counts no convoys but can still carry the
    // office bit.
    std::uint16_t counter = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, kConvoyPresenceMask));
    if (own->findOffice(town) != nullptr) {
        counter = static_cast<std::uint16_t>(counter | kOfficePresence);
    }
    town->playerConvoys = counter;
}

// The sea map's markers and details.

namespace {

// The map cell as a position on screen and in the world, through the current view.
void project(ClientData* client, std::uint16_t x, std::uint16_t y, std::array<float, 4>& screen,
             std::array<float, 4>* worldOut)
{
    ViewMgr* views = client != nullptr ? client->getViewMgr() : nullptr;
    // The map lies flat, so the cell's y goes into the z component. Without a view manager the map
    // coordinates are passed on unchanged.
    Render::Vector4 map{static_cast<float>(x), 0.0f, static_cast<float>(y), 0.0f};
    Render::Vector4 inWorld = map;
    Render::Vector4 onScreen = map;
    if (views != nullptr) {
        views->mapToWorld(map, inWorld);
        onScreen = inWorld;
        views->projectToScreen(inWorld, onScreen);
    }
    screen = {onScreen.x, onScreen.y, onScreen.z, onScreen.w};
    if (worldOut != nullptr) {
        *worldOut = {inWorld.x, inWorld.y, inWorld.z, inWorld.w};
    }
}

} // namespace

void UiProxyConvoy::flotsamPositions(std::vector<UiFlotsamPositionInfo>& list) const
{
    list.clear();
    const Database::World* here = world();
    if (here == nullptr) {
        return;
    }
    // Looked up once before the loop, and null when the selected convoy is foreign, so someone
    // else's convoy does not reveal near-only flotsam.
    const Database::Convoy* own = selectedOwnConvoy();
    for (const auto& flotsam : here->flotsam()) {
        if (!flotsam || flotsam->node().byteA() == 0) {
            continue;
        }
        const Database::SeaMapCell cell = flotsam->node().cell();
        const auto kind = static_cast<std::uint8_t>(flotsam->value());
        if (kind == kNearOnlyFlotsam) {
            if (own == nullptr || !isAtSea(*own)) {
                continue;
            }
            const Database::SeaMapCell at = own->mover().cell();
            const std::int32_t dx = static_cast<std::int32_t>(at.x) - cell.x;
            const std::int32_t dy = static_cast<std::int32_t>(at.y) - cell.y;
            // Distances are compared squared, and the limit itself is already too far: an offset
            // of (1, 1) gives 2 and is shown, (2, 0) gives 4 and is not.
            if (dx * dx + dy * dy >= kNearFlotsamDistance) {
                continue;
            }
        }
        UiFlotsamPositionInfo info;
        info.id = networkId(flotsam.get());
        info.kind = kind;
        info.mapX = cell.x;
        info.mapY = cell.y;
        project(m_client, cell.x, cell.y, info.position, nullptr);
        list.push_back(info);
    }
}

void UiProxyConvoy::seabattlePositions(std::vector<UiSeabattlePositionInfo>& list) const
{
    list.clear();
    const Database::World* here = world();
    const Database::Trader* own = player();
    if (here == nullptr || own == nullptr) {
        return;
    }
    const auto add = [&](const Database::Data& record, Database::SeaMapCell cell, std::uint8_t kind) {
        UiSeabattlePositionInfo info;
        info.id = networkId(&record);
        info.mapX = static_cast<std::int16_t>(cell.x);
        info.mapY = static_cast<std::int16_t>(cell.y);
        info.kind = kind;
        project(m_client, cell.x, cell.y, info.position, &info.secondPosition);
        list.push_back(info);
    };
    for (const auto& battle : here->seaBattles()) {
        if (!battle || battle->kind() != kListedSeaBattle) {
            continue;
        }
        // Either side may be missing, so each is tested before its owner is compared.
        const bool mine = (battle->firstParty() != nullptr && battle->firstParty()->owner() == own) ||
                          (battle->secondParty() != nullptr && battle->secondParty()->owner() == own);
        if (mine) {
            add(*battle, battle->mapNode().cell(), UiSeabattlePositionInfo::kSeaBattle);
        }
    }
    // Town battles are reached through the sovereigns that hold them. They are listed only for the
    // besieging side, found as the convoy blockading the town.
    for (const auto& sovereign : here->sovereigns()) {
        const Database::TownBattle* battle = sovereign ? sovereign->townBattle() : nullptr;
        const Database::Convoy* attacker = attackerOf(battle);
        if (attacker != nullptr && attacker->owner() == own) {
            add(*battle, battle->town()->mapNode.cell(), UiSeabattlePositionInfo::kTownBattle);
        }
    }
}

namespace {

std::array<float, 2> minimapOf(ClientData* client, std::uint16_t x, std::uint16_t y)
{
    const Render::Vector4 map{static_cast<float>(x), 0.0f, static_cast<float>(y), 0.0f};
    const Shared::DataMgr* rules =
        client != nullptr && client->getSimulation() != nullptr ? client->getSimulation()->rules() : nullptr;
    const Render::Vector4 overview = SeaMapView::overviewOf(rules, map);
    return {overview.x, overview.z};
}

} // namespace

// Adds the minimap positions to what the const version lists.
void UiProxyConvoy::flotsamPositions(std::vector<UiFlotsamPositionInfo>& list)
{
    // The cast picks the const overload; without it the call would resolve to this very method and
    // never end.
    std::as_const(*this).flotsamPositions(list);
    for (UiFlotsamPositionInfo& info : list) {
        info.minimap = minimapOf(m_client, info.mapX, info.mapY);
    }
}

// Differs from seabattlePositions only by one capital letter in its name, but does more: it adds
// the player's cart-train battles and the minimap positions.
void UiProxyConvoy::seaBattlePositions(std::vector<UiSeabattlePositionInfo>& list)
{
    seabattlePositions(list);
    const Database::World* here = world();
    const Database::Trader* own = player();
    if (here != nullptr && own != nullptr) {
        for (const auto& battle : here->trekBattles()) {
            if (!battle || battle->trek() == nullptr || battle->trek()->owner() != own) {
                continue;
            }
            const Database::SeaMapCell cell = battle->mapNode().cell();
            UiSeabattlePositionInfo info;
            info.id = networkId(battle.get());
            info.mapX = static_cast<std::int16_t>(cell.x);
            info.mapY = static_cast<std::int16_t>(cell.y);
            info.trek = true;
            project(m_client, cell.x, cell.y, info.position, &info.secondPosition);
            list.push_back(info);
        }
    }
    // Runs after both sources have been added, so the cart-train battles get their position too.
    // Casting back to unsigned restores large cells: 40000 is stored as -25536 and becomes 40000
    // again.
    for (UiSeabattlePositionInfo& info : list) {
        info.minimap = minimapOf(m_client, static_cast<std::uint16_t>(info.mapX), static_cast<std::uint16_t>(info.mapY));
    }
}

void UiProxyConvoy::sendToBattle(std::int32_t id)
{
    const Database::Data* record = recordById(id);
    if (record == nullptr || !hasSelectedConvoy()) {
        return;
    }
    // The three battle classes keep their place differently: sea and cart-train battles have a map
    // node, while a siege uses the cell of its town. Any other record sends the convoy nowhere.
    Database::SeaMapCell cell;
    if (const auto* battle = dynamic_cast<const Database::SeaBattle*>(record)) {
        cell = battle->mapNode().cell();
    } else if (const auto* siege = dynamic_cast<const Database::TownBattle*>(record); siege != nullptr && siege->town()) {
        cell = siege->town()->mapNode.cell();
    } else if (const auto* attack = dynamic_cast<const Database::TrekBattle*>(record)) {
        cell = attack->mapNode().cell();
    } else {
        return;
    }
    sendConvoyToPosition(cell.x, cell.y);
}

void UiProxyConvoy::battleNames(std::int32_t key, UiBattleNames& names) const
{
    // Names are emptied first, so an unknown key leaves no names from an earlier battle behind.
    names = UiBattleNames{};
    const Database::World* here = world();
    if (here == nullptr) {
        return;
    }
    for (const auto& battle : here->seaBattles()) {
        if (battle && networkId(battle.get()) == key) {
            if (battle->firstParty() != nullptr) {
                convoyDisplayName(m_client, *battle->firstParty(), names.first);
            }
            if (battle->secondParty() != nullptr) {
                convoyDisplayName(m_client, *battle->secondParty(), names.second);
            }
            names.id = key;
            return;
        }
    }
    for (std::size_t number = 0; number < here->sovereigns().size(); ++number) {
        const auto& sovereign = here->sovereigns()[number];
        const Database::TownBattle* battle = sovereign ? sovereign->townBattle() : nullptr;
        if (battle != nullptr && networkId(battle) == key) {
            // The text id uses the sovereign's position in the world's list, so entry 3 gives
            // ID_NAME_SOVEREIGN_3. The sovereign is the first party and the besieging convoy the
            // second.
            const std::string name = "ID_NAME_SOVEREIGN_" + std::to_string(number);
            names.first.assignUtf8(name.c_str());
            if (const Database::Convoy* attacker = attackerOf(battle)) {
                convoyDisplayName(m_client, *attacker, names.second);
            }
            names.id = key;
            return;
        }
    }
}

bool UiProxyConvoy::fillCaptainInfo(UiCaptainInfo& info, std::int32_t id) const
{
    const Database::Convoy* convoy = convoyById(id);
    const Database::Trader* own = player();
    // Only the player's own convoys reveal their captain. On failure info is not touched, because
    // it is reset only below this check.
    if (convoy == nullptr || own == nullptr || convoy->owner() != own || convoy->captain() == nullptr) {
        return false;
    }
    const Database::Captain& captain = *convoy->captain();
    info = UiCaptainInfo{};
    info.captainValue = captain.attributes().bytes[2];
    info.slotValue = convoy->nameValue();
    info.firstName = "ID_NAME_FIRST_" + std::to_string(captain.attributes().bytes[0]);
    info.lastName = "ID_NAME_LAST_" + std::to_string(captain.attributes().bytes[1]);
    // The display order differs from the stored one: the second and third skills trade places.
    constexpr std::array<std::uint32_t, 4> kShown = {0, 2, 1, 3};
    for (std::size_t i = 0; i < kShown.size(); ++i) {
        info.skills[i] = Database::Captain::levelOf(captain.getSkill(kShown[i]));
    }
    info.pirate = (convoy->flagWord() & kPirateFlag) != 0;
    info.watching = convoy->state() == kOrderWatching;
    return true;
}

bool UiProxyConvoy::fillSiegeInfo(UiSiegeInfo& info) const
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    Database::Convoy* convoy = convoyById(-1);
    // The pending target is a position in the town list, not a network id, so it is resolved
    // through that list; with no valid target there is nothing to fill.
    Database::Town* town = proxies != nullptr ? proxies->townList().town(m_pendingTarget) : nullptr;
    if (convoy == nullptr || town == nullptr) {
        return false;
    }
    info = UiSiegeInfo{};
    convoyDisplayName(m_client, *convoy, info.convoyName);
    std::string townName;
    proxies->townList().townNameKey(m_pendingTarget, townName);
    info.townName.assignUtf8(townName.c_str());
    // Each ship adds to exactly one of the armed and unarmed counts, and its crew is rounded ship
    // by ship.
    for (const auto& ship : convoy->ships()) {
        if (!ship) {
            continue;
        }
        (ship->flag() ? info.armedShips : info.unarmedShips) += 1;
        info.sizeSum += ship->valueByte();
        info.sailors += static_cast<std::int32_t>(wholeSailors(ship->valueR()));
    }
    info.buildings = static_cast<std::int32_t>(town->buildings.size());
    info.citizens = town->market() != nullptr ? static_cast<std::int32_t>(town->market()->countValue()) : 0;
    info.townIndex = town->index;
    return true;
}

bool UiProxyConvoy::fillExpeditionInfo(std::int32_t id, UiExpeditionSummary& info) const
{
    Database::Convoy* convoy = convoyById(id);
    const Database::World* here = world();
    const Database::EventWorldExpedition* expedition = convoy != nullptr ? expeditionOf(here, *convoy) : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // A non-null expedition also proves that the convoy and the world exist, so both are used
    // below without further tests.
    if (expedition == nullptr || states == nullptr) {
        return false;
    }
    // Although const, this method changes the selection: the convoy asked about becomes the second
    // selected one. Calling it merely to read figures has that effect too.
    states->selectSecondConvoy(convoy);
    info = UiExpeditionSummary{};
    info.name.assign(expedition->convoyName());
    // Adding 255 before the shift rounds up to full days: 600 units become 855 >> 8 = 3.
    info.durationDays = (expedition->value() + 255u) >> 8;
    const std::uint32_t now = here->worldTime();
    // Elapsed time is rounded down instead, and a start that is not yet past gives 0, as the
    // unsigned subtraction would wrap.
    info.daysSinceStart = now > expedition->startTime() ? static_cast<std::int32_t>((now - expedition->startTime()) >> 8) : 0;
    info.firstValue = convoy->valueO();
    info.secondValue = convoy->valueP();
    return true;
}

void UiProxyConvoy::expeditionRows(std::vector<UiExpeditionRow>& rows) const
{
    rows.clear();
    const Database::Trader* own = player();
    const Database::World* here = world();
    if (own == nullptr) {
        return;
    }
    for (const auto& convoy : own->convoys) {
        if (!convoy || convoy->state() != kOrderTradeRoute) {
            continue;
        }
        if (const Database::EventWorldExpedition* expedition = expeditionOf(here, *convoy)) {
            UiExpeditionRow row;
            convoyDisplayName(m_client, *convoy, row.name);
            // An expedition without a name shows a dash here, while expeditionInfo falls back on
            // the convoy's name.
            if (expedition->convoyName().isEmpty()) {
                row.expeditionName = Core::WideString(u"-/-");
            } else {
                row.expeditionName.assign(expedition->convoyName());
            }
            row.id = networkId(convoy.get());
            row.convoy = 1;
            rows.push_back(std::move(row));
        }
    }
}

bool UiProxyConvoy::fillPortEvent(std::int32_t key, UiPortEvent& event) const
{
    const Database::World* here = world();
    if (here == nullptr) {
        return false;
    }
    for (const auto& entry : here->worldEvents()) {
        const auto* port = entry && entry->kind() == kExpeditionEvent
                               ? dynamic_cast<const Database::EventWorldExpedition*>(entry.get())
                               : nullptr;
        // The key is the event's network id, and info is written only after a match, so a false
        // result leaves the caller's event as it was.
        if (port == nullptr || networkId(port) != key) {
            continue;
        }
        event = UiPortEvent{};
        event.id = key;
        event.due = port->dueTime();
        event.value = port->value();
        event.flag = port->firstByte() > 1 ? 1 : 0;
        const std::uint8_t number = port->secondByte();
        // A number beyond the world's list of ports means no port and gets its own text; number 7
        // gives ID_GUI_PORT_07.
        if (number < here->ports().size()) {
            char name[24];
            std::snprintf(name, sizeof name, "ID_GUI_PORT_%02u", static_cast<unsigned>(number));
            event.portName = name;
        } else {
            event.portName = "ID_GUI_PORT_NONE";
        }
        return true;
    }
    return false;
}

void UiProxyConvoy::ownPortEvents(std::vector<UiPortEvent>& events) const
{
    events.clear();
    const Database::World* here = world();
    const Database::Trader* own = player();
    if (here == nullptr || own == nullptr) {
        return;
    }
    for (const auto& entry : here->worldEvents()) {
        const auto* port = entry && entry->kind() == kExpeditionEvent
                               ? dynamic_cast<const Database::EventWorldExpedition*>(entry.get())
                               : nullptr;
        UiPortEvent event;
        // The owner is checked here, then the event is looked up again by its id, so that both
        // ways of asking yield the same record.
        if (port != nullptr && port->trader() == own && fillPortEvent(networkId(port), event)) {
            events.push_back(std::move(event));
        }
    }
}

namespace {

// The title alone without an entry; else the template with the one entry line of icon 0.
void iconTooltip(const Core::WideString& title, bool withEntry, Core::WideString& text)
{
    if (!withEntry) {
        text.assign(title);
        return;
    }
    std::string line = "ID_GUI_TT_ICON_LINE_TMPL(ID_GUI_TT_ICON_BUILDING_00, ID_GUI_TTTI_00)";
    Core::WideString entries;
    entries.assignUtf8(line.c_str());
    text = Core::WideString(u"ID_GUI_TT_ICON_TMPL(");
    text.appendChars(title.data(), static_cast<int>(title.view().size()));
    text.appendChars(u", ", 2);
    text.appendChars(entries.data(), static_cast<int>(entries.view().size()));
    text.appendChars(u")", 2);
}

} // namespace

std::int32_t UiProxyConvoy::hoveredConvoyTooltip(Core::WideString& text) const
{
    text = Core::WideString();
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    // The text is already empty at this point, so -1 always goes with an empty tooltip. Both the
    // hover flag and the convoy itself are needed.
    if (proxies == nullptr || !proxies->townInfo().cursorInfo().hover) {
        return -1;
    }
    const Database::Convoy* convoy = proxies->townInfo().hoveredConvoy.get();
    if (convoy == nullptr) {
        return -1;
    }
    Core::WideString title;
    convoyDisplayName(m_client, *convoy, title);
    // The extra icon line appears only while the convoy is being repaired; otherwise the tooltip
    // is just the name.
    iconTooltip(title, convoy->mode() == kStateRepairing, text);
    return networkId(convoy);
}

std::int32_t UiProxyConvoy::hoveredShipTooltip(Core::WideString& text) const
{
    text = Core::WideString();
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr || !proxies->townInfo().cursorInfo().hover) {
        return -1;
    }
    const Database::Ship* ship = proxies->townInfo().hoveredShip.get();
    if (ship == nullptr) {
        return -1;
    }
    Core::WideString title;
    // Ships are titled by type and not by name: type 2 gives the text id ID_SHIPTYPE_2. The icon
    // line follows the same value that marks a ship busy in fillShipRow.
    const std::string type = "ID_SHIPTYPE_" + std::to_string(ship->type());
    title.assignUtf8(type.c_str());
    iconTooltip(title, ship->valueQ() != 0, text);
    return networkId(ship);
}

// The fleet list's trade-route and expedition pages.

void UiProxyConvoy::listTradeRouteEntries(std::vector<UiTradeRouteEntry>& entries) const
{
    entries.clear();
    const Database::Trader* own = player();
    if (own == nullptr) {
        return;
    }
    for (const auto& convoy : own->convoys) {
        // Being on a trade route is not enough; the convoy must also have its route logic, which
        // fillRouteRecord needs.
        if (convoy && convoy->state() == kOrderTradeRoute && convoy->autoTradeLogic() != nullptr) {
            UiTradeRouteEntry entry;
            convoyDisplayName(m_client, *convoy, entry.name);
            entry.id = networkId(convoy.get());
            entry.convoy = 1;
            entries.push_back(std::move(entry));
        }
    }
    for (const auto& trek : own->treks) {
        // Cart trains mark an active route by a flag instead of an order. They follow all convoys,
        // and the convoy field of 0 tells the two apart.
        if (trek && trek->hasFlag(Database::Trek::kFlagRouteActive) && trek->autoTradeLogic() != nullptr) {
            UiTradeRouteEntry entry;
            trekDisplayName(m_client, *trek, entry.name);
            entry.id = networkId(trek.get());
            entry.convoy = 0;
            entries.push_back(std::move(entry));
        }
    }
}

bool UiProxyConvoy::fillRouteRecord(std::int32_t id, UiRouteRecord& record) const
{
    // The record is emptied before the checks, so a false result leaves an empty one and not the
    // values of the last convoy.
    record = UiRouteRecord{};
    const Database::Convoy* convoy = convoyById(id);
    const Database::AutoTradeLogic* logic = convoy != nullptr ? convoy->autoTradeLogic() : nullptr;
    if (logic == nullptr) {
        return false;
    }
    record.name = Core::WideString(logic->name());
    // The stop is chosen from the last round. If there is none, or it has no town, the town name
    // stays empty while the other figures are still filled.
    const std::uint8_t best = logic->bestStop(Database::AutoTradeLogic::Round::Last);
    if (const Database::AutoTradeStop* stop = best != Database::AutoTradeLogic::kNoStop ? logic->stop(best) : nullptr;
        stop != nullptr && stop->town() != nullptr) {
        char key[32];
        std::snprintf(key, sizeof key, "ID_GUI_TOWN_%02d", static_cast<int>(stop->town()->index));
        record.maxLoadTownName = Core::fromTextId(key);
    }
    const Database::World* here = world();
    // Without a world the time is passed as 0.
    fillRouteFigures(*logic, here != nullptr ? std::int64_t{here->worldTime()} : 0, record);
    return true;
}

void UiProxyConvoy::listExpeditions(std::vector<UiExpeditionEntry>& entries) const
{
    entries.clear();
    const Database::Trader* own = player();
    const Database::World* here = world();
    if (own == nullptr || here == nullptr) {
        return;
    }
    for (const auto& event : here->worldEvents()) {
        const auto* expedition = event && event->kind() == kExpeditionEvent
                                     ? dynamic_cast<const Database::EventWorldExpedition*>(event.get())
                                     : nullptr;
        // Goes through the world's events and not the player's convoys, so a convoy's orders play
        // no part; events without a convoy are dropped because the entry needs its name and id.
        if (expedition == nullptr || expedition->trader() != own || expedition->convoy() == nullptr) {
            continue;
        }
        UiExpeditionEntry entry;
        convoyDisplayName(m_client, *expedition->convoy(), entry.name);
        entry.id = networkId(expedition->convoy());
        entries.push_back(std::move(entry));
    }
}

bool UiProxyConvoy::expeditionInfo(std::int32_t id, UiExpeditionInfo& info) const
{
    info = UiExpeditionInfo{};
    // A negative id is refused here and does not fall back on the selected convoy as it does in
    // convoyById.
    Database::Convoy* convoy = id >= 0 ? convoyById(id) : nullptr;
    const Database::World* here = world();
    const Database::EventWorldExpedition* expedition = convoy != nullptr ? expeditionOf(here, *convoy) : nullptr;
    if (expedition == nullptr) {
        return false;
    }
    // The start values hold the goods (three carried out, three brought back), the amounts and
    // unit values what was sold of the first and bought of the second.
    const auto& goods = expedition->startValues();
    const auto& amounts = expedition->amounts();
    const auto& prices = expedition->unitValues();
    for (std::size_t i = 0; i < 3; ++i) {
        // Numbers outside the range of goods mean an unused slot and are mapped to kNoGood, so the
        // interface does not index past its goods.
        const auto good = [](std::uint32_t value) {
            return value < Database::kGoodCount ? static_cast<std::int32_t>(value) : UiExpeditionInfo::kNoGood;
        };
        // Slots 0 to 2 are exports and 3 to 5 imports, so export 1 pairs with import 4. Amounts
        // and prices are split the same way.
        info.exportGoods[i] = good(goods[i]);
        info.importGoods[i] = good(goods[i + 3]);
        info.exportAmounts[i] = static_cast<std::int32_t>(amounts[i]);
        info.importAmounts[i] = static_cast<std::int32_t>(amounts[i + 3]);
        info.soldAmounts[i] = info.exportAmounts[i];
        info.boughtAmounts[i] = info.importAmounts[i];
        info.salePrices[i] = static_cast<std::int32_t>(prices[i]);
        info.purchasePrices[i] = static_cast<std::int32_t>(prices[i + 3]);
    }
    info.sentOn = expedition->startTime();
    info.arrived = expedition->stage() != Database::EventWorldExpedition::kStarted;
    const std::uint32_t now = here->worldTime();
    const std::uint32_t due = expedition->startTime() + expedition->value();
    // Days count from the due time: after arrival those gone by, rounded down, and before it those
    // left, rounded up, so 300 units left give 555 >> 8 = 2. The comparisons keep the unsigned
    // differences from wrapping.
    if (info.arrived) {
        info.days = now > due ? static_cast<std::int32_t>((now - due) >> 8) : 0;
    } else {
        info.days = due > now ? static_cast<std::int32_t>((due - now + 255u) >> 8) : 0;
    }
    char key[32];
    // Values from 100 upwards mean no port; below that the number fits the two digits of the text
    // id.
    if (expedition->firstByte() < 100) {
        std::snprintf(key, sizeof key, "ID_GUI_PORT_%02d", static_cast<int>(expedition->firstByte()));
    } else {
        std::snprintf(key, sizeof key, "ID_GUI_PORT_NONE");
    }
    info.portName = Core::fromTextId(key);
    if (expedition->convoyName().isEmpty()) {
        // An unnamed expedition takes the name of its convoy.
        convoyDisplayName(m_client, *convoy, info.convoyName);
    } else {
        info.convoyName.assign(expedition->convoyName());
    }
    info.exportLoad = expedition->secondByte();
    info.importLoad = expedition->tradeByte();
    info.result = static_cast<std::int32_t>(expedition->tradeResult());
    return true;
}

} // namespace Client
