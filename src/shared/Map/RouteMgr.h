#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Database {
class AutoTradeRoute;
}

namespace Shared {

class SeaMap;

// The sea-route cache of a sea-map index: for every ordered pair of towns the route the
// navigation map found and its length, filled on first use. A town's position in the cache is
// its route slot; its sea-map node index is -3 minus the slot.
class RouteMgr {
public:
    // Site code of the cache's fatal reports.
    static constexpr std::uint32_t kErrorCode = 10001;
    // The slot of a town that is not on the sea map (node index -1): never held by a cache.
    static constexpr std::uint16_t kOffMapSlot = 65534;

    struct CachedRoute {
        Core::RefPtr<Database::Route> route;
        float length = 0.0f; // the route's length, stored with it
    };

    // One town's row: its routes indexed by the destination's slot.
    class RouteMgrData {
    public:
        Database::Town* town() const { return m_town.get(); }
        // A row that has a town already is a fatal report.
        void setTown(Database::Town* town);

        std::vector<CachedRoute> routes;

    private:
        Core::RefPtr<Database::Town> m_town;
    };

    // Appends a row for the town (its routes pre-filled with empty entries, one per row so far);
    // the town's slot.
    std::uint16_t addTown(Database::Town& town);
    // Stores the route at (a, b) when row a exists and (a, b) holds no route yet.
    void setRoute(std::uint32_t a, std::uint32_t b, Database::Route* route);
    // The entry (a, b); null when there is none.
    const CachedRoute* entry(std::uint32_t a, std::uint32_t b) const;
    std::size_t size() const { return m_rows.size(); }
    const RouteMgrData* row(std::uint32_t slot) const { return slot < m_rows.size() ? m_rows[slot].get() : nullptr; }
    // Every row released.
    void clear();

    // The route slot of a town from its node index; kOffMapSlot for a town off the map.
    static std::uint16_t slotOf(const Database::Town& town);

    // The length of the cached route between the towns, computed and cached on first use. 0.0
    // without an index, and for a town off the sea map (no route is computed for it).
    static float routeLength(const Database::Town* from, const Database::Town* to, SeaMap& seaMap);
    // Days at the sea-map speed of the first ship type.
    static std::int32_t travelDays(const Database::Town* from, const Database::Town* to, SeaMap& seaMap);
    // trunc(length / (speed x 256) + 1.8): sea-map units per step, 256 steps a day, plus 1.8 days.
    static std::int32_t travelDaysAtSpeed(SeaMap& seaMap, const Database::Town* to, float speed,
                                          const Database::Town* from);
    // The days one round of the trade route takes: the closed loop of its stops at the first
    // ship type's speed plus the sale and port times per stop. 0 when either is none.
    static std::int32_t tradeRouteDays(const Database::AutoTradeRoute* route, SeaMap* seaMap);

private:
    std::vector<std::unique_ptr<RouteMgrData>> m_rows;
};

} // namespace Shared
