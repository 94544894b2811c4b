#pragma once
#include "core/RefPtr.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/World/World.h"
#include "shared/Map/LandRouteRow.h"

#include <cstdint>
#include <vector>

namespace Shared {

class DataMgr;

// The land-route graph of a sea map: for every pair of towns the shortest distance over the open
// countryways and the countryway route to take first (route 2k runs from townA to townB of
// countryway k, 2k + 1 back). Rebuilt when a world is attached and whenever the open ways change.
class LandRouteGraph {
public:
    // Town flag bits (the town's flag word) the graph reads and keeps.
    static constexpr std::uint32_t kClosedBit = 0x1;     // no open town reachable
    static constexpr std::uint32_t kNotTrekTownBit = 0x10; // treks do not stop here
    // An improvement must beat the stored distance by more than this.
    static constexpr float kImprovementMargin = 0.1f;

    // Reads the towns, the countryways and the trek speed from the rule tables as long as it lives.
    explicit LandRouteGraph(const DataMgr& rules);

    void attach(Database::World* world) { m_world = world; }
    // Recomputes every row from the attached world, its towns and the open countryways (bit k:
    // countryway k is open). Without a world the rows stay empty.
    void rebuild(const Database::TownSiteSet& openCountryways);
    // Rows emptied, world dropped.
    void clear();
    // Clear, and the row storage freed.
    void destroy();

    // -1, -1.0 and false for a town index out of range.
    std::int16_t link(std::uint32_t a, std::uint32_t b) const;
    float distance(std::uint32_t a, std::uint32_t b) const;
    bool isDirect(std::uint32_t a, std::uint32_t b) const;
    // nearestOpenTown with the flag, else nearestTown; null out of range.
    Database::Town* nearestTown(std::uint32_t a, bool open) const;
    // Every other town that a's row reaches, by ascending index; empty out of range or without a
    // world. The list holds no references.
    void reachableTowns(std::vector<Database::Town*>& out, std::uint32_t a) const;
    // -1 out of range; else the days at trek speed plus 1.8, truncated (unreachable towns give
    // the largest value).
    std::int32_t travelDays(std::uint32_t a, std::uint32_t b) const;

    const std::vector<LandRouteRow>& rows() const { return m_rows; }
    Database::World* world() const { return m_world.get(); }

private:
    LandRouteEntry* at(std::uint32_t r, std::uint32_t c);
    const LandRouteEntry* at(std::uint32_t r, std::uint32_t c) const;
    void relax(std::uint32_t r, std::uint32_t c, bool forced);
    Database::Town* townWithIndex(std::uint32_t index) const;
    void findNearestTowns(std::uint32_t i);

    const DataMgr& m_rules;
    std::vector<LandRouteRow> m_rows;
    Core::RefPtr<Database::World> m_world;
};

} // namespace Shared
