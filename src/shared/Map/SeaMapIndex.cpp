/*
 * Holds the chain of nodes on the sea map, the lists of convoys and treks behind it and the town
 * route cache. build empties the index, then places the world's towns, convoys, treks, storms,
 * flotsam and hideouts, and later changes come through insert, appendConvoy and removeConvoyEntry.
 * The chain hangs on m_anchor, a node of the index's own that insert starts from. A convoy's list
 * id has to equal its position in m_convoys, since lookups go straight from a node to its convoy.
 */
#include "shared/Map/SeaMapIndex.h"

#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/SeaMapGrid.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/Data/Files/DataMgr.h"

namespace Shared {

namespace {
constexpr std::uint32_t kFirstStateAtSea = 7;
constexpr std::uint32_t kLastStateAtSea = 9;
} // namespace

SeaMapIndex::SeaMapIndex() { resetAnchor(); }

SeaMapIndex::~SeaMapIndex() { unlinkAll(); }

void SeaMapIndex::resetAnchor()
{
    // The anchor is on the map as an object, alone until nodes are inserted before it.
    Database::SeaMapNode scratch;
    // Linking to a scratch node gives the anchor its id and puts it on the map; the scratch node
    // then leaves the chain before it goes out of scope.
    m_anchor.linkBefore(scratch, kObject);
    scratch.unlink();
    m_anchor.setPosition(0.0f, 0.0f, {0, 0});
    m_anchor.setHeading(0.0f);
}

const Database::SeaMapNode* SeaMapIndex::head() const
{
    const Database::SeaMapNode* node = &m_anchor;
    while (node->prev() != nullptr) {
        node = node->prev();
    }
    return node;
}

void SeaMapIndex::unlinkAll()
{
    Database::SeaMapNode* node = m_anchor.prev();
    while (node != nullptr) {
        Database::SeaMapNode* before = node->prev();
        node->unlink();
        node = before;
    }
    node = m_anchor.next();
    while (node != nullptr) {
        Database::SeaMapNode* after = node->next();
        node->unlink();
        node = after;
    }
    // The lists are cleared after the nodes are unlinked, because dropping a reference may destroy
    // a convoy or trek whose mover would still be in the chain.
    m_convoys.clear();
    m_objects.clear();
    m_routeCache.clear();
    m_world.reset();
}

void SeaMapIndex::insert(Database::SeaMapNode& node, Database::SeaMapCell cell, std::int16_t index, float heading)
{
    Database::SeaMapGrid::moveNode(cell, m_anchor, node, index, heading);
}

std::int16_t SeaMapIndex::appendConvoy(Database::Convoy& convoy)
{
    m_convoys.emplace_back(&convoy);
    // The caller has to give this position to the convoy's mover as its list id.
    return static_cast<std::int16_t>(m_convoys.size() - 1);
}

void SeaMapIndex::removeConvoyEntry(Database::Convoy& convoy)
{
    const std::int16_t place = convoy.mover().listId();
    std::size_t index = place >= 0 ? static_cast<std::size_t>(place) : m_convoys.size();
    // The id is a shortcut; when it does not lead to this convoy, the list is searched instead.
    if (index >= m_convoys.size() || m_convoys[index].get() != &convoy) {
        index = Database::indexOf(m_convoys, &convoy);
        if (index == m_convoys.size()) {
            return;
        }
    }
    Core::RefPtr<Database::Convoy> keep = m_convoys[index];
    Database::removeUnordered(m_convoys, index);
    // The last entry has filled the gap and needs its new number: removing place 1 of 5 moves the
    // convoy from 4 to 1. When the last entry itself was removed, nothing moved.
    if (index < m_convoys.size()) {
        m_convoys[index]->mover().renumber(static_cast<std::int16_t>(index));
    }
}

void SeaMapIndex::place(Database::SeaMapNode& node, std::int16_t index, float heading)
{
    if (m_placement == SeaMapPlacement::AtCells) {
        insert(node, node.cell(), index, heading);
        return;
    }
    // Read before the insert and set again after it, so the node keeps its exact position and not
    // just its cell. The heading passed in is not used here; the node keeps its own.
    const float x = node.x();
    const float y = node.y();
    insert(node, node.cell(), index, node.heading());
    node.setPosition(x, y, node.cell());
}

void SeaMapIndex::build(Database::World& world, const DataMgr& rules, SeaMapPlacement placement)
{
    unlinkAll();
    m_world = &world;
    m_placement = placement;
    resetAnchor();
    Database::Mover::setSpeedFactor(-rules.seaMapMovement.speedFactor);
    for (const auto& town : world.towns()) {
        if (town) {
            // Slots follow the order of the world's list, and a null entry takes none: A, null, B
            // gives A slot 0 and B slot 1.
            const std::uint16_t slot = m_routeCache.addTown(*town);
            place(town->mapNode, static_cast<std::int16_t>(kFirstTown - slot), 0.0f);
        }
    }
    for (const auto& trader : world.traders()) {
        if (trader) {
            indexTrader(*trader, true);
        }
    }
    for (const auto& storm : world.storms()) {
        if (storm) {
            place(storm->mover(), kObject, 0.0f);
        }
    }
    for (const auto& flotsam : world.flotsam()) {
        if (flotsam) {
            place(flotsam->node(), kObject, 0.0f);
        }
    }
    for (const auto& hideout : world.pirates().hideouts) {
        if (hideout) {
            place(hideout->mapNode, kObject, 0.0f);
        }
    }
    for (const auto& list : world.pirates().traders) {
        for (const auto& trader : list) {
            if (trader) {
                indexTrader(*trader, false);
            }
        }
    }
}

void SeaMapIndex::indexTrader(Database::Trader& trader, bool withTreks)
{
    for (const auto& convoy : trader.convoys) {
        // Convoys in other states are not on the map, and one already linked must not get a second
        // entry.
        if (!convoy || convoy->mover().isLinked() || convoy->mode() < kFirstStateAtSea ||
            convoy->mode() > kLastStateAtSea) {
            continue;
        }
        Database::Mover& node = convoy->mover();
        // The size before the append is the position the convoy is about to take, so id and place
        // agree.
        place(node, static_cast<std::int16_t>(m_convoys.size()), node.heading());
        m_convoys.emplace_back(convoy);
    }
    if (!withTreks) {
        return;
    }
    for (const auto& trek : trader.treks) {
        // A trek that has a location is not under way and stays off the map.
        if (!trek || trek->mover().isLinked() || trek->location() != nullptr) {
            continue;
        }
        Database::Mover& node = trek->mover();
        place(node, kPlacedTrek, node.heading());
        m_objects.emplace_back(trek);
    }
}

} // namespace Shared
