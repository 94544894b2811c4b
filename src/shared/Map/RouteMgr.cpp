/*
 * Caches sea routes between towns and turns their lengths into travel days. addTown gives out
 * slots in order and a town's node index encodes its slot, so slotOf leads from a town to its row
 * without a search. On a miss routeLength asks the navigation map and stores the answer; the
 * methods that count days build on it. The cache used is the one in the sea map's index, so a town
 * needs a row there for its routes to be kept.
 */
#include "shared/Map/RouteMgr.h"

#include "core/Report.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/World/GameDate.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMap.h"
#include "shared/Map/SeaMap.h"
#include "shared/Map/SeaMapIndex.h"
#include "shared/Truncate.h"

namespace Shared {

using Database::GameDate;

namespace {

constexpr float kExtraDays = 1.8f;
// Added before the division by the steps of a day, so a remainder of 64 steps or more counts as a
// whole day: 320 + 192 = 512 gives 2 days, 319 + 192 = 511 gives 1.
constexpr std::int32_t kRoundingSteps = 192;

// The sea-map units a convoy of the first ship type covers in one step.
float firstShipTypeSpeed(const DataMgr& rules)
{
    const ShipTypeData* first = rules.shipType(0);
    const float speedMax = first != nullptr ? static_cast<float>(first->speedMax) : 0.0f;
    return rules.seaMapMovement.speedFactor * speedMax;
}

} // namespace

void RouteMgr::RouteMgrData::setTown(Database::Town* town)
{
    if (m_town) {
        CORE_ERROR(kErrorCode, "Shared::RouteMgr::RouteMgrData::town", "failed to create new RouteMgrData\n");
    }
    m_town = town;
}

std::uint16_t RouteMgr::addTown(Database::Town& town)
{
    auto row = std::make_unique<RouteMgrData>();
    row->setTown(&town);
    row->routes.resize(m_rows.size() + 1);
    m_rows.push_back(std::move(row));
    return static_cast<std::uint16_t>(m_rows.size() - 1);
}

void RouteMgr::setRoute(std::uint32_t a, std::uint32_t b, Database::Route* route)
{
    if (a >= m_rows.size()) {
        return;
    }
    std::vector<CachedRoute>& routes = m_rows[a]->routes;
    // A row starts only as long as the number of towns known when it was added, so an earlier
    // town's row grows here once a later town is its destination.
    if (routes.size() <= b) {
        routes.resize(static_cast<std::size_t>(b) + 1);
    }
    CachedRoute& entry = routes[b];
    // The first route stored stays, and its length is taken at that moment. A null route leaves
    // the entry open, so routeLength searches again next time.
    if (!entry.route) {
        entry.route = route;
        entry.length = route != nullptr ? route->getLength() : 0.0f;
    }
}

const RouteMgr::CachedRoute* RouteMgr::entry(std::uint32_t a, std::uint32_t b) const
{
    if (a >= m_rows.size() || b >= m_rows[a]->routes.size()) {
        return nullptr;
    }
    return &m_rows[a]->routes[b];
}

void RouteMgr::clear() { m_rows.clear(); }

std::uint16_t RouteMgr::slotOf(const Database::Town& town)
{
    // Index -5 gives slot 2; index -1 gives -2, which wraps to 65534, kOffMapSlot.
    return static_cast<std::uint16_t>(SeaMapIndex::kFirstTown - town.mapNode.listId());
}

float RouteMgr::routeLength(const Database::Town* from, const Database::Town* to, SeaMap& seaMap)
{
    SeaMapIndex* index = seaMap.index();
    if (index == nullptr || from == nullptr || to == nullptr) {
        return 0.0f;
    }
    const std::uint16_t a = slotOf(*from);
    const std::uint16_t b = slotOf(*to);
    if (a == kOffMapSlot || b == kOffMapSlot) {
        return 0.0f;
    }
    RouteMgr& cache = index->routeCache();
    const CachedRoute* cached = cache.entry(a, b);
    if (cached == nullptr || !cached->route) {
        Core::RefPtr<Database::Route> route;
        seaMap.navMap().findRoute(route, from->mapNode.cell(), to->mapNode.cell());
        cache.setRoute(a, b, route.get());
        // Fetched again because setRoute may have resized the row and moved its entries.
        cached = cache.entry(a, b);
    }
    return cached != nullptr ? cached->length : 0.0f;
}

std::int32_t RouteMgr::travelDays(const Database::Town* from, const Database::Town* to, SeaMap& seaMap)
{
    return travelDaysAtSpeed(seaMap, to, firstShipTypeSpeed(seaMap.rules()), from);
}

std::int32_t RouteMgr::travelDaysAtSpeed(SeaMap& seaMap, const Database::Town* to, float speed,
                                         const Database::Town* from)
{
    // A length of 1024 at speed 2 gives 1024 / 512 + 1.8 = 3.8, so 3 days.
    return truncateToInt(routeLength(from, to, seaMap) / (speed * GameDate::kStepsPerDay) + kExtraDays);
}

std::int32_t RouteMgr::tradeRouteDays(const Database::AutoTradeRoute* route, SeaMap* seaMap)
{
    if (route == nullptr || seaMap == nullptr) {
        return 0;
    }
    const std::size_t stops = route->stopCount();
    float length = 0.0f;
    if (stops >= 2) {
        // Starting from the last stop makes the first leg the one that closes the loop: stops A,
        // B, C sum C-A, A-B and B-C.
        const Database::Town* previous = route->stop(stops - 1)->town();
        for (std::size_t i = 0; i < stops; ++i) {
            const Database::Town* town = route->stop(i)->town();
            // A stop without a town adds no leg, but its sale and port times still count below.
            if (town == nullptr) {
                continue;
            }
            if (previous != nullptr) {
                length += routeLength(previous, town, *seaMap);
            }
            previous = town;
        }
    }
    const DataMgr& rules = seaMap->rules();
    const std::int32_t stopSteps = rules.tradeSystem.saleTime + rules.tradeSystem.portTime;
    const std::int64_t sailing = truncateToInt(length / firstShipTypeSpeed(rules));
    const std::int64_t steps = sailing + static_cast<std::int64_t>(stopSteps) * static_cast<std::int64_t>(stops) + kRoundingSteps;
    return static_cast<std::int32_t>(steps / static_cast<std::int64_t>(GameDate::kStepsPerDay));
}

} // namespace Shared
