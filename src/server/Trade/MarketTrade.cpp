#include "server/Trade/MarketTrade.h"

#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Politics/EldermanEvents.h"
#include "server/Politics/ReputationRules.h"
#include "server/Trade/TraderRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/Truncate.h"

#include <algorithm>
#include <limits>

namespace Server::DbAccess {

namespace {

using Database::AutoTradeLogic;
using Database::GoodsContainer;
using Database::ProductionEntry;
using Database::TradeContainer;

// The route's figures for what a carrier takes in (its cost, and the units) and gives out (its
// proceeds and units, counted by the logic's sale).
constexpr auto kValueTakenIn = AutoTradeLogic::Value::A;
constexpr auto kAmountTakenIn = AutoTradeLogic::Value::G;

// The reputation factor of a difficulty beyond the table's three levels, in thousandths.
constexpr std::int32_t kPlainRepFactor = 1000;

// The elderman's task of a town short of a good, and the states in which it is already settled.
constexpr std::uint32_t kTownDemandTask = 16;
constexpr std::uint32_t kTaskResolved = 7;
constexpr std::uint32_t kTaskCoolingDown = 8;
constexpr std::uint32_t kTaskTownMask = 0xFF;

AutoTradeLogic* runningRoute(const Database::Convoy& convoy)
{
    // A convoy runs its route under the route's order; a cart train has Trek::kFlagRouteActive.
    return convoy.state() == Shared::kOrderTradeRoute ? convoy.autoTradeLogic() : nullptr;
}

AutoTradeLogic* runningRoute(const Database::Trek& trek)
{
    return trek.hasFlag(Database::Trek::kFlagRouteActive) ? trek.autoTradeLogic() : nullptr;
}

// What a carrier running its route takes in: its cost at the given average price, and the units.
void countTakenIn(AutoTradeLogic* route, float price, std::uint32_t amount)
{
    if (route == nullptr) {
        return;
    }
    const std::int32_t value = Shared::truncateToInt(price * static_cast<float>(amount));
    route->addToValue(kValueTakenIn, static_cast<std::uint32_t>(value));
    route->addToValue(kAmountTakenIn, amount);
}

// What it gives out: the logic counts it as its sale at the given average price.
void countGivenOut(AutoTradeLogic* route, float price, std::uint32_t amount)
{
    if (route != nullptr) {
        route->addSale(amount, price);
    }
}

std::int32_t negated(std::int32_t value)
{
    return value == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -value;
}

// From an office's storage into a convoy's or cart train's cargo; the office books the value as
// income.
std::uint32_t moveOutOfOffice(std::uint32_t amount, Database::Office& office, GoodsContainer* cargo,
                              AutoTradeLogic* route, std::uint32_t good)
{
    Database::LimitedContainer* storage = office.storage.get();
    if (!GoodsContainer::isGood(good) || storage == nullptr || cargo == nullptr) {
        return 0;
    }
    const Shared::DbAccess::PricedAmount moved =
        Shared::DbAccess::stockValue(std::min(amount, freeSpace(*cargo)), good, *storage);
    if (moved.amount == 0) {
        return 0;
    }
    Shared::DbAccess::transferGoods(good, *cargo, *storage, moved.amount, moved.price);
    if (office.balance) {
        addOfficeIncome(*office.balance, moved.price);
    }
    countTakenIn(route, storage->price(good), moved.amount);
    return moved.amount;
}

// From a convoy's or cart train's cargo into an office's storage; the office books the value as
// its cost.
std::uint32_t moveIntoOffice(std::uint32_t amount, Database::Office& office, GoodsContainer* cargo,
                             AutoTradeLogic* route, std::uint32_t good)
{
    Database::LimitedContainer* storage = office.storage.get();
    if (!GoodsContainer::isGood(good) || storage == nullptr || cargo == nullptr) {
        return 0;
    }
    const Shared::DbAccess::PricedAmount moved = Shared::DbAccess::stockValue(amount, good, *cargo);
    if (moved.amount == 0) {
        return 0;
    }
    Shared::DbAccess::transferGoods(good, *storage, *cargo, moved.amount, moved.price);
    countGivenOut(route, storage->price(good), moved.amount);
    if (office.balance) {
        addOfficeIncome(*office.balance, negated(moved.price));
    }
    return moved.amount;
}

// Pays the price of goods bought out of the market and moves them into the carrier.
void buyInto(RuleContext& context, GoodsContainer& carrier, TradeContainer& market, std::uint32_t good,
             MoneyCategory category, std::uint32_t& amount, Database::Trader& trader)
{
    const Shared::DbAccess::PricedAmount bought =
        Shared::DbAccess::affordableAmount(context.rules(), market, good, amount, trader);
    amount = bought.amount;
    if (amount == 0) {
        return;
    }
    if (bought.price != 0) {
        changeMoney(trader, category, context, negated(bought.price), false);
    }
    Shared::DbAccess::transferGoods(good, carrier, market, amount, bought.price);
}

// The reputation factor of the world's difficulty, in thousandths.
std::int32_t reputationFactor(const Shared::DataMgr& rules, const Database::World* world)
{
    const std::uint32_t level = world != nullptr ? world->difficulty() : 0;
    const auto& factors = rules.gameRules.repFactor;
    return level < factors.size() ? factors[level] : kPlainRepFactor;
}


// The elderman's unsettled task of this town being short of a good.
Database::EventWorldEldermanEvent* townDemandTask(Database::World& world, const Database::Town& town)
{
    for (const auto& event : world.worldEvents()) {
        auto* task = dynamic_cast<Database::EventWorldEldermanEvent*>(event.get());
        if (task != nullptr && task->taskKind == kTownDemandTask && task->stage != kTaskResolved &&
            task->stage != kTaskCoolingDown && (task->valueA & kTaskTownMask) == town.index) {
            return task;
        }
    }
    return nullptr;
}

} // namespace

void buyFromMarket(RuleContext& context, GoodsContainer& carrier, Database::Town& town, std::uint32_t good,
                   MoneyCategory category, std::uint32_t& amount, Database::Trader& trader)
{
    TradeContainer* market = town.market();
    if (!GoodsContainer::isGood(good) || market == nullptr) {
        amount = 0;
        return;
    }
    amount = std::min(amount, freeSpace(carrier));
    buyInto(context, carrier, *market, good, category, amount, trader);
}

void buyFromMarketForOffice(RuleContext& context, Database::Town& town, std::uint32_t good, MoneyCategory category,
                            std::uint32_t& amount, Database::Office& office)
{
    TradeContainer* market = town.market();
    if (!GoodsContainer::isGood(good) || market == nullptr || !office.storage || !office.owner) {
        amount = 0;
        return;
    }
    buyInto(context, *office.storage, *market, good, category, amount, *office.owner);
}

void sellToMarket(ServerData& server, GoodsContainer& seller, Database::Trader& trader, Database::Town& town,
                  std::uint32_t good, std::uint32_t& amount, MoneyCategory category)
{
    TradeContainer* market = town.market();
    const Database::World* world = trader.world.get();
    if (!GoodsContainer::isGood(good) || market == nullptr || world == nullptr) {
        amount = 0;
        return;
    }
    const Shared::DbAccess::PricedAmount sold =
        Shared::DbAccess::quoteSale(server.rules(), *world, *market, good, amount, seller.amount(good));
    amount = sold.amount;
    const std::int32_t price = sold.price;
    if (amount != 0) {
        if (price != 0) {
            changeMoney(trader, category, server.context(), price, false);
        }
        Shared::DbAccess::transferGoods(good, *market, seller, amount, price);
    }
    for (std::size_t slot = 0; slot < TradeContainer::kProductionCount; ++slot) {
        const std::uint32_t wanted = market->productionEntry(slot).good;
        if (wanted >= ProductionEntry::kEmpty) {
            break;
        }
        if (wanted == good) {
            fulfilDemandOrder(amount, good, server, town);
            break;
        }
    }
}

std::uint32_t moveOfficeToConvoy(std::uint32_t amount, Database::Office& office, Database::Convoy& convoy,
                                 std::uint32_t good)
{
    return moveOutOfOffice(amount, office, convoy.cargo(), runningRoute(convoy), good);
}

std::uint32_t moveConvoyToOffice(std::uint32_t amount, Database::Office& office, Database::Convoy& convoy,
                                 std::uint32_t good)
{
    return moveIntoOffice(amount, office, convoy.cargo(), runningRoute(convoy), good);
}

std::uint32_t moveOfficeToTrek(std::uint32_t amount, Database::Office& office, Database::Trek& trek,
                               std::uint32_t good)
{
    return moveOutOfOffice(amount, office, trek.cargo(), runningRoute(trek), good);
}

std::uint32_t moveTrekToOffice(std::uint32_t amount, Database::Office& office, Database::Trek& trek,
                               std::uint32_t good)
{
    return moveIntoOffice(amount, office, trek.cargo(), runningRoute(trek), good);
}

std::uint32_t moveConvoyToConvoy(std::uint32_t amount, Database::Convoy& source, Database::Convoy& target,
                                 std::uint32_t good)
{
    GoodsContainer* from = source.cargo();
    GoodsContainer* to = target.cargo();
    // Giving to itself would count the units twice over.
    if (!GoodsContainer::isGood(good) || from == nullptr || to == nullptr || from == to) {
        return 0;
    }
    const Shared::DbAccess::PricedAmount moved = Shared::DbAccess::stockValue(amount, good, *from);
    if (moved.amount == 0) {
        return 0;
    }
    Shared::DbAccess::transferGoods(good, *to, *from, moved.amount, moved.price);
    countGivenOut(runningRoute(source), to->price(good), moved.amount);
    // A source that gave its last units has an average price of 0 left.
    countTakenIn(runningRoute(target), from->price(good), moved.amount);
    return moved.amount;
}

void reputationAfterSale(Database::Trader* trader, std::uint32_t good, ServerData& server, Database::Town* town,
                         std::uint32_t amountSold)
{
    if (trader == nullptr || town == nullptr || town->market() == nullptr || !GoodsContainer::isGood(good)) {
        return;
    }
    const TradeContainer& market = *town->market();
    const std::uint32_t after = market.amount(good);
    const std::uint32_t threshold = market.stockThresholds(good)[0];
    // Wraps like the stock itself when the amount was never in the market.
    const std::uint32_t before = after - amountSold;
    if (before >= threshold) {
        return;
    }
    const std::uint32_t filled = after > threshold ? threshold - before : amountSold;
    const std::int64_t factor = reputationFactor(server.rules(), town->getWorld()) / 10;
    const std::int64_t gain = factor * filled / threshold;
    trader->changeReputation(town, clampMoney(gain));
    updateReputation(server, *trader, *town);
}

void reputationAfterPurchase(std::uint32_t good, Database::Trader* trader, Database::Town* town, ServerData& server,
                             std::uint32_t amountBought)
{
    if (trader == nullptr || town == nullptr || town->market() == nullptr || !GoodsContainer::isGood(good)) {
        return;
    }
    const TradeContainer& market = *town->market();
    const std::uint32_t after = market.amount(good);
    const std::uint32_t threshold = market.stockThresholds(good)[0];
    if (after >= threshold) {
        return;
    }
    const std::uint64_t taken =
        std::uint64_t{after} + amountBought > threshold ? threshold - after : std::uint64_t{amountBought};
    // At most the whole threshold is taken: at most 100 points.
    const auto loss = static_cast<std::int32_t>(taken * 100 / threshold);
    trader->changeReputation(town, -loss);
    updateReputation(server, *trader, *town);
}

void fulfilDemandOrder(std::uint32_t amount, std::uint32_t good, ServerData& server, Database::Town& town)
{
    TradeContainer* market = town.market();
    if (market == nullptr || !GoodsContainer::isGood(good)) {
        return;
    }
    std::size_t slot = 0;
    while (slot < TradeContainer::kProductionCount && market->productionEntry(slot).good != good) {
        ++slot;
    }
    if (slot == TradeContainer::kProductionCount) {
        return;
    }
    ProductionEntry order = market->productionEntry(slot);
    if (amount < order.value) {
        order.value -= amount;
        market->setProductionEntry(slot, order);
        return;
    }
    // The order is met: it goes, and the orders behind it move up so that the filled slots stay
    // at the front. A moved order is sent whole.
    const auto emptied = [](ProductionEntry entry) {
        entry.good = ProductionEntry::kEmpty;
        entry.value = 0;
        entry.valuesChanged = 1;
        return entry;
    };
    market->setProductionEntry(slot, emptied(order));
    for (std::size_t next = slot + 1; next < TradeContainer::kProductionCount; ++next) {
        ProductionEntry moved = market->productionEntry(next);
        market->setProductionEntry(next, emptied(moved));
        moved.valuesChanged = 1;
        market->setProductionEntry(next - 1, moved);
    }

    Database::World* world = town.getWorld();
    if (world == nullptr) {
        return;
    }
    if (Database::EventWorldEldermanEvent* task = townDemandTask(*world, town)) {
        completeEldermanEvent(server, *task);
        chronicleEldermanOutcome(server.context(), *task, 0);
    }
}

void addOfficeIncome(Database::OfficeBalance& balance, std::int32_t amount)
{
    balance.book(kOfficeGoodsSeries, amount);
}

std::uint32_t freeSpace(const GoodsContainer& container)
{
    return container.total() > container.capacity() ? 0 : container.capacity() - container.total();
}

} // namespace Server::DbAccess
