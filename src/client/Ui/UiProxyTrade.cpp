/*
 * Plans one goods trade at a time between two parties taken from a town, a convoy, a cart train
 * and an office, and queues it for the server. open() and useOffice() set the held parties and the
 * pair, and the pair decides which stores fillRow() and updateCapacities() read. A trade runs from
 * selectGood() through setSteps() and recompute(), which turns slider steps into an amount, a
 * price and a validity flag, to commit(), which queues the request and clears the selection.
 * Negative steps sell and positive steps buy. The market buttons of the town list go through
 * openAt(), which sets the trade town that open() looks at first.
 */
#include "client/Ui/UiProxyTrade.h"

#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/ActionTrade.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"

#include <algorithm>
#include <limits>

namespace Client {

namespace {

// The cast cuts toward zero instead of rounding, so a stored average of 12.9 shows as 12.
std::int32_t truncated(float price) { return static_cast<std::int32_t>(price); }

bool changeBitOf(const Database::GoodsContainer& goods, std::uint32_t good)
{
    return (goods.changeBits() & Database::GoodsContainer::goodBit(good)) != 0;
}

// A convoy that lies in the town and does not blockade it.
bool tradesIn(const Database::Convoy& convoy, const Database::Town& town)
{
    const Database::HideoutData* data = town.dataPart.get();
    // A town without a data part has no blockade to check, so the location alone decides there.
    return convoy.location() == &town && (data == nullptr || data->blockade.get() != &convoy);
}

// Returns the first match in the town's own list, skipping empty entries and the convoy that
// blockades the town. Null means that the town has no data part or that no convoy of this player
// there can trade.
Database::Convoy* ownConvoyIn(const Database::Town& town, const Database::Trader& player)
{
    const Database::HideoutData* data = town.dataPart.get();
    if (data == nullptr) {
        return nullptr;
    }
    for (const auto& convoy : data->convoys) {
        if (convoy && convoy->owner() == &player && data->blockade.get() != convoy.get()) {
            return convoy.get();
        }
    }
    return nullptr;
}

// Works like ownConvoyIn(), but without a blockade check, since only a convoy is compared with the
// blockade.
Database::Trek* ownTrekIn(const Database::Town& town, const Database::Trader& player)
{
    const Database::HideoutData* data = town.dataPart.get();
    if (data == nullptr) {
        return nullptr;
    }
    for (const auto& trek : data->treks) {
        if (trek && trek->owner() == &player) {
            return trek.get();
        }
    }
    return nullptr;
}

} // namespace

UiProxyTrade::~UiProxyTrade() { releaseParties(); }

bool UiProxyTrade::connect(ClientData* client)
{
    // The client is stored without taking ownership. The good number of each row is set here once;
    // fillRow() relies on it and refreshRows() leaves it alone, so it must stay equal to the row's
    // index.
    m_client = client;
    for (std::int32_t i = 0; i < kGoodCount; ++i) {
        m_rows[static_cast<std::size_t>(i)] = UiTradeRow{};
        m_rows[static_cast<std::size_t>(i)].good = i;
    }
    clearSelection();
    m_capacities = {};
    m_open = false;
    return true;
}

// Leaves m_open, m_pair and the rows as they are and sends nothing. To shut the window and tell
// the server, close() is needed.
void UiProxyTrade::reset()
{
    releaseParties();
    clearSelection();
    m_capacities = {};
}

void UiProxyTrade::releaseParties()
{
    m_town.reset();
    m_convoy.reset();
    m_office.reset();
    m_trek.reset();
}

// Puts the good back to kNoGood, which makes recompute() return early and commit() do nothing
// until selectGood() is called again. The slider steps go back to zero here too, so they have to
// be set after a good is selected, not before.
void UiProxyTrade::clearSelection()
{
    m_selection = UiTradeRow{};
    m_total = 0;
    m_amount = 0;
    m_valid = false;
    m_steps = 0;
    m_sell = false;
}

// Null without a client, a state manager or a local player. It is looked up anew on each call and
// not kept, so callers check the result.
Database::Trader* UiProxyTrade::player() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

// A null town tells the server that no market is open; close() uses it that way. Without a state
// manager or a queue the message is dropped.
void UiProxyTrade::sendTownTrade(Database::Town* town)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (states == nullptr || queue == nullptr) {
        return;
    }
    queue->push(new ActionPlayerTownTrade(states->observation().localPlayerSlot(), town));
}

