/*
 * Turns edits of a trade route into requests on the send queue and answers the editor's questions
 * from the route as it stands at that moment. The carrier is looked up anew by target() in each
 * edit and no pointer to it is kept between calls, so a changed selection takes effect at once. An
 * edit checks its carrier and mostly its stop first, then leaves through push(), pushOrder() or
 * the queue itself. Edits of a stop's goods work on m_selectedStop, and the preset order shown
 * also depends on m_side, so the screen has to set both beforehand. Reading the saved routes is a
 * separate path: connect() rewinds the list and update() moves it on step by step.
 */
#include "client/Ui/UiProxyAutoTrade.h"

#include "client/Action/Send/ActionAutoTrade.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Simulation/ClientSeaMap.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "core/Hash.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Route.h"
#include "database/SeaMap/RouteTowns.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/Map/SeaMap.h"

#include <algorithm>
#include <cmath>

namespace Client {

namespace {

using Database::AutoTradeStop;

// Where a cart train is headed: the town on the last point of its route.
Database::Town* destinationOf(const Database::Trek& trek, const Database::World* world)
{
    // The three checks come before back(), which must not be called on an empty point list.
    const Database::Route* route = trek.mover().route();
    if (route == nullptr || route->points().empty() || world == nullptr) {
        return nullptr;
    }
    // Towns are matched by map cell, so a route that ends on a cell without a town has no
    // destination and gives null.
    const Database::SeaMapCell cell = route->points().back();
    for (const auto& town : world->towns()) {
        if (town && town->mapNode.cell() == cell) {
            return town.get();
        }
    }
    return nullptr;
}

float clampedFactor(float factor) { return std::clamp(factor, UiProxyAutoTrade::kLowestFactor, UiProxyAutoTrade::kHighestFactor); }

} // namespace

// Null for an empty target as well, so callers test the route alone and need not test the carrier
// first.
Database::AutoTradeLogic* UiProxyAutoTrade::Target::route() const
{
    return convoy != nullptr ? convoy->autoTradeLogic() : trek != nullptr ? trek->autoTradeLogic() : nullptr;
}

Database::GoodsContainer* UiProxyAutoTrade::Target::cargo() const
{
    return convoy != nullptr ? convoy->cargo() : trek != nullptr ? trek->cargo() : nullptr;
}

UiProxyAutoTrade::~UiProxyAutoTrade() { reset(); }

// Setting the load index to 0 is what starts the reading, since update() stands still while it is
// kListComplete. The pending file is dropped too, or a file asked for under the old list would be
// added to the new one.
void UiProxyAutoTrade::connect(ClientData* client)
{
    m_client = client;
    m_folderHash = Core::hashString(0, kFolderPath);
    m_loadIndex = 0;
    dropPendingFile();
    m_routes.clear();
    m_editorOpen = false;
    m_highestRouteNumber = 0;
    m_selectedStop = kNoStop;
    m_side = 0;
    m_typedName.clear();
}

void UiProxyAutoTrade::reset()
{
    m_client = nullptr;
    dropPendingFile();
    m_routes.clear();
    m_editorOpen = false;
}

// A call either asks for the next file or takes in one that has finished, never both. While a file
// is still loading the call changes nothing but the time.
void UiProxyAutoTrade::update(float time)
{
    m_time = time;
    if (m_loadIndex == kListComplete) {
        return;
    }
    if (!m_pendingFile) {
        loadRoute();
        return;
    }
    if (m_pendingFile->isLoaded() || m_pendingFile->hasFailed()) {
        // The local reference keeps the resource alive while the span into its bytes is in use.
        // The member is empty from here on, so the next call goes on to loadRoute() instead of
        // handling the same file twice.
        const Core::RefPtr<Core::ResourceBase> file = std::move(m_pendingFile);
        m_pendingFile.reset();
        const std::span<const std::uint8_t> bytes = fileBytesOf(*file);
        if (file->isLoaded()) {
            loadRouteFile(bytes.data(), bytes.size());
        } else {
            ++m_loadIndex; // a file that cannot be read is passed over
        }
    }
}

// The open flag guards the whole body, so leaving a state with the editor closed sends no delete
// request, even if the selected carrier has an empty route.
void UiProxyAutoTrade::close(bool)
{
    if (!m_editorOpen) {
        return;
    }
    requestWindow(kEditorWindow, false);
    m_editorOpen = false;
    deleteRouteIfEmpty();
}

Database::Trader* UiProxyAutoTrade::player() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

// A convoy of the player's own wins over a cart train, while another trader's convoy is passed
// over and the cart train is still tried. The player must be known before the owners are compared,
// because a null player would equal a null owner.
UiProxyAutoTrade::Target UiProxyAutoTrade::target() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* own = player();
    if (states == nullptr || own == nullptr) {
        return {};
    }
    const Observation& observation = states->observation();
    if (Database::Convoy* convoy = observation.convoy(); convoy != nullptr && convoy->owner() == own) {
        return {.convoy = convoy};
    }
    if (Database::Trek* trek = observation.trek(); trek != nullptr && trek->owner() == own) {
        return {.trek = trek};
    }
    return {};
}

