/*
 * Builds a table of land distances between towns and answers queries from it. rebuild makes a row
 * per town, enters the open countryways one after another and lets relax carry the gains from row
 * to row; findNearestTowns then works on the finished rows. The queries just read m_rows, so
 * attach and rebuild have to come first, and a change of the open ways shows after the next
 * rebuild.
 */
#include "shared/Map/LandRouteGraph.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/Truncate.h"

namespace Shared {

namespace {
// Greater than kUnreachable, so the first candidate's distance beats it.
constexpr float kNoBest = 3.4e38f;
}

LandRouteGraph::LandRouteGraph(const DataMgr& rules)
    : m_rules(rules)
{
}

LandRouteEntry* LandRouteGraph::at(std::uint32_t r, std::uint32_t c)
{
    return r < m_rows.size() && c < m_rows[r].entries.size() ? &m_rows[r].entries[c] : nullptr;
}

const LandRouteEntry* LandRouteGraph::at(std::uint32_t r, std::uint32_t c) const
{
    return r < m_rows.size() && c < m_rows[r].entries.size() ? &m_rows[r].entries[c] : nullptr;
}

void LandRouteGraph::rebuild(const Database::TownSiteSet& openCountryways)
{
    m_rows.clear();
    if (!m_world) {
        return;
    }
    const std::uint32_t count = m_rules.townCount();
    m_rows.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        m_rows[i].entries.assign(count, LandRouteEntry{});
        // The way to itself is 0 without a first route, so no detour can undercut it.
        m_rows[i].entries[i] = {0.0f, 0, -1};
    }

    const LandRouteData& land = m_rules.landRoutes;
    const std::size_t ways = std::min<std::size_t>(land.countryways.size(), Database::TownSiteSet::kMaxSites);
    for (std::size_t k = 0; k < ways; ++k) {
        const std::size_t forward = 2 * k;
        if (!openCountryways.containsUnchecked(static_cast<std::uint8_t>(k)) || forward >= land.routes.size() ||
            !land.routes[forward]) {
            continue;
        }
        // Both directions take the forward route's length; countryway 3 gives route 6 from townA
        // to townB and route 7 back.
        const float length = land.routes[forward]->getLength();
        const CountrywayEntry& way = land.countryways[k];
        if (LandRouteEntry* entry = at(way.townA, way.townB)) {
            *entry = {length, 1, static_cast<std::int16_t>(forward)};
        }
        // Forced, because the direct entry is already written: relax sees no gain for it (way > 0
        // + way + 0.1 is false), yet the neighbours must hear of it.
        relax(way.townA, way.townB, true);
        if (LandRouteEntry* entry = at(way.townB, way.townA)) {
            *entry = {length, 1, static_cast<std::int16_t>(forward + 1)};
        }
        relax(way.townB, way.townA, true);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        findNearestTowns(i);
    }
}

// Offers row r the ways that lead over its direct neighbour c, then lets r's other neighbours
// check their rows against r. Unforced calls end where a row gains nothing.
void LandRouteGraph::relax(std::uint32_t r, std::uint32_t c, bool forced)
{
    const LandRouteEntry* link = at(r, c);
    if (link == nullptr || link->direct == 0 || link->firstRoute < 0) {
        return;
    }
    const std::int16_t first = link->firstRoute;
    const float way = link->distance;
    std::vector<LandRouteEntry>& row = m_rows[r].entries;
    const std::vector<LandRouteEntry>& via = m_rows[c].entries;
    bool changed = false;
    for (std::size_t i = std::min(row.size(), via.size()); i-- > 0;) {
        // With way 40, a stored 100 gives way to 40 + 55 but stays against 40 + 59.95; the margin
        // keeps rounding differences from travelling round a loop of towns.
        if (row[i].distance > via[i].distance + (way + kImprovementMargin)) {
            row[i].distance = via[i].distance + way;
            row[i].firstRoute = first;
            changed = true;
        }
    }
    if (!changed && !forced) {
        return;
    }
    for (std::uint32_t j = 0; j < m_rows[r].entries.size(); ++j) {
        const LandRouteEntry& neighbour = m_rows[r].entries[j];
        if (neighbour.direct != 0 && neighbour.firstRoute != first) {
            relax(j, r, false);
        }
    }
}