void UiProxyTrade::setTradePause(bool pause)
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->game().setTradePause(pause);
    }
}

void UiProxyTrade::open(bool viewOnly)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return;
    }
    Observation& observation = states->observation();
    // A trade town set through openAt() or useOffice() wins over the town the player is in.
    Database::Town* town = observation.tradeTown() != nullptr ? observation.tradeTown() : observation.town();
    releaseParties();
    clearSelection();
    if (town == nullptr) {
        return;
    }
    m_town = town;
    const Database::Trader* own = player();
    Database::Convoy* convoy = observation.convoy();
    // A selected convoy becomes a party only if it lies in this very town and belongs to the
    // player; the cart train below passes the same test. Otherwise the market still opens, but
    // without that party.
    if (convoy != nullptr && own != nullptr && convoy->location() == town && convoy->owner() == own) {
        m_convoy = convoy;
    }
    Database::Trek* trek = observation.trek();
    if (trek != nullptr && own != nullptr && trek->location() == town && trek->owner() == own) {
        m_trek = trek;
    }
    if (own != nullptr) {
        m_office = own->findOffice(town);
    }
    // A refused window goes through close(), which drops the parties just taken, clears the
    // observed trade town, lifts the trade pause and tells the server that no market is open.
    if (!states->canOpenWindow(kWindow, true)) {
        close();
        return;
    }
    states->pushWindowRequest(kWindow, true);
    m_open = true;
    // switchParties() picks the first pair only when it starts from kNoPair, so this has to come
    // after the parties are set and before that call. A pair left from the last visit would move
    // on to its successor instead.
    m_pair = kNoPair;
    // With no convoy, cart train or office there is nothing to trade with, so the market is
    // view-only whatever the caller asked for.
    m_viewOnly = viewOnly || (!m_convoy && !m_trek && !m_office);
    setTradePause(true);
    sendTownTrade(town);
    switchParties();
}

void UiProxyTrade::close()
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states != nullptr && states->canOpenWindow(kWindow, false)) {
        states->pushWindowRequest(kWindow, false);
    }
    releaseParties();
    m_viewOnly = false;
    m_open = false;
    clearSelection();
    if (states != nullptr) {
        // open() prefers the trade town, so if it stayed set, the next plain open() would show
        // this town again instead of the one the player is in.
        states->observation().observeTradeTown(nullptr);
    }
    setTradePause(false);
    sendTownTrade(nullptr);
}

// Steps through the pairs the held parties allow. With a convoy and an office the round is convoy
// and town, convoy and office, office and town, then convoy and town again; a cart train takes the
// convoy's place when there is no convoy. With a single party the pair stays as it is, and the
// early return then keeps the current selection and slider.
void UiProxyTrade::switchParties()
{
    if (!m_town) {
        return;
    }
    std::int32_t next = m_pair;
    switch (m_pair) {
    case kConvoyTown: next = m_office ? kConvoyOffice : kConvoyTown; break;
    case kOfficeTown:
        next = m_convoy ? kConvoyTown : m_trek ? kCartTown : kOfficeTown;
        break;
    case kCartTown: next = m_office ? kOfficeCart : kCartTown; break;
    case kNoPair:
        next = m_convoy ? kConvoyTown : m_trek ? kCartTown : m_office ? kOfficeTown : kNoPair;
        break;
    // Both pairs with an office on the market side, kConvoyOffice and kOfficeCart, end here. They
    // are reached only while an office is held, so office and town can always follow.
    default: next = kOfficeTown; break;
    }
    if (next == m_pair) {
        return;
    }
    m_pair = next;
    clearSelection();
    refreshRows();
}