Database::AutoTradeLogic* UiProxyAutoTrade::selectedRoute() const { return target().route(); }

// The bounds check also handles kNoStop: with 255 as the selected stop, a route of up to 255 stops
// gives null, so "no stop selected" needs no test of its own in the callers.
const AutoTradeStop* UiProxyAutoTrade::stopOf(const Database::AutoTradeLogic* route, std::uint32_t stop)
{
    return route != nullptr && stop < route->stopCount() ? route->stop(stop) : nullptr;
}

const AutoTradeStop* UiProxyAutoTrade::selectedStopRecord() const
{
    return stopOf(selectedRoute(), m_selectedStop);
}

// The request class needs a constructor for a convoy and one for a cart train, as both branches
// are compiled for each request. Only one branch runs, so forwarding the arguments twice in the
// text moves them at most once. Without a queue or a carrier the request is dropped without
// notice.
template <class Request, class... Args>
void UiProxyAutoTrade::push(const Target& target, Args&&... args) const
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (queue == nullptr || !target) {
        return;
    }
    if (target.convoy != nullptr) {
        queue->push(new Request(target.convoy, std::forward<Args>(args)...));
    } else {
        queue->push(new Request(target.trek, std::forward<Args>(args)...));
    }
}

// What the value means depends on the kind: a stop index for most kinds, two packed indices for
// kMoveStop, and 0 for starting and stopping the route.
void UiProxyAutoTrade::pushChange(const Target& target, std::uint8_t kind, std::uint32_t value) const
{
    push<ActionAutoTradeChange>(target, kind, value);
}

void UiProxyAutoTrade::pushRoute(const Target& target, std::span<const std::uint8_t> file) const
{
    push<ActionAutoTradeRoute>(target, file);
}

// The good and the selected stop are not checked here, so callers make sure of the stop first.
// True means that the request was queued, not that the server has accepted it.
bool UiProxyAutoTrade::pushOrder(std::uint8_t kind, std::uint32_t good, std::int32_t amount, float factor) const
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    Database::AutoTradeLogic* route = selectedRoute();
    if (queue == nullptr || route == nullptr) {
        return false;
    }
    auto* request = new ActionAutoTradeOrder(route, player(), m_selectedStop);
    request->setOrder(kind, static_cast<std::uint8_t>(good), amount, factor);
    queue->push(request);
    return true;
}

// A message without a client or its proxies is dropped. setRouteActive() tells cart trains from
// convoys through the numbers: 1 instead of 0 in the value for an unreachable stop, and in the
// last number for too much cargo.
void UiProxyAutoTrade::postUserMessage(std::uint32_t kind, std::uint32_t value, std::int32_t a, std::int32_t b,
                                       std::u16string_view text) const
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->messages().playSignal(kind, value, a, b, text);
    }
}

// The state manager is asked before closing as well as before opening, and a refused request is
// not tried again.
void UiProxyAutoTrade::requestWindow(std::uint32_t window, bool open) const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states != nullptr && states->canOpenWindow(window, open)) {
        states->pushWindowRequest(window, open);
    }
}

// Only a carrier is needed, not a route, so the editor can open for a convoy or cart train that
// has none yet.
void UiProxyAutoTrade::openEditor()
{
    if (!target()) {
        return;
    }
    requestWindow(kEditorWindow, true);
    m_editorOpen = true;
}

void UiProxyAutoTrade::createRoute() { push<ActionAutoTradeCreate>(target()); }

