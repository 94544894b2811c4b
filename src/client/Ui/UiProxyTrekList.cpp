/*
 * Keeps a sorted list of row records copied from the local player's cart trains and turns the
 * player's choices into queued server actions. rebuild() fills the list, after which the onTrek
 * handlers patch single rows and signal either the whole list or one row to the screens. Questions
 * and requests reach the game state through m_client, and nearly all of them start from the trek
 * selected in the observation. The requests check their conditions on the client, then push an
 * action; the records themselves are not changed here. m_heldTown and m_organizing together
 * describe one window state: no town means neither window, a town alone means the create window, a
 * town with the flag means the reorganise window.
 */
#include "client/Ui/UiProxyTrekList.h"

#include "client/Action/Send/ActionTrek.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/ClientSeaMap.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/View/ViewMgr.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Towns/Town.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/Map/LandRouteGraph.h"
#include "shared/Map/SeaMap.h"
#include "shared/Sync/Translation.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace Client {

namespace {

// These three values go into UiFleetInfo::orderKind, so they must stay in step with the meanings
// listed at that field.
constexpr std::int32_t kOrderOnRoute = 2;
constexpr std::int32_t kOrderTravelling = 10;
constexpr std::int32_t kOrderInTown = 11;
constexpr std::uint8_t kKindTrek = 2;
// Bound of the index scan in listFreeCarts(), which covers town indexes 0 to 255.
constexpr std::uint32_t kTownIndexes = 256;
// The trek's record of the views' update message.
constexpr std::uint32_t kTrekShown = 4;

// User messages of the refusals.
constexpr std::uint32_t kMessageOverloaded = 17;
constexpr std::uint32_t kMessageStillLoaded = 18;
// Serves two refusals in sendSelectedTrek(), told apart by the amount passed along: 1 when no land
// route exists, 0 when the town is closed to cart trains.
constexpr std::uint32_t kMessageUnreachable = 22;

constexpr auto kLastRound = Database::AutoTradeLogic::Round::Last;

// Ids and amounts are unsigned in the database, while the screens' records are signed so that -1
// can mean "none". A value above 2147483647 would turn negative here.
std::int32_t asInt(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// The town's sticky flags say where a cart train's carts may change, as the server checks them
// (the status block's bit of the same value is the built wall).
bool cartsChangeableIn(const Database::Town* town)
{
    // A null town counts as "no", so callers can pass the location of a travelling cart train
    // without checking it first.
    return town != nullptr && (town->stickyFlags() & UiProxyTrekList::kTownCartsChangeable) != 0;
}

} // namespace

// Assigning a fresh record restores each field's default, so a field added to the struct needs no
// line here. Only the name differs from a new record.
void UiFleetInfo::reset()
{
    *this = UiFleetInfo();
    name = Core::fromTextId("ID_INVALID");
}

// Connection.

void UiProxyTrekList::connect(ClientData* client)
{
    clear();
    m_client = client;
    m_heldTown = nullptr;
    m_organizing = false;
    m_sortType = kNameUp;
    m_reordered = false;
    m_showsCarts = false;
    m_depotPageAsked = false;
}

// Unlike connect(), this leaves the sort type as it is; connect() puts it back to kNameUp when the
// next client arrives.
void UiProxyTrekList::reset()
{
    clear();
    m_heldTown = nullptr;
    m_organizing = false;
    m_showsCarts = false;
    m_waitsForContent = false;
    m_depotPageAsked = false;
    m_client = nullptr;
}

// The row list.

void UiProxyTrekList::rebuild()
{
    // clear() also drops m_built, so the flag has to be set after it. It is set even when no
    // player is found: an empty list then counts as built, and onTrekCreated() will add to it.
    clear();
    m_built = true;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    if (player != nullptr) {
        for (const auto& trek : player->treks) {
            if (trek) {
                pushTrekRow(*trek);
            }
        }
    }
    sort();
}

void UiProxyTrekList::clear()
{
    m_rows.clear();
    m_built = false;
}

// New rows enter at the head and the callers sort afterwards. As the sort is stable, a new row
// comes before older rows with an equal sort value, and rebuild() yields the same order among
// equals because it also pushes each trek to the front.
void UiProxyTrekList::pushTrekRow(const Database::Trek& trek)
{
    m_rows.emplace_front();
    fillTrekRowFrom(m_rows.front(), trek);
}

void UiProxyTrekList::fillTrekRowFrom(UiFleetInfo& row, const Database::Trek& trek) const
{
    row.reset();
    row.kind = kKindTrek;
    const Database::GoodsContainer* cargo = trek.cargo();
    // Without a cargo the row keeps its reset values, with id -1 and the invalid name; only the
    // kind is set.
    if (cargo == nullptr) {
        return;
    }
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    // Gives -1 both for a missing town and for a missing proxy set, the same value an unset index
    // field has.
    const auto listIndex = [proxies](const Database::Town* town) {
        return proxies != nullptr && town != nullptr ? proxies->townList().indexOf(town) : -1;
    };

    trekDisplayName(namesOf(m_client), trek, row.name);
    row.id = asInt(trek.id());
    const Database::Town* town = trek.location();
    // The cast yields null when the record is absent or is something other than a town, and
    // listIndex() then turns that into -1.
    const auto* target = dynamic_cast<const Database::Town*>(trek.recordX());
    // An active trade route wins over the location: a cart train on a route that is standing in a
    // town reports 2, not 11. The town index below still shows where it stands.
    if (trek.hasFlag(Database::Trek::kFlagRouteActive)) {
        row.orderKind = kOrderOnRoute;
    } else {
        row.orderKind = town != nullptr ? kOrderInTown : kOrderTravelling;
    }
    row.townIndex = listIndex(town);
    // The destination is filled only while travelling, so townIndex and targetTownIndex are never
    // both set.
    row.targetTownIndex = town == nullptr ? listIndex(target) : -1;
    if (rules != nullptr && simulation->seaMap().model() != nullptr) {
        row.days = Shared::DbAccess::convoyPathDays(*rules, trek, simulation->seaMap().model()->landRoutes());
    }
    row.count = trek.cartCount();
    row.condition = 1.0f;
    row.load = asInt(cargo->synchronisedTotal());
    row.capacity = asInt(cargo->capacity());
    if (rules != nullptr) {
        row.speed = rules->landRoutes.trekSpeed * rules->seaMapSpeedFactor();
    }
    row.crew = trek.guardCount();
    // For cart trains both limits are the same guard limit, so a screen can read either field.
    row.gunCrew = asInt(Shared::DbAccess::trekGuardLimit(trek));
    row.maxCrew = row.gunCrew;
    row.battles = trek.battleCount();
    const Database::Trader* owner = trek.owner();
    // True for an owner that has player data, which need not be the local player. ownInTown below
    // makes the comparison with the local player.
    row.ownerIsPlayer = owner != nullptr && owner->playerData ? 1 : 0;
    row.ownInTown = town != nullptr && owner != nullptr && owner == player ? 1 : 0;
    row.onRoute = trek.hasFlag(Database::Trek::kFlagRouteActive) ? 1 : 0;
}

void UiProxyTrekList::fillTrekRow(UiFleetInfo& row, std::int32_t id) const
{
    row.reset();
    row.kind = kKindTrek;
    const Database::Trek* trek = nullptr;
    // Here every id below 1, including 0, stands for the selected cart train, whereas
    // trekPathDays() looks 0 up as an id. If nothing is found the row stays reset, with only its
    // kind set.
    if (id < 1) {
        trek = selected();
    } else if (const Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr) {
        trek = dynamic_cast<const Database::Trek*>(translation->find(static_cast<std::uint32_t>(id)));
    }
    if (trek != nullptr) {
        fillTrekRowFrom(row, *trek);
    }
}

// Each comparison is strict, so equal rows are never "after" one another. sort() needs that for a
// valid ordering, and the moves in onTrekChanged() need it to stop at equal rows. An unknown sort
// type gives false throughout and leaves the order alone.
bool UiProxyTrekList::after(const UiFleetInfo& a, const UiFleetInfo& b) const
{
    switch (m_sortType) {
    case kNameUp: return b.name.view() < a.name.view();
    case kNameDown: return a.name.view() < b.name.view();
    case kCapacityUp: return a.capacity > b.capacity;
    case kCapacityDown: return a.capacity < b.capacity;
    case kCrewUp: return a.crew > b.crew;
    case kCrewDown: return a.crew < b.crew;
    case kLoadUp: return a.load > b.load;
    case kLoadDown: return a.load < b.load;
    default: return false;
    }
}

void UiProxyTrekList::sort()
{
    // Stable, as passes that swap only neighbours out of order are.
    m_rows.sort([this](const UiFleetInfo& a, const UiFleetInfo& b) { return after(b, a); });
}

void UiProxyTrekList::reverse() { m_rows.reverse(); }

void UiProxyTrekList::setSortType(std::uint32_t type)
{
    if (type == m_sortType) {
        return;
    }
    // The enum pairs the directions of one key as even and odd neighbours, so only such a pair
    // differs by exactly the lowest bit: 2 ^ 3 is 1, but 1 ^ 2 is 3. Reversing first makes rows
    // with equal values change their order too, which the stable sort alone would not do. New sort
    // types must keep this pairing.
    if ((type ^ m_sortType) == 1) {
        reverse();
    }
    m_sortType = type;
    sort();
    listChanged();
}

void UiProxyTrekList::listChanged()
{
    // The -1 stands where the single-row signal carries a trek id, so it means the whole list.
    // Clearing m_reordered afterwards makes the next onTrekChanged() start from false.
    signal(static_cast<std::int32_t>(GuiSignalId::FleetList), FleetListSignal::kTreks, -1, 0);
    m_reordered = false;
}

void UiProxyTrekList::onTrekCreated(Database::Trek* trek)
{
    if (!m_built || trek == nullptr) {
        return;
    }
    pushTrekRow(*trek);
    sort();
    listChanged();
}

// Takes an id, not a pointer, so no trek record is needed to find the row. No test of m_built is
// needed, because the list is empty whenever the flag is false.
void UiProxyTrekList::onTrekRemoved(std::uint32_t trekId)
{
    const auto row = std::find_if(m_rows.begin(), m_rows.end(),
                                  [trekId](const UiFleetInfo& each) { return each.id == asInt(trekId); });
    if (row == m_rows.end()) {
        return;
    }
    m_rows.erase(row);
    listChanged();
}

// Refills the row in place, then moves it only as far as its new value demands, which relies on
// the rest of the list being sorted already. Ends with one signal: the whole list if the row
// moved, otherwise just this row.
void UiProxyTrekList::onTrekChanged(Database::Trek* trek)
{
    if (trek == nullptr) {
        return;
    }
    const std::int32_t id = asInt(trek->id());
    auto row = std::find_if(m_rows.begin(), m_rows.end(), [id](const UiFleetInfo& each) { return each.id == id; });
    if (row == m_rows.end()) {
        return;
    }
    fillTrekRowFrom(*row, *trek);
    // Towards the end while the next row belongs before it...
    for (auto next = std::next(row); next != m_rows.end() && after(*row, *next); next = std::next(row)) {
        m_rows.splice(row, m_rows, next);
        m_reordered = true;
    }
    // ...else towards the head while the previous row belongs after it.
    if (!m_reordered) {
        while (row != m_rows.begin()) {
            const auto previous = std::prev(row);
            if (!after(*previous, *row)) {
                break;
            }
            // Puts the previous row directly behind this one. With loads 10, 20, 30 and the last
            // changed to 5, first the 20 and then the 10 move behind it, giving 5, 10, 20.
            m_rows.splice(std::next(row), m_rows, previous);
            m_reordered = true;
        }
    }
    if (m_reordered) {
        listChanged();
    } else {
        signal(static_cast<std::int32_t>(GuiSignalId::FleetRow), FleetListSignal::kTreks, id, 0);
    }
}

// Selection and questions.

Database::Trek* UiProxyTrekList::selected() const
{
    // A state manager can only come from a client, so the methods here that have found a non-null
    // one use m_client afterwards without testing it again.
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().trek() : nullptr;
}

std::int32_t UiProxyTrekList::selectedTrekId() const
{
    const Database::Trek* trek = selected();
    return trek != nullptr ? asInt(trek->id()) : -1;
}

// An id that is negative, unknown or belongs to another kind of record becomes null and is passed
// on as such, so the state manager is told to select no trek.
void UiProxyTrekList::selectTrekById(std::int32_t id)
{
    const Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr;
    Database::Trek* trek = translation != nullptr && id >= 0
                               ? dynamic_cast<Database::Trek*>(translation->find(static_cast<std::uint32_t>(id)))
                               : nullptr;
    selectTrek(trek);
}

void UiProxyTrekList::selectTrek(Database::Trek* trek)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return;
    }
    // The selection is handed over first, even when it is null. What follows only posts an update
    // to the view on display.
    states->selectTrek(trek);
    Core::MessageQueue* queue = m_client->getMessageQueue();
    if (trek == nullptr || queue == nullptr) {
        return;
    }
    const bool placed = trek->mover().cell().x != Core::MapPoint::kNone;
    switch (states->currentState()) {
    case StateMgr::kTown:
        // The town view gets the message only if the cart train stands in the town being shown;
        // one that is elsewhere has nothing to update there.
        if (trek->location() != nullptr && trek->location() == states->observation().town()) {
            MessageUiTrekUpdate::post(*queue, kTrekShown, trek);
        }
        break;
    case StateMgr::kSeaMap:
        // A cart train with a map cell is updated itself. One without a cell but with a location
        // is inside a town, so the town gets the update instead.
        if (placed) {
            MessageUiTrekUpdate::post(*queue, kTrekShown, trek);
        } else if (trek->location() != nullptr) {
            MessageUiTownUpdate::post(*queue, 0, trek->location());
        }
        break;
    default: break;
    }
}