// Starts at zero steps, so the first recompute() plans an empty trade, which already fills the
// selection's stocks, stock level and unit price for the screen.
void UiProxyTrade::selectGood(std::int32_t good)
{
    clearSelection();
    m_selection.good = good;
    recompute();
}

// An office is the market side only against a convoy or a cart train. Against the town it is the
// own side, so the same storage can be returned here or by ownGoods(), depending on the pair.
const Database::GoodsContainer* UiProxyTrade::marketGoods() const
{
    switch (m_pair) {
    case kConvoyTown:
    case kOfficeTown:
    case kCartTown: return m_town ? m_town->market() : nullptr;
    case kConvoyOffice:
    case kOfficeCart: return m_office ? m_office->storage.get() : nullptr;
    default: return nullptr;
    }
}

const Database::GoodsContainer* UiProxyTrade::ownGoods() const
{
    switch (m_pair) {
    case kConvoyTown:
    case kConvoyOffice: return m_convoy ? m_convoy->cargo() : nullptr;
    case kOfficeTown: return m_office ? m_office->storage.get() : nullptr;
    case kCartTown:
    case kOfficeCart: return m_trek ? m_trek->cargo() : nullptr;
    default: return nullptr;
    }
}

// Reads the live stocks into the row and leaves the good number alone. Without a town or with a
// good out of range it returns before touching anything, so old values stay in the row. In a town
// market the unit price needs the simulation's rules and world and stays 0 without them.
void UiProxyTrade::fillRow(UiTradeRow& row) const
{
    if (!m_town || row.good < 0 || row.good >= kGoodCount) {
        return;
    }
    const auto good = static_cast<std::uint32_t>(row.good);
    row.unitPrice = 0;
    row.market = {};
    row.own = {};
    const bool townMarket = m_pair == kConvoyTown || m_pair == kOfficeTown || m_pair == kCartTown;
    if (townMarket) {
        if (const Database::TradeContainer* market = m_town->market()) {
            row.market.amount = market->amount(good);
            row.market.level = static_cast<std::uint8_t>(market->getStockClass(good, row.market.amount));
            row.market.changed = changeBitOf(*market, good) ? 1 : 0;
            const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
            if (simulation != nullptr && simulation->rules() != nullptr && simulation->world() != nullptr) {
                row.unitPrice = Shared::DbAccess::unitPrice(*simulation->rules(), row.market.amount, *market, good,
                                                            *simulation->world());
            }
        }
    } else if (const Database::GoodsContainer* market = marketGoods()) {
        row.market.amount = market->amount(good);
        row.market.price = truncated(market->price(good));
        row.market.changed = changeBitOf(*market, good) ? 1 : 0;
    }
    if (const Database::GoodsContainer* own = ownGoods()) {
        row.own.amount = own->amount(good);
        row.own.price = truncated(own->price(good));
        row.own.changed = changeBitOf(*own, good) ? 1 : 0;
    }
}

void UiProxyTrade::refreshRows()
{
    for (UiTradeRow& row : m_rows) {
        // Cleared here as well because fillRow() returns early without a town and would otherwise
        // leave the last market's numbers standing.
        row.market = {};
        row.own = {};
        row.unitPrice = 0;
        fillRow(row);
    }
    updateCapacities();
}