// The carrier is read once, so the route found empty and the one named in the request belong to
// the same carrier. A missing route is not an empty one and sends nothing.
void UiProxyAutoTrade::deleteRouteIfEmpty()
{
    const Target carrier = target();
    const Database::AutoTradeLogic* route = carrier.route();
    if (route != nullptr && route->stopCount() == 0) {
        push<ActionAutoTradeDelete>(carrier);
    }
}

void UiProxyAutoTrade::addStop(std::int32_t townListIndex)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    Database::Town* town = proxies != nullptr ? proxies->townList().town(townListIndex) : nullptr;
    if (town != nullptr) {
        push<ActionAutoTradeAddTown>(target(), town);
    }
}

// The selection is given up because the stops behind the removed one move up by one, and the old
// index could then point to a different stop.
void UiProxyAutoTrade::removeStop(std::uint32_t stop)
{
    const Target carrier = target();
    if (carrier.route() == nullptr) {
        return;
    }
    m_selectedStop = kNoStop;
    pushChange(carrier, kRemoveStop, stop);
}

void UiProxyAutoTrade::moveStop(std::uint8_t from, std::uint8_t to)
{
    const Target carrier = target();
    if (const Database::AutoTradeLogic* route = carrier.route()) {
        // The stop leaves its place before it is put in again; a drop behind the last stop
        // moves nothing.
        const std::uint32_t place = from < to ? to - 1u : to;
        // The low byte holds the old index and the next byte the new place. With 5 stops, moving 1
        // to 4 gives place 3 and the value 3 * 256 + 1 = 769; moving 4 to 1 keeps place 1 and
        // gives 260.
        if (from < route->stopCount() && to < route->stopCount()) {
            pushChange(carrier, kMoveStop, place * 256u + from);
        }
    }
    // The selection is cleared even when no request went out.
    m_selectedStop = kNoStop;
}

void UiProxyAutoTrade::renameRoute(std::u16string_view name)
{
    const Target carrier = target();
    if (carrier.route() != nullptr) {
        push<ActionAutoTradeName>(carrier, Core::WideString(name));
    }
}

// A missing stop, a stop without a town and missing proxies all answer -1.
std::int32_t UiProxyAutoTrade::stopTownIndex(std::uint32_t stop) const
{
    const AutoTradeStop* record = stopOf(selectedRoute(), stop);
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (record == nullptr || record->town() == nullptr || proxies == nullptr) {
        return -1;
    }
    return proxies->townList().indexOf(record->town());
}

// Reads the observed convoy or cart train directly, without the owner check of target(). An
// observed convoy decides alone, and the cart train is looked at only when there is none.
bool UiProxyAutoTrade::isRouteActive() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return false;
    }
    if (const Database::Convoy* convoy = states->observation().convoy()) {
        return convoy->state() == kRouteRunningState;
    }
    if (const Database::Trek* trek = states->observation().trek()) {
        return trek->hasFlag(Database::Trek::kFlagRouteActive);
    }
    return false;
}