// Steps through the player's own cart trains in the order the town holds them and wraps around.
void UiProxyTrekList::selectNextTrekInTown()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    const Database::Town* town = states != nullptr ? states->observation().town() : nullptr;
    if (player == nullptr || town == nullptr || !town->dataPart) {
        return;
    }
    std::vector<Database::Trek*> own;
    for (const auto& trek : town->dataPart->treks) {
        if (trek && trek->owner() == player) {
            own.push_back(trek.get());
        }
    }
    if (own.empty()) {
        return;
    }
    const auto current = std::find(own.begin(), own.end(), selected());
    // With A, B and C in town, B leads to C and C back to A. If the selection is empty or
    // elsewhere, find() gives the end and A is taken. The end test must come first, because
    // std::next() may not be called on the end.
    const auto next = current == own.end() || std::next(current) == own.end() ? own.begin() : std::next(current);
    selectTrek(*next);
}

// Gives the id of the town selected on the map if the player has at least one free cart there,
// otherwise -1. canCreateTrek() and newTrekValues() rest on this answer, so a change here also
// changes when the create window may open.
std::int32_t UiProxyTrekList::selectedCartTownId() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return -1;
    }
    const Database::Trader* player = states->observation().localPlayer();
    const Database::Town* town = states->observation().mapTown();
    if (player == nullptr || !player->playerData || town == nullptr) {
        return -1;
    }
    return player->playerData->getCartCount(town->index) > 0 ? asInt(town->id()) : -1;
}