void UiProxyTrade::updateCapacities()
{
    // Starting from zeros means that a side without goods has a limit of 0 and so no room in
    // recompute().
    m_capacities = {};
    const bool townMarket = m_pair == kConvoyTown || m_pair == kOfficeTown || m_pair == kCartTown;
    if (const Database::GoodsContainer* market = marketGoods()) {
        if (townMarket) {
            // The total of a town market stays 0, so recompute() takes its whole capacity as the
            // room for a sale.
            m_capacities.marketCapacity = market->capacity();
            m_capacities.marketLimit = market->capacity();
        } else {
            m_capacities.marketTotal = market->total();
            m_capacities.marketCapacity = market->capacity();
            m_capacities.marketLimit = kNoLimit;
        }
    }
    if (const Database::GoodsContainer* own = ownGoods()) {
        m_capacities.ownTotal = own->total();
        m_capacities.ownCapacity = own->capacity();
        // An office that trades with the town may be filled past its capacity: the total and
        // capacity are still reported, but the limit does not hold a purchase back. Convoys and
        // cart trains are held to their capacity.
        m_capacities.ownLimit = m_pair == kOfficeTown ? kNoLimit : own->capacity();
    }
}

// The curve climbs slowly at first, so small amounts can be set exactly, and its pieces meet at
// 10, 20 and 30 steps. With a scale of 1000, c is 5: 10 steps give 50, 20 give 150, 30 give 400,
// 35 give 400 + 60 * 5 = 700, and 40 or more give the full 1000. The last step goes straight to
// the scale, which also makes up for what the integer divisions lose.
std::uint32_t UiProxyTrade::amountForSteps(std::uint32_t scale, std::uint32_t steps)
{
    const std::uint32_t c = scale / 200;
    if (steps <= 10) {
        return steps * c;
    }
    if (steps <= 20) {
        return 2 * (steps - 5) * c;
    }
    if (steps <= 30) {
        return 5 * (steps - 14) * c;
    }
    if (steps < kFullSteps) {
        return 80 * c + ((scale - 80 * c) / 10) * (steps - 30);
    }
    return scale;
}

