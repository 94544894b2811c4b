#pragma once
// The sovereigns of the regions: their moods and their plans against the towns.
namespace Database {
class World;
}

namespace Server {

class ServerData;

namespace DbAccess {

// The sovereigns' daily step.
void updateSovereigns(ServerData& server, Database::World& world);

} // namespace DbAccess

} // namespace Server