void UiProxyTrekList::selectCartTown(std::int32_t townId)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr;
    if (states == nullptr || translation == nullptr || townId < 0) {
        return;
    }
    auto* town = dynamic_cast<Database::Town*>(translation->find(static_cast<std::uint32_t>(townId)));
    const Database::Trader* player = states->observation().localPlayer();
    // Asks for free carts again, so an id from an older list whose carts have since been used up
    // selects nothing.
    if (town != nullptr && player != nullptr && player->playerData && player->playerData->getCartCount(town->index) > 0) {
        states->selectTown(town);
    }
}

// On false both outputs are left untouched, so the caller must look at the result before using
// them.
bool UiProxyTrekList::newTrekValues(std::uint8_t& speed, std::int32_t& capacity) const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    if (rules == nullptr || selectedCartTownId() == -1) {
        return false;
    }
    // The step through a signed integer drops any fraction before the value is narrowed to a byte:
    // a product of 3.75 would give 3. The row record keeps the speed as an unrounded float.
    speed = static_cast<std::uint8_t>(static_cast<std::int32_t>(rules->landRoutes.trekSpeed * rules->seaMapSpeedFactor()));
    capacity = rules->tradeSystem.cart.capacity;
    return true;
}

void UiProxyTrekList::listFreeCarts(std::vector<UiFreeCarts>& list)
{
    // Set before any check, so the fleet list switches to the carts page even when the list comes
    // back empty.
    m_showsCarts = true;
    list.clear();
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    if (player == nullptr || !player->playerData || world == nullptr) {
        return;
    }
    UiProxySet* proxies = m_client->getUiProxies();
    for (std::uint32_t index = 0; index < kTownIndexes; ++index) {
        const std::uint16_t carts = player->playerData->getCartCount(index);
        if (carts == 0) {
            continue;
        }
        // The cart counts are kept by town index, so the town record has to be searched for. If
        // the world has no such town, the entry is still listed with its carts and with -1 for
        // both town fields.
        const auto town = std::find_if(world->towns().begin(), world->towns().end(),
                                       [index](const auto& each) { return each && each->index == index; });
        UiFreeCarts entry;
        entry.carts = carts;
        if (town != world->towns().end()) {
            entry.townId = asInt((*town)->id());
            entry.townListIndex = proxies != nullptr ? proxies->townList().indexOf(town->get()) : -1;
        }
        list.push_back(entry);
    }
}

