#pragma once
// The runtime events of a whole world, built after it is created or loaded.
namespace Database {
class World;
}

namespace Server {

class ServerData;

void createRuntimeEvents(ServerData& server, Database::World& world);

} // namespace Server
