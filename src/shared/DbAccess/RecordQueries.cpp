/*
 * Gathers answers from the trader, event and mission records. One part adds up a trader's worth
 * across his offices, convoys, treks and the world's towns. Another searches the world's events
 * through one shared template, with each finder supplying its own condition. The last part fills a
 * mission's value lists up to the length a kind of mission needs, so that later code can address
 * the slots by position.
 */
#include "shared/DbAccess/RecordQueries.h"

#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipOrder.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"

#include <array>

namespace Shared::DbAccess {

namespace {

std::int64_t goodsValue(const Database::GoodsContainer* goods)
{
    if (goods == nullptr) {
        return 0;
    }
    std::int64_t sum = 0;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        // Each good is cut to a whole number before it is added: two goods of 3 units at 10.5
        // count 31 + 31 = 62, not 63.
        sum += static_cast<std::int64_t>(static_cast<float>(goods->amount(good)) * goods->price(good));
    }
    return sum;
}

// A ship in proportion to its hit points; nothing for a type the tables lack.
std::int64_t shipValue(const DataMgr& rules, const Database::Ship& ship)
{
    const ShipTypeData* type = rules.shipType(ship.type());
    // The second test also prevents a division by zero below.
    if (type == nullptr || ship.maximumHitPoints() == 0) {
        return 0;
    }
    // Multiplying in 64 bits before dividing keeps the proportion: costs of 1000 at 50 of 80 hit
    // points give 50000 / 80 = 625, while 50 / 80 taken first would be 0.
    const std::uint64_t worth = static_cast<std::uint64_t>(type->totalCosts) * ship.hitPoints();
    return static_cast<std::int64_t>(worth / ship.maximumHitPoints());
}

} // namespace

std::uint64_t traderAssets(const DataMgr& rules, const Database::Trader* trader)
{
    if (trader == nullptr) {
        return 0;
    }
    // Widened to 64 bits, so the products of cart counts and this cost below are computed in 64
    // bits too.
    const std::int64_t cart = static_cast<std::int64_t>(rules.tradeSystem.cart.constructionCostsWorker) +
                              rules.tradeSystem.cart.constructionCostsMaterial;
    std::int64_t sum = 0;
    for (const auto& office : trader->offices) {
        if (!office) {
            continue;
        }
        sum += goodsValue(office->storage.get());
        if (office->balance) {
            // The signed cast lets a negative balance reduce the sum: a stored 0xFFFFFFFF counts
            // as -1.
            sum += static_cast<std::int32_t>(office->balance->valueA());
        }
        if (office->town) {
            sum += office->town->cartOrders.carts * cart;
        }
    }
    for (const auto& convoy : trader->convoys) {
        if (!convoy) {
            continue;
        }
        sum += goodsValue(convoy->cargo());
        for (const auto& ship : convoy->ships()) {
            if (ship) {
                sum += shipValue(rules, *ship);
            }
        }
    }
    for (const auto& trek : trader->treks) {
        if (trek) {
            sum += goodsValue(trek->cargo()) + trek->cartCount() * cart;
        }
    }
    if (const Database::PlayerData* player = trader->playerData.get()) {
        for (std::uint32_t town = 0; town < player->cartTownCount(); ++town) {
            sum += player->getCartCount(town) * cart;
        }
    }
    // Laid-up ships and shipyard orders are kept with the towns, not with the trader, so every
    // town is searched and its entries are matched by owner or orderer.
    if (trader->world) {
        for (const auto& town : trader->world->towns()) {
            if (!town) {
                continue;
            }
            if (town->dataPart) {
                for (const auto& ship : town->dataPart->laidUpShips) {
                    if (ship && ship->owner() == trader) {
                        sum += shipValue(rules, *ship);
                    }
                }
            }
            if (town->shipYard) {
                for (const auto& order : town->shipYard->orders()) {
                    if (!order || order->orderer.get() != trader) {
                        continue;
                    }
                    sum += order->value;
                    // The order's flag serves as the ship type number here. If the tables lack
                    // that type, only the order's value counts.
                    if (const ShipTypeData* type = rules.shipType(order->flag)) {
                        sum += type->costs;
                    }
                }
            }
        }
    }
    sum += trader->money();
    // Debts can outweigh everything else. Without this floor a negative sum would turn into a huge
    // unsigned number.
    return sum < 0 ? 0 : static_cast<std::uint64_t>(sum);
}

void eldermanEventMeasures(std::uint32_t eventType, std::vector<std::uint32_t>& measures)
{
    // Clearing first means that an event type outside the table leaves an empty list, not the
    // caller's old entries.
    measures.clear();
    // The event type is the index, so the order of the rows matters: type 4 yields 17 and 3, type
    // 3 yields nothing.
    static const std::array<std::vector<std::uint32_t>, 22> kMeasures = {{
        {13, 4},       {19},    {6},  {},    {17, 3}, {12, 2},           {},     {14, 5}, {},  {15}, {},
        {10, 0},       {18},    {16}, {7, 8, 9, 1},   {7, 8, 9, 11, 1}, {7, 8, 9, 1}, {6},     {6, 20}, {6}, {6},
        {6},
    }};
    if (eventType < kMeasures.size()) {
        measures.assign(kMeasures[eventType].begin(), kMeasures[eventType].end());
    }
}