void UiProxyTrekList::selectedTrekGoods(std::array<std::int32_t, Database::kGoodCount>& goods) const
{
    // Zeroed first, so a missing cart train or cargo shows as no goods instead of the caller's
    // earlier figures.
    goods.fill(0);
    const Database::Trek* trek = selected();
    const Database::GoodsContainer* cargo = trek != nullptr ? trek->cargo() : nullptr;
    if (cargo == nullptr) {
        return;
    }
    for (std::uint32_t good = 0; good < goods.size(); ++good) {
        goods[good] = asInt(cargo->amount(good));
    }
}

float UiProxyTrekList::trekPathDays(std::int32_t id) const
{
    const Database::Trek* trek = nullptr;
    // Only a negative id means the selected cart train; 0 is looked up like any other id. The
    // result is 0 when the trek, the rules or the map's route model is missing.
    if (id < 0) {
        trek = selected();
    } else if (const Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr) {
        trek = dynamic_cast<const Database::Trek*>(translation->find(static_cast<std::uint32_t>(id)));
    }
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    if (trek == nullptr || simulation == nullptr || simulation->rules() == nullptr ||
        simulation->seaMap().model() == nullptr) {
        return 0.0f;
    }
    return Shared::DbAccess::convoyPathDays(*simulation->rules(), *trek, simulation->seaMap().model()->landRoutes());
}

