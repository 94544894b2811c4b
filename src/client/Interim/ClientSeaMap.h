#pragma once
// Stand-in for the client's sea map until the views and world objects exist: it remembers the
// world it is bound to and logs its operations; it moves nothing.

#include <cstddef>

namespace Database {
class Town;
class TownSiteSet;
class World;
} // namespace Database

namespace Client {

class ClientContext;

class ClientSeaMap {
public:
    // Binds the map to the client's world with room for the world's sea-map entries.
    void bind(Database::World* world, ClientContext* owner, std::size_t entryCount);
    void clear();
    // The map's own per-frame work.
    void update();
    // One simulation step of the map, taken when no sea battle was stepped.
    void step();
    // Enters a new town in the map's proximity index ("ClientSeaMap::addTown(31)").
    void addTown(Database::Town* town);
    // Works out the land routes anew over the open highways (logged with the indices of the open
    // ones: "ClientSeaMap::rebuildLandRoutes(0, 5)").
    void rebuildLandRoutes(const Database::TownSiteSet& openHighways);

    Database::World* world() const { return m_world; }
    ClientContext* owner() const { return m_owner; }

private:
    Database::World* m_world = nullptr;
    ClientContext* m_owner = nullptr;
};

} // namespace Client