// Turns the slider into a planned trade: fresh stocks and limits, the amount from the curve, the
// clamp to what both sides allow, then the price. Without a selected good it returns the old
// m_valid and changes nothing. Stocks are read at the moment of the call, so it has to run again
// after the slider moves or the stocks change.
bool UiProxyTrade::recompute()
{
    if (m_selection.good == UiTradeRow::kNoGood) {
        return m_valid;
    }
    fillRow(m_selection);
    updateCapacities();
    m_sell = m_steps < 0;
    // An over-full side (its total above its limit) has no room, rather than a wrapped one.
    const auto room = [](std::uint32_t limit, std::uint32_t total) { return limit > total ? limit - total : 0u; };
    const std::uint32_t ownFree = room(m_capacities.ownLimit, m_capacities.ownTotal);
    const std::uint32_t marketFree = room(m_capacities.marketLimit, m_capacities.marketTotal);
    std::uint32_t scale = 0;
    if (m_sell) {
        // The full slider stands for all that could move: the own stock for a sale, or the smaller
        // of the market's stock and the own room for a purchase.
        scale = m_selection.own.amount;
    } else if (m_steps > 0) {
        scale = std::min(m_selection.market.amount, ownFree);
    }
    // Below 200 the curve's unit, scale / 200, would be 0, and the first 30 steps would give
    // nothing. The raised scale can exceed what is there, which is why the amount is clamped again
    // below.
    scale = std::max(scale, kMinScale);
    // Negating in 64 bits keeps the lowest 32-bit value from overflowing.
    const std::uint32_t steps = m_steps < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(m_steps))
                                            : static_cast<std::uint32_t>(m_steps);
    std::uint32_t amount = amountForSteps(scale, steps);
    if (m_sell) {
        amount = std::min({amount, m_selection.own.amount, marketFree});
    } else {
        amount = std::min({amount, ownFree, m_selection.market.amount});
    }
    m_amount = amount;
    if (scale == kMinScale) {
        // The slider jumps back to the step the clamped amount really reaches.
        std::int32_t derived = 0;
        if (amount != 0) {
            derived = 1;
            // Finds the first step that reaches the amount. Selling from a stock of 25 with the
            // slider at -40 asks for 200 and is clamped to 25; 17 steps give 24 and 18 give 26, so
            // the slider goes to -18. Running again from there gives 26, clamped to 25, so the
            // position holds.
            while (static_cast<std::uint32_t>(derived) < kFullSteps &&
                   amountForSteps(kMinScale, static_cast<std::uint32_t>(derived)) < amount) {
                ++derived;
            }
        }
        m_steps = m_sell ? -derived : derived;
    }
    // Goods moved between an office and a convoy or cart train have no price, so the plan is valid
    // at once, even for an amount of 0, which commit() then declines to send.
    if (m_pair != kConvoyTown && m_pair != kOfficeTown && m_pair != kCartTown) {
        m_selection.unitPrice = 0;
        m_total = 0;
        m_valid = true;
        return true;
    }
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::TradeContainer* market = m_town ? m_town->market() : nullptr;
    if (simulation == nullptr || simulation->rules() == nullptr || simulation->world() == nullptr ||
        market == nullptr) {
        m_total = 0;
        m_valid = false;
        return false;
    }
    const Shared::DataMgr& rules = *simulation->rules();
    const Database::World& world = *simulation->world();
    const auto good = static_cast<std::uint32_t>(m_selection.good);
    const Database::Trader* own = player();
    // The server's quote: a purchase the money pays only partly goes out as the units it covers.
    // Without a player there is no money to count.
    const std::int32_t money = own != nullptr ? own->money() : std::numeric_limits<std::int32_t>::max();
    Shared::DbAccess::PricedAmount quote =
        m_sell ? Shared::DbAccess::quoteSale(rules, world, *market, good, amount, m_selection.own.amount)
               : Shared::DbAccess::quotePurchase(rules, world, *market, good, amount, money);
    // Money that buys none of what was asked is refused (debts refuse even an empty trade), and
    // the screen then shows what was asked at its price.
    const bool refused = !m_sell && (money < quote.price || (quote.amount == 0 && amount != 0));
    if (refused) {
        quote = {amount, Shared::DbAccess::buyPrice(rules, world, good, *market, amount)};
    }
    // The quote may be smaller than the amount asked for. The slider was set before the quote and
    // does not follow it down.
    m_amount = quote.amount;
    m_total = quote.price;
    const std::uint32_t stock = market->amount(good);
    // The price per unit and the stock level are shown as they would be after the trade: buying 30
    // from a stock of 100 prices the remaining 70. The purchase was clamped to the market's stock
    // above, which keeps the subtraction from going below zero.
    const std::uint32_t after = m_sell ? stock + quote.amount : stock - quote.amount;
    m_selection.unitPrice = Shared::DbAccess::unitPrice(rules, after, *market, good, world);
    m_selection.market.level = static_cast<std::uint8_t>(market->getStockClass(good, after));
    if (refused) {
        m_valid = false;
        return false;
    }
    m_valid = true;
    return true;
}

// Sends what the last recompute() planned without working it out again. Clearing the selection
// afterwards also drops the good, so a second call sends nothing until a good is selected and
// planned anew. The rows keep their old stocks until refreshRows() runs.
void UiProxyTrade::commit()
{
    if (m_selection.good == UiTradeRow::kNoGood || !m_valid || m_amount == 0) {
        return;
    }
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (queue == nullptr) {
        return;
    }
    const std::int32_t good = m_selection.good;
    SendActionQueue::Action* request = nullptr;
    switch (m_pair) {
    case kConvoyTown: request = new ActionTrade(m_convoy.get(), m_town.get(), good, m_amount, m_sell); break;
    case kOfficeTown: request = new ActionTrade(m_office.get(), m_town.get(), good, m_amount, m_sell); break;
    case kConvoyOffice: request = new ActionTrade(m_convoy.get(), m_office.get(), good, m_amount, m_sell); break;
    case kCartTown: request = new ActionTrade(m_trek.get(), m_town.get(), good, m_amount, m_sell); break;
    case kOfficeCart: request = new ActionTrade(m_office.get(), m_trek.get(), good, m_amount, m_sell); break;
    default: return;
    }
    queue->push(request);
    clearSelection();
    updateCapacities();
}