bool UiProxyTrekList::fillRouteRecord(UiRouteRecord& record, std::int32_t id) const
{
    const Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr;
    const auto* trek = translation != nullptr && id >= 0
                           ? dynamic_cast<const Database::Trek*>(translation->find(static_cast<std::uint32_t>(id)))
                           : nullptr;
    const Database::AutoTradeLogic* route = trek != nullptr ? trek->autoTradeLogic() : nullptr;
    // Returns before the record is touched, so the caller's record keeps its content on false. A
    // route also proves that m_client is set, which the next step relies on.
    if (route == nullptr) {
        return false;
    }
    Simulation* simulation = m_client->getSimulation();
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    record = UiRouteRecord();
    record.name = Core::WideString(std::u16string(route->name()));
    const std::uint8_t maxLoadTown = route->bestStop(kLastRound);
    // The stop is a plain byte that may lie beyond the known towns; the name is then left empty. A
    // value of 7 gives the key "ID_GUI_TOWN_07", and even three digits fit the 24 characters with
    // the terminator.
    if (rules != nullptr && maxLoadTown < rules->towns.size()) {
        char key[24];
        std::snprintf(key, sizeof key, "ID_GUI_TOWN_%02u", static_cast<unsigned>(maxLoadTown));
        record.maxLoadTownName = Core::fromTextId(key);
    }
    fillRouteFigures(*route, world != nullptr ? std::int64_t{world->worldTime()} : 0, record);
    return true;
}

