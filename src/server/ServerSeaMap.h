#pragma once
// The server's index of what moves on the sea map: convoys, storms, flotsam and battles by cell,
// with the land routes between towns beside it.
namespace Database {
class World;
}

namespace Server {

class ServerData;

class ServerSeaMap {
public:
    ServerSeaMap() = default;
    ServerSeaMap(const ServerSeaMap&) = delete;
    ServerSeaMap& operator=(const ServerSeaMap&) = delete;

    // Indexes the world's moving objects and its land routes.
    void initialize(ServerData& server, Database::World* world);
    // Empties the object lists, the cell index and the land-route graph.
    void clear();
};

} // namespace Server