namespace {

// The first four are values of an event's stage; the last is a task kind.
constexpr std::uint32_t kStateOpen = 0;
constexpr std::uint32_t kStateRunning = 3;
constexpr std::uint32_t kStateDone = 7;
constexpr std::uint32_t kStateCancelled = 8;
constexpr std::uint32_t kFoundingType = 12;

// Returns the first match in list order, or null. The pointer is borrowed from the list and must
// not be deleted or kept beyond the event's life.
template <class Match>
Database::EventWorldEldermanEvent* findElderEvent(const WorldEvents& events, Match match)
{
    for (const auto& event : events) {
        if (!event || event->kind() != Database::EventWorldEldermanEvent::kKind) {
            continue;
        }
        auto* elder = dynamic_cast<Database::EventWorldEldermanEvent*>(event.get());
        if (elder != nullptr && match(*elder)) {
            return elder;
        }
    }
    return nullptr;
}

} // namespace

Database::EventWorldEldermanEvent* findWorldEventOfKind17ByKey(const WorldEvents& events, std::uint32_t key)
{
    return findElderEvent(events, [key](const auto& e) { return e.taskKind == key && e.stage == kStateRunning; });
}

Database::EventWorldEldermanEvent* findOpenEldermanEvent(const WorldEvents& events, std::uint32_t key)
{
    return findElderEvent(events, [key](const auto& e) {
        // Only the remainder by 32 is judged here, so stage 39 counts as done (7) and stage 35 as
        // running (3). The other finders compare the whole stage and would not accept 35.
        const std::uint32_t state = e.stage % 32;
        return e.taskKind == key && state != kStateDone && state != kStateCancelled;
    });
}

Database::EventWorldEldermanEvent* findWorldEventOfKind17(const WorldEvents& events, std::uint32_t key,
                                                          std::uint32_t key2)
{
    return findElderEvent(events, [key, key2](const auto& e) {
        // The second key tells apart running events that share a task kind.
        return e.taskKind == key && e.stage == kStateRunning && e.valueB == key2;
    });
}

Database::EventWorldEldermanEvent* findEldermanEventOfType12(const WorldEvents& events, std::uint32_t key)
{
    return findElderEvent(events, [key](const auto& e) {
        return e.taskKind == kFoundingType && e.stage == kStateOpen && e.valueA == key;
    });
}

namespace {

// A list that already holds something is left alone, even when it is shorter than the count.
void zerosWhenEmpty(std::vector<std::uint32_t>& list, std::size_t count)
{
    if (list.empty()) {
        list.assign(count, 0);
    }
}

// Adds a single default entry, so that the first reference slot exists.
void noneWhenEmpty(Database::RecordArray<Database::Dataset>& list)
{
    if (list.empty()) {
        list.emplace_back();
    }
}

} // namespace

// The first value list is list D, the second list E and the reference list list A.
Database::Mission& reserveValueSlots2and1(Database::Mission& mission)
{
    zerosWhenEmpty(mission.objects().listD, 2);
    zerosWhenEmpty(mission.objects().listE, 1);
    return mission;
}

Database::Mission& reserveValueSlotsTwoLists(Database::Mission& mission)
{
    zerosWhenEmpty(mission.objects().listD, 3);
    zerosWhenEmpty(mission.objects().listE, 1);
    noneWhenEmpty(mission.objects().listA);
    return mission;
}

Database::Mission& reserveValueSlots6or5(Database::Mission& mission)
{
    // Two lengths can result: an empty list gets 6 zeros, while one of 4 values keeps them and
    // gains a fifth slot. Other lengths stay as they are.
    auto& values = mission.objects().listD;
    if (values.empty()) {
        values.assign(6, 0);
    } else if (values.size() == 4) {
        values.push_back(0);
    }
    noneWhenEmpty(mission.objects().listA);
    return mission;
}

Database::Mission& reserveValueSlots(Database::Mission& mission)
{
    zerosWhenEmpty(mission.objects().listD, 7);
    return mission;
}

Database::Mission& reserveValueSlots6(Database::Mission& mission)
{
    zerosWhenEmpty(mission.objects().listD, 6);
    return mission;
}

Database::Mission& reserveValueSlots5(Database::Mission& mission)
{
    auto& values = mission.objects().listD;
    // Unlike the other fillers, this one also extends a partly filled list: 3 values are kept and
    // followed by 2 zeros. Longer lists are not cut.
    if (values.size() < 5) {
        values.resize(5, 0);
    }
    return mission;
}

} // namespace Shared::DbAccess