bool UiProxyTrekList::organiseInfo(UiTrekOrganizeInfo& info) const
{
    info = UiTrekOrganizeInfo();
    const Database::Trek* trek = selected();
    // The figures hold only while the selected cart train still stands in the town the window was
    // opened for. Once it leaves, or another one elsewhere is selected, the info stays at its
    // defaults and the answer is false.
    if (!m_organizing || !m_heldTown || trek == nullptr || trek->location() != m_heldTown.get()) {
        return false;
    }
    StateMgr* states = m_client->getStateMgr();
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    UiProxySet* proxies = m_client->getUiProxies();
    info.trekId = asInt(trek->id());
    info.townListIndex = proxies != nullptr ? proxies->townList().indexOf(m_heldTown.get()) : -1;
    setTownNameText(*m_heldTown, info.townName);
    trekDisplayName(namesOf(m_client), *trek, info.trekName);
    info.freeCarts = player != nullptr && player->playerData ? player->playerData->getCartCount(m_heldTown->index) : 0;
    info.carts = trek->cartCount();
    return true;
}

// Requests and windows.

bool UiProxyTrekList::openCreate()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr || (m_heldTown && !m_organizing) || !canCreateTrek()) {
        return false;
    }
    // The state manager may refuse the window. The held town changes only after it agrees, so a
    // refusal leaves the present window state intact.
    if (!states->requestWindow(kCreateWindow, true)) {
        return false;
    }
    m_heldTown = states->observation().mapTown();
    m_organizing = false;
    return true;
}

void UiProxyTrekList::createTrek(const Core::WideString& name)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    // The free carts are checked again because they may have gone since the window opened. A
    // passed check also guarantees that the local player and the map town used below are not null.
    if (states == nullptr || queue == nullptr || m_organizing || !m_heldTown || !canCreateTrek()) {
        return;
    }
    queue->push(new ActionCl2SvTrekCreate(states->observation().localPlayer(), states->observation().mapTown(), name));
}

void UiProxyTrekList::closeCreate()
{
    // Does nothing when the held town belongs to the reorganise window, which closeOrganize() has
    // to close.
    if (m_organizing || !m_heldTown) {
        return;
    }
    m_heldTown = nullptr;
    if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
        states->requestWindow(kCreateWindow, false);
    }
}

bool UiProxyTrekList::renameSelectedTrek(const Core::WideString& name)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    Database::Trek* trek = selected();
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    if (queue == nullptr || trek == nullptr || player == nullptr || trek->owner() != player || !player->playerData) {
        return false;
    }
    queue->push(new ActionCl2SvTrekRename(trek, name));
    return true;
}

// Checks in a fixed order and stops at the first refusal: overload, missing land route, closed
// town. Choosing the town it stands in or is already heading for is ignored without a message.
void UiProxyTrekList::sendSelectedTrek(Database::Town* town)
{
    Database::Trek* trek = selected();
    if (trek == nullptr || town == nullptr) {
        return;
    }
    auto* destination = dynamic_cast<Database::Town*>(trek->recordX());
    if (town == trek->location() || town == destination) {
        return;
    }
    UiProxySet* proxies = m_client->getUiProxies();
    const auto refuse = [proxies](std::uint32_t kind, std::int32_t amount, std::uint8_t parameter) {
        if (proxies != nullptr) {
            proxies->messages().playSignal(kind, amount, 0, parameter, {});
        }
    };
    // A full cart train may leave; only more than full is refused. With a capacity of 100, a load
    // of 100 passes and 101 does not.
    if (const Database::GoodsContainer* cargo = trek->cargo(); cargo != nullptr && cargo->capacity() < cargo->synchronisedTotal()) {
        refuse(kMessageOverloaded, 0, 1);
        return;
    }
    // A cart train on the road is judged from the town it is heading for. If it is travelling to
    // town 5 and is sent to town 9, the link from 5 to 9 must exist.
    const Database::Town* start = trek->location() != nullptr ? trek->location() : destination;
    Simulation* simulation = m_client->getSimulation();
    const Shared::SeaMap* model = simulation != nullptr ? simulation->seaMap().model() : nullptr;
    if (start == nullptr || model == nullptr || model->landRoutes().link(start->index, town->index) < 0) {
        refuse(kMessageUnreachable, 1, town->index);
        return;
    }
    if ((town->status.flagWord & kTownClosedToTreks) != 0) {
        refuse(kMessageUnreachable, 0, town->index);
        return;
    }
    StateMgr* states = m_client->getStateMgr();
    if (SendActionQueue* queue = m_client->getSendQueue(); queue != nullptr && states != nullptr) {
        queue->push(new ActionCl2SvTrekSend(trek, town, states->observation().localPlayer()));
    }
}