// The stops are checked before the cargo. The first failed check posts one message and ends the
// call, so a request goes out only when every check has passed.
void UiProxyAutoTrade::setRouteActive(bool on)
{
    const Target carrier = target();
    const Database::AutoTradeLogic* route = carrier.route();
    if (route == nullptr) {
        return;
    }
    const std::uint8_t kind = on ? kStartRoute : kStopRoute;
    const Database::GoodsContainer* cargo = carrier.cargo();
    // A full hold is still allowed: with a capacity of 100, a total of 100 passes and 101 does
    // not. A carrier without a cargo container never counts as overloaded.
    const bool overloaded = cargo != nullptr && cargo->capacity() < cargo->total();
    if (const Database::Convoy* convoy = carrier.convoy) {
        // The second town bit matters only to a convoy with this flag: a town with 0x01 alone lets
        // other convoys pass, while 0x10 stops every convoy.
        const bool closedMatters = (convoy->flagWord() & Database::Convoy::kShipLacksFlagBit) != 0;
        for (std::size_t i = 0; i < route->stopCount(); ++i) {
            const Database::Town* town = route->stop(i)->town();
            // A stop without a town counts as having no flags and passes here, unlike in the cart
            // train check below.
            const std::uint32_t flags = town != nullptr ? town->stickyFlags() : 0;
            if ((flags & kNoStopTownBit) != 0 || ((flags & kClosedTownBit) != 0 && closedMatters)) {
                postUserMessage(kUnreachableStopMessage, 0, 0, 0);
                return;
            }
        }
        if (overloaded) {
            postUserMessage(kOverloadedMessage, 0, 0, 0);
            return;
        }
        pushChange(carrier, kind, 0);
        return;
    }
    // The dereference holds because a route was found and the convoy is null, so the route can
    // only have come from the cart train.
    const Database::Trek& trek = *carrier.trek;
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    // A cart train on the road stands in no town, so it is judged from the town it is heading for.
    const Database::Town* reference = trek.location() != nullptr ? trek.location() : destinationOf(trek, world);
    const std::uint32_t from = reference != nullptr ? reference->index : Database::RouteTowns::kNoTownIndex;
    const Shared::SeaMap* map = simulation != nullptr ? simulation->seaMap().model() : nullptr;
    for (std::size_t i = 0; i < route->stopCount(); ++i) {
        const Database::Town* town = route->stop(i)->town();
        // Each stop is measured from the reference town, not from the stop before it. The
        // reference town itself needs no link, and without a sea map it is the only town that
        // passes.
        const bool linked = town != nullptr && (town == reference ||
                                                (map != nullptr && map->landRoutes().link(from, town->index) >= 0));
        if (!linked) {
            postUserMessage(kUnreachableStopMessage, 1, 0, 0);
            return;
        }
    }
    if (overloaded) {
        postUserMessage(kOverloadedMessage, 0, 0, 1);
        return;
    }
    pushChange(carrier, kind, 0);
}

// False for a cart train even when its stop carries the flag; setStopRepair() still reads the flag
// there to clear it.
bool UiProxyAutoTrade::stopRepairFlag(std::uint32_t stop) const
{
    const Target carrier = target();
    const AutoTradeStop* record = carrier.convoy != nullptr ? stopOf(carrier.route(), stop) : nullptr;
    return record != nullptr && record->flagA();
}

void UiProxyAutoTrade::setStopRepair(std::uint32_t stop, bool on)
{
    const Target carrier = target();
    const AutoTradeStop* record = stopOf(carrier.route(), stop);
    if (record == nullptr) {
        return;
    }
    if (carrier.convoy != nullptr) {
        pushChange(carrier, on ? kRepairOn : kRepairOff, stop);
    } else if (!on && record->flagA()) {
        // A cart train can only have the switch taken off.
        pushChange(carrier, kRepairOff, stop);
    }
}

void UiProxyAutoTrade::setStopCancelFlag(std::uint32_t stop, bool on)
{
    const Target carrier = target();
    if (stopOf(carrier.route(), stop) != nullptr) {
        pushChange(carrier, on ? kCancelOn : kCancelOff, stop);
    }
}

void UiProxyAutoTrade::copyPreviousStop(std::uint32_t stop)
{
    const Target carrier = target();
    if (stopOf(carrier.route(), stop) != nullptr) {
        pushChange(carrier, kCopyPreviousStop, stop);
    }
}

// False also means that the good already has this mode. The comparison uses the route as last
// received, so a second call before the answer arrives can queue the same change again.
bool UiProxyAutoTrade::setGoodMode(std::uint32_t good, std::uint8_t mode)
{
    const AutoTradeStop* stop = selectedStopRecord();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (stop == nullptr || queue == nullptr || stop->activity(good) == mode) {
        return false;
    }
    queue->push(new ActionAutoTradeMode(selectedRoute(), player(), m_selectedStop, static_cast<std::uint8_t>(good), mode));
    return true;
}

std::uint32_t UiProxyAutoTrade::presetGoodAt(std::uint32_t position) const
{
    const AutoTradeStop* stop = selectedStopRecord();
    return stop != nullptr ? stop->activeGoodAt(position) : Database::kNoGood;
}

std::int32_t UiProxyAutoTrade::basePrice(std::uint32_t good) const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    return rules != nullptr ? Shared::DbAccess::basePrice(*rules, good) : 0;
}

