#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/RecordArray.h"
#include "database/SeaMap/SeaMapNode.h"
#include "database/World/World.h"
#include "shared/Map/RouteMgr.h"
#include "shared/Map/SeaMapPlacement.h"

#include <cstdint>

namespace Database {
class Trader;
}

namespace Shared {

class DataMgr;

// The proximity index of one world: every node on the world map in one list ordered by cellX
// from high to low along next, linked through the index's own anchor; the convoys at sea (a
// convoy's node index is its place in convoys), the treks on the way, and the route cache.
class SeaMapIndex {
public:
    // Node indexes other than a convoy's place.
    static constexpr std::int16_t kObject = -2;      // trek, storm, flotsam, hideout, marker, anchor
    static constexpr std::int16_t kPlacedTrek = -13; // a trek indexed when the index was built
    static constexpr std::int16_t kFirstTown = -3;   // a town: -3 - its route slot

    SeaMapIndex();
    // Every node unlinked, every reference released.
    ~SeaMapIndex();
    SeaMapIndex(const SeaMapIndex&) = delete;
    SeaMapIndex& operator=(const SeaMapIndex&) = delete;

    // Indexes the world: its towns (route slots in list order), its traders' convoys at sea and
    // treks on the way, storms, flotsam, the pirates' hideouts and their convoys at sea. Sets the
    // process-wide mover speed factor from the sea-map rules.
    void build(Database::World& world, const DataMgr& rules, SeaMapPlacement placement = SeaMapPlacement::AtCells);
    // The convoys at sea of one trader (state 7 to 9, not yet on the map) and, with the flag, its
    // treks on the way (without a location).
    void indexTrader(Database::Trader& trader, bool withTreks);

    // Puts the node at the cell with the index and heading, before the anchor, then in its place.
    void insert(Database::SeaMapNode& node, Database::SeaMapCell cell, std::int16_t index, float heading);
    // Appends the convoy (one reference); its node index.
    std::int16_t appendConvoy(Database::Convoy& convoy);
    // Takes the convoy out of convoys: the last convoy takes its place and index.
    void removeConvoyEntry(Database::Convoy& convoy);

    Database::World* world() const { return m_world.get(); }
    Database::RecordArray<Database::Convoy>& convoys() { return m_convoys; }
    const Database::RecordArray<Database::Convoy>& convoys() const { return m_convoys; }
    Database::RecordArray<Database::Trek>& objects() { return m_objects; }
    const Database::RecordArray<Database::Trek>& objects() const { return m_objects; }
    Database::SeaMapNode& anchor() { return m_anchor; }
    const Database::SeaMapNode& anchor() const { return m_anchor; }
    RouteMgr& routeCache() { return m_routeCache; }
    const RouteMgr& routeCache() const { return m_routeCache; }

    // The first node of the list (highest cellX).
    const Database::SeaMapNode* head() const;

private:
    // Links a node of the world being built, facing the heading, as the placement asks.
    void place(Database::SeaMapNode& node, std::int16_t index, float heading);
    void unlinkAll();
    void resetAnchor();

    Core::RefPtr<Database::World> m_world;
    Database::RecordArray<Database::Convoy> m_convoys;
    Database::RecordArray<Database::Trek> m_objects;
    Database::SeaMapNode m_anchor;
    RouteMgr m_routeCache;
    SeaMapPlacement m_placement = SeaMapPlacement::AtCells;
};

} // namespace Shared