void UiProxyTrekList::changeCarts(std::int32_t delta)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    Database::Trek* trek = selected();
    if (player == nullptr || trek == nullptr || !cartsChangeableIn(trek->location())) {
        return;
    }
    UiProxySet* proxies = m_client->getUiProxies();
    // Catches a request that would take the last cart. Widening to 64 bits before the sign change
    // keeps the lowest 32-bit delta from overflowing. With 3 carts, -2 goes on to the queue while
    // -3 stops here.
    if (delta < 0 && -std::int64_t{delta} >= trek->cartCount()) {
        const Database::GoodsContainer* cargo = trek->cargo();
        if (cargo != nullptr && cargo->synchronisedTotal() > 0) {
            if (proxies != nullptr) {
                proxies->messages().playSignal(kMessageStillLoaded, 0, 0, 1, {});
            }
        } else if (trek->cartCount() == 1 && proxies != nullptr) {
            proxies->building().openDialog(proxies->dialogList(), kDisbandDialog);
        }
        return;
    }
    if (SendActionQueue* queue = m_client->getSendQueue()) {
        queue->push(new ActionCl2SvTrekChangeCarts(player, trek, delta));
    }
}

// Takes all carts away in one action, for instance -3 for 3 carts. It pushes the action directly,
// because changeCarts() stops any request that reaches the full count.
void UiProxyTrekList::confirmDisband()
{
    Database::Trek* trek = selected();
    if (!m_organizing || !m_heldTown || trek == nullptr || !cartsChangeableIn(trek->location())) {
        return;
    }
    StateMgr* states = m_client->getStateMgr();
    if (SendActionQueue* queue = m_client->getSendQueue(); queue != nullptr && states != nullptr) {
        queue->push(new ActionCl2SvTrekChangeCarts(states->observation().localPlayer(), trek,
                                                   -std::int32_t{trek->cartCount()}));
    }
    // Closes the window and releases the held town even if there was no queue to take the action.
    closeOrganize();
}

void UiProxyTrekList::changeGuards(bool add)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    Database::Trek* trek = selected();
    // The cart train must be the player's own and stand in the town now observed, not merely in
    // some town.
    if (player == nullptr || trek == nullptr || trek->owner() != player || trek->location() == nullptr ||
        trek->location() != states->observation().town()) {
        return;
    }
    if (SendActionQueue* queue = m_client->getSendQueue()) {
        queue->push(new ActionCl2SvTrekChangeGuards(player, trek, add));
    }
}

bool UiProxyTrekList::openOrganize()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trek* trek = selected();
    // Refused while a reorganise window is already open, while the cart train is travelling and
    // while its trade route is active.
    if (states == nullptr || (m_organizing && m_heldTown) || states->observation().localPlayer() == nullptr ||
        trek == nullptr || trek->location() == nullptr || trek->hasFlag(Database::Trek::kFlagRouteActive)) {
        return false;
    }
    if (!states->requestWindow(kOrganizeWindow, true)) {
        return false;
    }
    // The location is kept as the held town so that organiseInfo() can notice when the cart train
    // has left it.
    m_heldTown = trek->location();
    m_organizing = true;
    return true;
}

void UiProxyTrekList::closeOrganize()
{
    if (!m_organizing || !m_heldTown) {
        return;
    }
    if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
        states->requestWindow(kOrganizeWindow, false);
    }
    m_heldTown = nullptr;
    m_organizing = false;
}

// The order matters: close an open list, record the page request, then open. takeDepotPage() hands
// the request out once and clears it, so it must be set before the list opens.
void UiProxyTrekList::openDepotPage()
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (proxies == nullptr || states == nullptr) {
        return;
    }
    UiProxyConvoy& convoys = proxies->convoy();
    // An open list would stay on its page: it closes and opens again.
    if (convoys.isFleetListOpen()) {
        convoys.showFleetList(false);
    }
    // Only a window that really opens takes the page; another opening starts on the convoys.
    m_depotPageAsked = states->canOpenWindow(UiProxyConvoy::kFleetListWindow, true);
    convoys.showFleetList(true);
}

void UiProxyTrekList::signal(std::int32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const
{
    // Without a client or dispatcher the signal is dropped, so the row methods can run while
    // disconnected.
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(static_cast<GuiSignalId>(id), a, b, c);
    }
}

} // namespace Client
