/*
 * Keeps a world's convoys, treks, towns and other nodes on the sea map and gives convoys their
 * routes. attachWorld has to come first: without an index, the methods that add or remove convoys
 * and treks return without effect. A convoy on the map is held twice, as an entry in the index's
 * convoy list and as a mover linked into the node chain, and the mover's list id is its place in
 * that list; adding and removing keep the two in step. Routes come from the navigation map, and
 * those between two indexed towns go through the index's route cache.
 */
#include "shared/Map/SeaMap.h"

#include "core/Report.h"
#include "database/Battles/SeaBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Route.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMap.h"
#include "shared/Map/RouteMgr.h"
#include "shared/Map/SeaMapIndex.h"

#include <algorithm>
#include <cmath>

namespace Shared {

namespace {

// Town ids run downward from kFirstTown: slot 0 is -3, slot 1 is -4. Convoy ids are 0 or more and
// so fail the test.
bool isTownSlot(std::int16_t index) { return index <= SeaMapIndex::kFirstTown; }

// Finds the list through the convoy's location, so it has to run before placeConvoy clears that
// location.
void leaveLocationList(Database::Convoy& convoy)
{
    if (Database::Hideout* location = convoy.location()) {
        if (location->dataPart) {
            Database::removeRecord(location->dataPart->convoys, &convoy);
        }
    }
}

} // namespace

SeaMap::SeaMap(const DataMgr& rules, const NavMap* navMap)
    : m_rules(rules),
      m_navMap(navMap),
      m_landRoutes(rules)
{
}

const NavMap& SeaMap::navMap() const
{
    if (m_navMap == nullptr) {
        CORE_ERROR(NavMap::kErrorCode, "Shared::SeaMap::navMap", "no navigation map to route convoys through");
    }
    return *m_navMap;
}

SeaMap::~SeaMap()
{
    m_index.reset();
    m_landRoutes.destroy();
}

bool SeaMap::attachWorld(Database::World* world, SeaMapPlacement placement)
{
    // The old index unlinks its nodes as it is destroyed, which has to happen before the new one
    // is built: indexTrader passes over convoys whose movers are still linked, so attaching the
    // same world again would leave them out.
    m_index.reset();
    m_landRoutes.clear();
    if (world == nullptr) {
        return false;
    }
    m_index = std::make_unique<SeaMapIndex>();
    m_index->build(*world, m_rules, placement);
    m_landRoutes.attach(world);
    m_landRoutes.rebuild(world->thirdSites());
    return true;
}

void SeaMap::addTown(Database::Town& town)
{
    if (m_index == nullptr || town.mapNode.isLinked()) {
        return;
    }
    // The cache hands out the slot and the node's index is derived from it: the third town gets
    // slot 2 and index -5, which RouteMgr::slotOf turns back into 2.
    const std::uint16_t slot = m_index->routeCache().addTown(town);
    m_index->insert(town.mapNode, town.mapNode.cell(), static_cast<std::int16_t>(SeaMapIndex::kFirstTown - slot), 0.0f);
}

void SeaMap::placeConvoy(Database::Convoy& convoy)
{
    convoy.setLocation(nullptr);
    CORE_REPORT(kConvoyReportCode, "Shared::SeaMap::addConvoy", "convoy %p", static_cast<const void*>(&convoy));
}

void SeaMap::addConvoy(Database::Convoy* convoy, Database::SeaMapCell cell, float heading)
{
    if (convoy == nullptr || convoy->mover().isLinked() || m_index == nullptr) {
        return;
    }
    // Leaving the location's list may drop the last other reference to the convoy; this one keeps
    // it alive until the index holds its own.
    const Core::RefPtr<Database::Convoy> hold(convoy);
    leaveLocationList(*convoy);
    const std::int16_t index = m_index->appendConvoy(*convoy);
    convoy->mover().clearOffset();
    m_index->insert(convoy->mover(), cell, index, heading);
    placeConvoy(*convoy);
}

void SeaMap::leavePort(Database::Convoy* convoy)
{
    if (convoy == nullptr || convoy->mover().isLinked() || m_index == nullptr || convoy->location() == nullptr) {
        return;
    }
    const Core::RefPtr<Database::Convoy> hold(convoy);
    Database::Hideout& location = *convoy->location();
    leaveLocationList(*convoy);
    const std::int16_t index = m_index->appendConvoy(*convoy);
    convoy->mover().clearOffset();
    // Links the mover directly at the location's node instead of finding its place by cell. The
    // location is still needed here, so placeConvoy comes afterwards.
    convoy->mover().linkBefore(location.mapNode, index);
    placeConvoy(*convoy);
}

void SeaMap::addConvoyAtBattle(Database::Convoy* convoy, Database::SeaBattle* battle)
{
    if (convoy == nullptr || battle == nullptr || convoy->mover().isLinked() || m_index == nullptr) {
        return;
    }
    const std::int16_t index = m_index->appendConvoy(*convoy);
    m_index->insert(convoy->mover(), battle->mapNode().cell(), index, convoy->mover().heading());
    convoy->setLocation(nullptr);
}

void SeaMap::removeConvoy(Database::Convoy* convoy)
{
    if (convoy == nullptr || !convoy->mover().isLinked() || m_index == nullptr) {
        return;
    }
    const Core::RefPtr<Database::Convoy> hold(convoy);
    // The entry is looked up by the mover's list id, so this runs while the node is still linked.
    m_index->removeConvoyEntry(*convoy);
    convoy->mover().unlink();
}

void SeaMap::addObject(Database::Trek* trek, Database::SeaMapCell cell, float heading)
{
    if (trek == nullptr || trek->mover().isLinked() || m_index == nullptr) {
        return;
    }
    m_index->objects().emplace_back(trek);
    trek->mover().clearOffset();
    m_index->insert(trek->mover(), cell, SeaMapIndex::kObject, heading);
    trek->setLocation(nullptr);
}

void SeaMap::removeObject(Database::Trek* trek)
{
    if (trek == nullptr || !trek->mover().isLinked() || m_index == nullptr) {
        return;
    }
    const Core::RefPtr<Database::Trek> hold(trek);
    Database::removeRecord(m_index->objects(), trek);
    trek->mover().unlink();
}

void SeaMap::routeFinished(Database::Convoy* convoy)
{
    if (convoy != nullptr) {
        convoy->mover().stop();
    }
}

void SeaMap::stepCopy()
{
    Database::World* world = m_index != nullptr ? m_index->world() : nullptr;
    if (world == nullptr) {
        return;
    }
    for (const auto& storm : world->storms()) {
        if (storm) {
            storm->mover().advance();
        }
    }
    // Last to first, as the copied side walks them.
    const auto& convoys = m_index->convoys();
    for (std::size_t i = convoys.size(); i-- > 0;) {
        // The counted copy keeps the convoy alive through the step. Walking downward also suits an
        // override of routeFinished that takes the convoy off the map: the last entry, which fills
        // the gap, has been stepped already.
        const Core::RefPtr<Database::Convoy> convoy = convoys[i];
        if (convoy && convoy->mover().advance()) {
            routeFinished(convoy.get());
        }
    }
    const auto& treks = m_index->objects();
    for (std::size_t i = treks.size(); i-- > 0;) {
        const Core::RefPtr<Database::Trek> trek = treks[i];
        if (trek && trek->mover().advance()) {
            trek->mover().stop();
        }
    }
}

std::uint32_t SeaMap::tradeRouteDays(const Database::AutoTradeRoute& route)
{
    return static_cast<std::uint32_t>(RouteMgr::tradeRouteDays(&route, this));
}

void SeaMap::insertNode(Database::SeaMapNode& node, Database::SeaMapCell cell)
{
    if (m_index == nullptr || node.isLinked()) {
        return;
    }
    // Such a node gets no entry in the convoy or object list, which is why removeNode has nothing
    // to do but unlink it.
    m_index->insert(node, cell, SeaMapIndex::kObject, 0.0f);
}

void SeaMap::removeNode(Database::SeaMapNode& node)
{
    if (node.isLinked()) {
        node.unlink();
    }
}

Database::Town* SeaMap::findTownAt(Database::SeaMapCell cell) const
{
    if (m_index == nullptr || m_index->world() == nullptr) {
        return nullptr;
    }
    const auto& towns = m_index->world()->towns();
    // Searches the world's town list and not the node chain, so a town whose node is not linked
    // can be found too.
    for (auto it = towns.rbegin(); it != towns.rend(); ++it) {
        Database::Town* town = it->get();
        if (town != nullptr && town->mapNode.cell() == cell && (town->stickyFlags() & LandRouteGraph::kNotTrekTownBit) == 0) {
            return town;
        }
    }
    return nullptr;
}

void SeaMap::collectConvoysInSight(std::vector<Database::Convoy*>& out, const Database::SeaMapNode& node) const
{
    if (m_index == nullptr || !node.isLinked()) {
        return;
    }
    const std::int32_t range = m_rules.seaMapMovement.rangeOfVision1;
    const auto& convoys = m_index->convoys();
    const auto count = static_cast<std::int32_t>(convoys.size());
    // Taken before anything is appended. The walk below meets each node once, so repeats can come
    // only from entries the caller had already, and an empty list is spared the search.
    const bool checkRepeats = !out.empty();
    const std::int32_t x = node.cell().x;
    const auto visit = [&](const Database::SeaMapNode& other) {
        // A convoy's list id is its place in the convoy list; towns have negative ids and drop out
        // here.
        if (other.listId() < 0 || other.listId() >= count) {
            return;
        }
        const float dx = static_cast<float>(other.cell().x) - static_cast<float>(node.cell().x);
        const float dy = static_cast<float>(other.cell().y) - static_cast<float>(node.cell().y);
        // The limit itself is out of sight: with range 10, a convoy 6 columns and 8 rows away is
        // at distance 10 and is left out.
        if (!(std::sqrt(dx * dx + dy * dy) < static_cast<float>(range))) {
            return;
        }
        Database::Convoy* convoy = convoys[static_cast<std::size_t>(other.listId())].get();
        if (!checkRepeats || std::find(out.begin(), out.end(), convoy) == out.end()) {
            out.push_back(convoy);
        }
    };
    visit(node);
    // The chain runs from high columns to low ones, so next leads to smaller x and prev to larger.
    // Each walk can stop at the first node out of reach: from column 100 with range 10, this one
    // ends at the first column below 90 and the other at the first above 110. Rows are not
    // ordered, which is why visit measures the distance.
    for (const Database::SeaMapNode* other = node.next(); other != nullptr && other->cell().x >= x - range;
         other = other->next()) {
        visit(*other);
    }
    for (const Database::SeaMapNode* other = node.prev(); other != nullptr && other->cell().x <= x + range;
         other = other->prev()) {
        visit(*other);
    }
}

void SeaMap::routeConvoyTo(Database::Convoy* convoy, Database::SeaMapCell target)
{
    if (convoy == nullptr || !convoy->mover().isLinked()) {
        return;
    }
    Core::RefPtr<Database::Route> route;
    navMap().findRoute(route, convoy->mover().cell(), target);
    convoy->mover().setRoute(route.get(), false);
}

void SeaMap::routeConvoyBetweenTowns(Database::Town* from, Database::Convoy* convoy, Database::Town* to)
{
    if (convoy == nullptr || !convoy->mover().isLinked() || from == nullptr || to == nullptr) {
        return;
    }
    if (convoy->mover().cell() != from->mapNode.cell()) {
        routeConvoyTo(convoy, to->mapNode.cell());
        return;
    }
    const std::int16_t fromIndex = from->mapNode.listId();
    const std::int16_t toIndex = to->mapNode.listId();
    Core::RefPtr<Database::Route> route;
    const RouteMgr::CachedRoute* cached = nullptr;
    // Both ids are tested before they become slots. An id of -1 would turn into slot 65534, and as
    // a destination that would make setRoute grow the row to 65535 entries.
    if (m_index != nullptr && isTownSlot(fromIndex) && isTownSlot(toIndex)) {
        const std::uint16_t a = RouteMgr::slotOf(*from);
        const std::uint16_t b = RouteMgr::slotOf(*to);
        cached = m_index->routeCache().entry(a, b);
        if (cached == nullptr || !cached->route) {
            // On a miss the convoy is given the same record that is handed to the cache; on a hit
            // it gets a new route with the cached points copied in.
            navMap().findRoute(route, from->mapNode.cell(), to->mapNode.cell());
            m_index->routeCache().setRoute(a, b, route.get());
        } else {
            // Every convoy sails a route of its own: one record shared by convoys would make the
            // saved form of a world depend on the order its routes were cached in.
            route = Core::makeRef<Database::Route>();
            route->points() = cached->route->points();
        }
    } else {
        // A town off the map: its routes are not cached.
        navMap().findRoute(route, from->mapNode.cell(), to->mapNode.cell());
    }
    convoy->mover().setRoute(route.get(), false);
}

} // namespace Shared
