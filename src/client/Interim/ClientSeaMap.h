#pragma once
// The client's sea map. Under it lies the shared model the server's sea map also stands on: bound
// to the client's copy of the world, it places, routes and moves the copy's convoys, storms and
// treks as the server's sea map does its own, one step with each step of the server's clock. What
// the views will show of it comes later; until then its own operations are logged.

#include <cstddef>
#include <memory>

namespace Database {
class Town;
class TownSiteSet;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
class NavMap;
class SeaMap;
} // namespace Shared

namespace Client {

class ClientContext;

class ClientSeaMap {
public:
    ClientSeaMap();
    ~ClientSeaMap();
    ClientSeaMap(const ClientSeaMap&) = delete;
    ClientSeaMap& operator=(const ClientSeaMap&) = delete;

    // The rule tables and the navigation map the model applies with, from the next bind on.
    // Without rule tables the map keeps the world only and moves nothing.
    void setMaps(const Shared::DataMgr* rules, const Shared::NavMap* navMap);
    // Binds the map to the client's world with room for the world's sea-map entries: the model
    // indexes the copy as it arrived.
    void bind(Database::World* world, ClientContext* owner, std::size_t entryCount);
    void clear();
    // The map's own per-frame work.
    void update();
    // One step of the server's clock: the copy's storms, convoys and treks follow their routes.
    void step();
    // Enters a new town in the map's proximity index ("ClientSeaMap::addTown(31)").
    void addTown(Database::Town* town);
    // Works out the land routes anew over the open highways (logged with the indices of the open
    // ones: "ClientSeaMap::rebuildLandRoutes(0, 5)").
    void rebuildLandRoutes(const Database::TownSiteSet& openHighways);

    Database::World* world() const { return m_world; }
    ClientContext* owner() const { return m_owner; }
    // The shared model the received actions apply with; none while unbound or without rule tables.
    Shared::SeaMap* model() const { return m_model.get(); }

private:
    Database::World* m_world = nullptr;
    ClientContext* m_owner = nullptr;
    const Shared::DataMgr* m_rules = nullptr;
    const Shared::NavMap* m_navMap = nullptr;
    std::unique_ptr<Shared::SeaMap> m_model;
};

} // namespace Client