// The position counts through the stop's active goods, and the good found there is the key to its
// order. With no stop or no good the default result comes back, whose kNoOrder code callers test
// for.
UiProxyAutoTrade::PresetOrder UiProxyAutoTrade::getPresetOrder(std::uint32_t position) const
{
    PresetOrder result;
    const AutoTradeStop* stop = selectedStopRecord();
    const std::uint32_t good = stop != nullptr ? stop->activeGoodAt(position) : Database::kNoGood;
    if (good >= Database::kGoodCount) {
        return result;
    }
    // Any side other than kLoadSide reads the second half, including the 0 that connect() sets.
    const std::uint32_t half = m_side == kLoadSide ? AutoTradeStop::kFirstHalf : AutoTradeStop::kSecondHalf;
    const AutoTradeStop::Order order = stop->getOrder(good, half);
    result.code = static_cast<std::int32_t>(order.code);
    result.good = good;
    result.amount = order.amount;
    result.factor = order.price;
    const Database::GoodsContainer* cargo = target().cargo();
    // Negative amounts are left out because the unsigned cast would make them huge. With a
    // capacity of 200, an amount of 200 stays as it is, while 201 and kUnlimited both become 201.
    // Taking the minimum first keeps the + 1 from running past the 32-bit range.
    if (cargo != nullptr && order.amount >= 0 && static_cast<std::uint32_t>(order.amount) > cargo->capacity()) {
        result.amount = static_cast<std::int32_t>(std::min<std::uint32_t>(cargo->capacity(), kUnlimited - 1) + 1);
    }
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    if (const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr) {
        result.unitPrice = Shared::DbAccess::scaledBasePrice(*rules, good, order.price);
    }
    return result;
}

// Without a stop the range is a plain 0 to 100; with a stop but no order it is empty.
UiProxyAutoTrade::PriceRange UiProxyAutoTrade::priceRange(std::uint32_t position) const
{
    if (selectedStopRecord() == nullptr) {
        return {0, 100};
    }
    const PresetOrder order = getPresetOrder(position);
    if (order.code == kNoOrder) {
        return {0, 0};
    }
    const std::int32_t base = basePrice(order.good);
    // Whole-number form of the lowest and highest factor: a base of 100 gives 90 to 200. The
    // division rounds down, so a base of 55 gives 49 to 110, and the 49 is slightly below 0.9
    // times the base; clampedFactor() lifts it back when an unload order is sent.
    return {base * 9 / 10, base * 2};
}

// Gives the same figure that getPresetOrder() shows for an unlimited amount and that
// limitedAmount() turns back into kUnlimited.
void UiProxyAutoTrade::capacityPlusOne(std::int32_t& value) const
{
    if (const Database::GoodsContainer* cargo = target().cargo()) {
        value = static_cast<std::int32_t>(std::min<std::uint32_t>(cargo->capacity(), kUnlimited - 1) + 1);
    }
}

// With a capacity of 200, 200 is kept as a real limit and 201 or more becomes kUnlimited. The sum
// is made in 64 bits because capacity + 1 may not fit the 32-bit amount. Without cargo only
// kUnlimited reaches the limit, and it stays itself.
std::int32_t UiProxyAutoTrade::limitedAmount(const Target& target, std::int32_t amount)
{
    const Database::GoodsContainer* cargo = target.cargo();
    const std::int64_t limit = cargo != nullptr ? static_cast<std::int64_t>(cargo->capacity()) + 1 : kUnlimited;
    return amount >= limit ? kUnlimited : amount;
}

bool UiProxyAutoTrade::setMarketLoadOrder(std::uint32_t good, std::int32_t amount, float unitPrice)
{
    const Target carrier = target();
    if (selectedStopRecord() == nullptr) {
        return false;
    }
    const auto base = static_cast<float>(static_cast<std::int16_t>(basePrice(good)));
    // The 0.9 puts the factor just short of the next whole price: a base of 100 and a price of 120
    // give 1.209, and 1.209 times 100 is still below 121.
    return pushOrder(kPresetMarketLoad, good, limitedAmount(carrier, amount), clampedFactor((unitPrice + 0.9f) / base));
}

bool UiProxyAutoTrade::setMarketUnloadOrder(std::uint32_t good, std::int32_t amount, float unitPrice)
{
    const Target carrier = target();
    if (selectedStopRecord() == nullptr) {
        return false;
    }
    const auto base = static_cast<float>(static_cast<std::int16_t>(basePrice(good)));
    // No 0.9 is added when unloading: a base of 100 and a price of 120 give 1.2, while prices of
    // 80 and 250 are held at 0.9 and 2.0.
    return pushOrder(kPresetMarketUnload, good, limitedAmount(carrier, amount), clampedFactor(unitPrice / base));
}

