#pragma once
#include "database/SeaMap/SeaMapCell.h"
#include "database/TownMap/TownSiteSet.h"
#include "shared/Map/LandRouteGraph.h"
#include "shared/Map/SeaMapPlacement.h"
#include "shared/Map/TradeRouteDays.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Database {
class Convoy;
class SeaBattle;
class SeaMapNode;
class Town;
class Trek;
class World;
} // namespace Database

namespace Shared {

class DataMgr;
class NavMap;
class SeaMapIndex;

// Everything that stands on one side's world map, in one proximity index ordered by map column,
// with the land-route graph beside it. It places convoys and treks on the map and takes them
// off, and gives convoys their routes through the navigation map or the town route cache. The
// server's and the client's sea maps derive from it, call each operation's base and add their
// own bookkeeping. It reads the rule tables it is built with and the navigation map it is handed
// as long as it lives.
class SeaMap : public TradeRouteDays {
public:
    // Channel of the report written when a convoy is put on the map.
    static constexpr std::uint32_t kConvoyReportCode = 10001;

    // A sea map that only indexes (a client's copy) needs no navigation map; one that routes
    // convoys without one is a fatal report.
    explicit SeaMap(const DataMgr& rules, const NavMap* navMap = nullptr);
    ~SeaMap() override;
    SeaMap(const SeaMap&) = delete;
    SeaMap& operator=(const SeaMap&) = delete;

    // Drops the old index and the land graph; with a world builds a new index and rebuilds the
    // graph over the world's open countryways. False without a world. A client indexes the copy
    // of the server's world it was sent as copied (SeaMapPlacement).
    bool attachWorld(Database::World* world, SeaMapPlacement placement = SeaMapPlacement::AtCells);

    // A town not yet on the map gets the next route slot and its node.
    virtual void addTown(Database::Town& town);
    // Puts a convoy that is not on the map at the cell: out of its location's convoy list, into
    // convoys, its remainder cleared, departing at the world time.
    virtual void addConvoy(Database::Convoy* convoy, Database::SeaMapCell cell, float heading);
    // As addConvoy for a convoy lying in a location, its node beside the location's node.
    virtual void leavePort(Database::Convoy* convoy);
    virtual void addConvoyAtBattle(Database::Convoy* convoy, Database::SeaBattle* battle);
    virtual void removeConvoy(Database::Convoy* convoy);
    // Puts a trek on the way: into objects, its remainder cleared, out of its town.
    virtual void addObject(Database::Trek* trek, Database::SeaMapCell cell, float heading);
    virtual void removeObject(Database::Trek* trek);
    // The convoy reached the end of its route: the base stops its follower.
    virtual void routeFinished(Database::Convoy* convoy);

    // A copy's step, taken with each step of the world it copies: storms, convoys and treks
    // follow their routes; a convoy or a trek at its route's end stops there. Whatever an arrival
    // brings besides is the copied side's to send. Nothing without a world.
    void stepCopy();

    // One round of the route through the town route cache (RouteMgr::tradeRouteDays).
    std::uint32_t tradeRouteDays(const Database::AutoTradeRoute& route) override;

    // A free node (storm, flotsam, marker) at the cell with heading 0; nothing when it is on the
    // map already or there is no index.
    void insertNode(Database::SeaMapNode& node, Database::SeaMapCell cell);
    void removeNode(Database::SeaMapNode& node);
    // The last town of the world's list at the cell that is a trek town; null when none.
    Database::Town* findTownAt(Database::SeaMapCell cell) const;
    // Appends the convoys within the first range of vision of the node (fewer than R cells away,
    // R - 1 columns at most); a list that held entries already gets no repeats.
    void collectConvoysInSight(std::vector<Database::Convoy*>& out, const Database::SeaMapNode& node) const;
    void routeConvoyTo(Database::Convoy* convoy, Database::SeaMapCell target);
    // From its town by the cached town route; from anywhere else through the navigation map.
    void routeConvoyBetweenTowns(Database::Town* from, Database::Convoy* convoy, Database::Town* to);

    const DataMgr& rules() const { return m_rules; }
    const NavMap& navMap() const;
    void setNavMap(const NavMap* navMap) { m_navMap = navMap; }
    SeaMapIndex* index() const { return m_index.get(); }
    LandRouteGraph& landRoutes() { return m_landRoutes; }
    const LandRouteGraph& landRoutes() const { return m_landRoutes; }

private:
    void placeConvoy(Database::Convoy& convoy);

    const DataMgr& m_rules;
    const NavMap* m_navMap = nullptr;
    std::unique_ptr<SeaMapIndex> m_index;
    LandRouteGraph m_landRoutes;
};

} // namespace Shared