// Falls back to all goods when the player, the rules or a table row for the rank is not there. A
// row that names more goods than exist is cut to kGoodCount, so the result can serve as a bound
// for the rows.
std::int32_t UiProxyTrade::tradeableGoodsCount() const
{
    const Database::Trader* own = player();
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    if (own == nullptr || simulation == nullptr || simulation->rules() == nullptr) {
        return kGoodCount;
    }
    const auto& rows = simulation->rules()->rankRequirements.rows;
    if (own->rank() >= rows.size()) {
        return kGoodCount;
    }
    return std::min<std::int32_t>(rows[own->rank()].goodsCount, kGoodCount);
}

// The trade town has to be set before open(), which reads it to choose the town.
void UiProxyTrade::openAt(Database::Town* town, bool viewOnly)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return;
    }
    states->observation().observeTradeTown(town);
    open(viewOnly);
}

// The selected convoy decides first, then the selected cart train, and an office in the town
// counts only when neither is selected. So a player with an office there who has a convoy selected
// elsewhere sends that convoy and sees no market.
void UiProxyTrade::openMarketOfListTown(std::int32_t index)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Town* town = proxies != nullptr ? proxies->townList().town(index) : nullptr;
    const Database::Trader* own = player();
    if (town == nullptr || states == nullptr || own == nullptr) {
        return;
    }
    const Observation& observation = states->observation();
    if (const Database::Convoy* convoy = observation.convoy()) {
        if (convoy->owner() != own) {
            return;
        }
        // A convoy elsewhere is sent to the town; the market stays shut.
        if (convoy->location() != town) {
            proxies->convoy().sendConvoyToTown(index);
            return;
        }
        if (convoy->state() >= kFirstBusyConvoyState) {
            return;
        }
    } else if (const Database::Trek* trek = observation.trek()) {
        if (trek->owner() != own) {
            return;
        }
        // A cart train elsewhere is sent to the town, as a convoy is.
        if (trek->location() != town) {
            proxies->trekList().sendSelectedTrek(town);
            return;
        }
    } else if (own->findOffice(town) == nullptr) {
        return;
    }
    openAt(town, false);
}

// Unlike openMarketOfListTown(), this never sends anyone travelling. An office in the town is
// enough; otherwise it needs a convoy or cart train of the player already there.
void UiProxyTrade::enterMarketOfListTown(std::int32_t index)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    Database::Town* town = proxies != nullptr ? proxies->townList().town(index) : nullptr;
    Database::Trader* own = player();
    if (town == nullptr || states == nullptr || own == nullptr) {
        return;
    }
    if (own->findOffice(town) == nullptr) {
        const Observation& observation = states->observation();
        const Database::Convoy* convoy = observation.convoy();
        const Database::Trek* trek = observation.trek();
        // This branch and the next are empty on purpose: the selected convoy or cart train already
        // fits, so the selection stays.
        if (convoy != nullptr && convoy->owner() == own && tradesIn(*convoy, *town)) {
        } else if (trek != nullptr && trek->owner() == own && trek->location() == town) {
        } else if (Database::Convoy* lying = ownConvoyIn(*town, *own)) {
            // open() takes its convoy or cart train from the current selection, so the one found
            // in the town has to be selected first or the market would open without it.
            states->selectConvoy(lying);
        } else if (Database::Trek* standing = ownTrekIn(*town, *own)) {
            states->selectTrek(standing);
        } else {
            return;
        }
    }
    openAt(town, false);
}