Database::Town* LandRouteGraph::townWithIndex(std::uint32_t index) const
{
    if (!m_world) {
        return nullptr;
    }
    for (const auto& town : m_world->towns()) {
        if (town && town->index == index) {
            return town.get();
        }
    }
    return nullptr;
}

// A trek town is its own nearest town; another town takes the closest trek towns its row reaches
// and has its closed bit rewritten. The closed bits read belong to trek towns and the ones written
// to the others, so the order in which rebuild visits the towns does not matter.
void LandRouteGraph::findNearestTowns(std::uint32_t i)
{
    Database::Town* town = townWithIndex(i);
    LandRouteRow& row = m_rows[i];
    if (town == nullptr) {
        return;
    }
    if ((town->stickyFlags() & kNotTrekTownBit) == 0) {
        row.nearestTown = town;
        if ((town->stickyFlags() & kClosedBit) == 0) {
            row.nearestOpenTown = town;
        }
        return;
    }
    float bestOpen = kNoBest;
    float best = kNoBest;
    for (std::uint32_t j = 0; j < row.entries.size(); ++j) {
        const LandRouteEntry& entry = row.entries[j];
        // bestOpen does not fall below best, so a town no nearer than bestOpen improves neither:
        // with a closed town at 50 and an open one at 80, one at 90 is skipped.
        if (j == i || entry.firstRoute < 0 || !(entry.distance < bestOpen)) {
            continue;
        }
        Database::Town* candidate = townWithIndex(j);
        if (candidate == nullptr || (candidate->stickyFlags() & kNotTrekTownBit) != 0) {
            continue;
        }
        if (entry.distance < best) {
            row.nearestTown = candidate;
            best = entry.distance;
        }
        if ((candidate->stickyFlags() & kClosedBit) == 0 && entry.distance < bestOpen) {
            row.nearestOpenTown = candidate;
            bestOpen = entry.distance;
        }
    }
    const std::uint32_t flags =
        row.nearestOpenTown ? town->stickyFlags() & ~kClosedBit : town->stickyFlags() | kClosedBit;
    town->setStickyFlags(flags);
}

void LandRouteGraph::clear()
{
    m_rows.clear();
    m_world.reset();
}

void LandRouteGraph::destroy()
{
    clear();
    m_rows.shrink_to_fit();
}

// Gives -1 for an unreachable town too, and for a town's way to itself.
std::int16_t LandRouteGraph::link(std::uint32_t a, std::uint32_t b) const
{
    const LandRouteEntry* entry = at(a, b);
    return entry != nullptr ? entry->firstRoute : -1;
}

float LandRouteGraph::distance(std::uint32_t a, std::uint32_t b) const
{
    const LandRouteEntry* entry = at(a, b);
    return entry != nullptr ? entry->distance : -1.0f;
}

bool LandRouteGraph::isDirect(std::uint32_t a, std::uint32_t b) const
{
    const LandRouteEntry* entry = at(a, b);
    return entry != nullptr && entry->direct != 0;
}

Database::Town* LandRouteGraph::nearestTown(std::uint32_t a, bool open) const
{
    if (a >= m_rows.size()) {
        return nullptr;
    }
    return open ? m_rows[a].nearestOpenTown.get() : m_rows[a].nearestTown.get();
}

void LandRouteGraph::reachableTowns(std::vector<Database::Town*>& out, std::uint32_t a) const
{
    out.clear();
    if (a >= m_rows.size() || !m_world) {
        return;
    }
    const std::vector<LandRouteEntry>& entries = m_rows[a].entries;
    for (std::uint32_t b = 0; b < entries.size(); ++b) {
        if (b != a && entries[b].firstRoute >= 0) {
            if (Database::Town* town = townWithIndex(b)) {
                out.push_back(town);
            }
        }
    }
}

std::int32_t LandRouteGraph::travelDays(std::uint32_t a, std::uint32_t b) const
{
    const float way = distance(a, b);
    if (way < 0.0f) {
        return -1;
    }
    const float speed = m_rules.landRoutes.trekSpeed * m_rules.seaMapMovement.speedFactor;
    // A day has 256 steps: a way of two days gives 2 + 1.8 = 3.8, so 3, and a town to itself gives
    // 1.
    return truncateToInt(way / (speed * 256.0f) + 1.8f);
}

} // namespace Shared