// Office orders carry no price, so the factor is a plain 1.0.
bool UiProxyAutoTrade::setOfficeLoadOrder(std::uint32_t good, std::int32_t amount)
{
    return selectedStopRecord() != nullptr && pushOrder(kPresetOfficeLoad, good, limitedAmount(target(), amount), 1.0f);
}

// Refused unless the player has an office in the stop's town. The order of the tests matters, as
// the stop and the player are both used in the office lookup.
bool UiProxyAutoTrade::setOfficeUnloadOrder(std::uint32_t good, std::int32_t amount)
{
    const AutoTradeStop* stop = selectedStopRecord();
    const Database::Trader* own = player();
    return stop != nullptr && own != nullptr && own->findOffice(stop->town()) != nullptr &&
           pushOrder(kPresetOfficeUnload, good, limitedAmount(target(), amount), 1.0f);
}

bool UiProxyAutoTrade::hasOfficeIn(std::int32_t townListIndex) const
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    const Database::Town* town = proxies != nullptr ? proxies->townList().town(townListIndex) : nullptr;
    const Database::Trader* own = player();
    return town != nullptr && own != nullptr && own->findOffice(town) != nullptr;
}

// Changes the price of a market order and leaves its amount alone. Office orders and empty
// positions have no price to step and answer false.
bool UiProxyAutoTrade::stepPriceFactor(std::uint32_t position, bool up)
{
    const AutoTradeStop* stop = selectedStopRecord();
    if (stop == nullptr) {
        return false;
    }
    const PresetOrder order = getPresetOrder(position);
    // The tiny addend lifts a sum that rounding left just under its step. A factor of 1.0 goes up
    // to about 1.05; 1.98 going up would be 2.03 and is held at 2.0, and 0.92 going down is held
    // at 0.9.
    const float factor = clampedFactor(order.factor + (up ? kFactorStep : -kFactorStep) + 1.1920929e-7f);
    // The amount as the stop holds it: the one shown is capped at the capacity + 1, and sending
    // that would turn an unlimited amount into a limit.
    const std::int32_t amount =
        order.good < Database::kGoodCount
            ? stop->getOrder(order.good, m_side == kLoadSide ? AutoTradeStop::kFirstHalf : AutoTradeStop::kSecondHalf)
                  .amount
            : order.amount;
    // The order codes and the request kinds are numbered differently (kMarketLoad is 1,
    // kPresetMarketLoad is 0), so each is mapped by hand and a cast would send the wrong kind.
    if (order.code == kMarketLoad) {
        return pushOrder(kPresetMarketLoad, order.good, amount, factor);
    }
    if (order.code == kMarketUnload) {
        return pushOrder(kPresetMarketUnload, order.good, amount, factor);
    }
    return false;
}

void UiProxyAutoTrade::moveGood(std::uint32_t good, std::uint32_t targetPosition)
{
    const AutoTradeStop* stop = selectedStopRecord();
    if (stop == nullptr || good >= Database::kGoodCount) {
        return;
    }
    const auto& order = stop->order();
    const auto found = std::find(order.begin(), order.end(), good);
    const auto position = static_cast<std::uint32_t>(found - order.begin());
    // The target counts places with the good still in the list. Taking it out shifts the later
    // places down by one, so a move towards the end subtracts 1: from position 2, target 5 sends
    // 4, and target 0 sends 0. Targets 2 and 3 both leave the good where it is and send nothing.
    const std::uint32_t after = position < targetPosition ? 1 : 0;
    if (targetPosition == position + after) {
        return;
    }
    // The new place travels in the amount field, and the factor of 1.0 has no part in a move.
    pushOrder(kMoveGood, good, static_cast<std::int32_t>(targetPosition - after), 1.0f);
}

// The side comes from the argument, not from m_side, and goes out as 1 for loading and 0 for
// unloading. A carrier without cargo sends nothing.
void UiProxyAutoTrade::setStopAmountsUnlimited(bool loadSide)
{
    const Target carrier = target();
    if (carrier.cargo() == nullptr || selectedStopRecord() == nullptr) {
        return;
    }
    push<ActionAutoTradeSwitch>(carrier, m_selectedStop, static_cast<std::uint8_t>(loadSide ? 1 : 0));
}

} // namespace Client