void UiProxyTrade::viewMarketOfListTown(std::int32_t index)
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    Database::Town* town = proxies != nullptr ? proxies->townList().town(index) : nullptr;
    if (town == nullptr || player() == nullptr) {
        return;
    }
    openAt(town, true);
}

std::int32_t UiProxyTrade::marketAccess(std::int32_t index) const
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Town* town = proxies != nullptr ? proxies->townList().town(index) : nullptr;
    const Database::Trader* own = player();
    if (town == nullptr || own == nullptr || states == nullptr) {
        return 0;
    }
    // A convoy that blockades the town does not count, as ownConvoyIn() passes over it.
    if (own->findOffice(town) != nullptr || ownConvoyIn(*town, *own) != nullptr) {
        return 2;
    }
    return states->observation().town() == town ? 1 : 0;
}

// Asks the held parties first, then whether the player is in the town, and only then searches the
// town for a convoy or cart train of the player that is not selected.
bool UiProxyTrade::hasGoodsView() const
{
    if (!m_town) {
        return false;
    }
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (m_convoy || m_trek || m_office ||
        (states != nullptr && states->observation().town() == m_town.get())) {
        return true;
    }
    const Database::Trader* own = player();
    return own != nullptr && (ownConvoyIn(*m_town, *own) != nullptr || ownTrekIn(*m_town, *own) != nullptr);
}

// Walks the player's offices in their stored order, leaving out those without a town, and wraps at
// both ends: with offices A, B and C, forward from C leads to A and back from A leads to C. If the
// shown town has no office, forward starts at the first and back at the last. Works only while the
// market is open.
void UiProxyTrade::cycleOffice(bool forward)
{
    Database::Trader* own = player();
    if (!m_open || own == nullptr) {
        return;
    }
    std::vector<Database::Office*> offices;
    for (const auto& office : own->offices) {
        if (office && office->town) {
            offices.push_back(office.get());
        }
    }
    if (offices.empty()) {
        return;
    }
    const auto current = std::find_if(offices.begin(), offices.end(),
                                      [&](const Database::Office* office) { return office->town == m_town; });
    Database::Office* chosen = nullptr;
    if (forward) {
        chosen = current == offices.end() || current + 1 == offices.end() ? offices.front() : *(current + 1);
    } else if (current == offices.end()) {
        chosen = offices.back();
    } else if (current != offices.begin()) {
        chosen = *(current - 1);
    } else {
        // Wraps to the last office of another town; the only office stays.
        chosen = offices.back();
    }
    if (chosen->town == m_town) {
        return; // no other office to go to
    }
    useOffice(chosen);
}

// Moves the market to the office's town without closing the window. The old convoy and cart train
// are let go first, as they belong to the former town, and the selected one is taken only if it is
// in the new town. The pair is set directly to office and town instead of through switchParties().
void UiProxyTrade::useOffice(Database::Office* office)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (office == nullptr || !office->town || states == nullptr) {
        return;
    }
    Database::Town* town = office->town.get();
    Observation& observation = states->observation();
    m_convoy.reset();
    m_trek.reset();
    if (Database::Convoy* convoy = observation.convoy()) {
        if (convoy->location() == town && convoy->state() != 1 && convoy->state() < 5) {
            m_convoy = convoy;
        }
    } else if (Database::Trek* trek = observation.trek()) {
        if (trek->location() == town) {
            m_trek = trek;
        }
    }
    m_office = office;
    m_town = town;
    observation.observeTradeTown(town);
    m_viewOnly = false;
    m_pair = kOfficeTown;
    clearSelection();
    // The rows are filled from the pair and the parties, so this has to follow all the assignments
    // above.
    refreshRows();
    // m_client needs no check here, because a state manager was found through it above.
    if (GuiSignalDispatcher* signals = m_client->getGuiSignals()) {
        signals->send(GuiSignalId::TradeParties, 0, -1, 0);
    }
}

} // namespace Client
