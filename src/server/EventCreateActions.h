#pragma once
// The send actions that create stored events of the world, the towns and the hideouts.
#include <cstdint>

namespace Database {
class World;
}

namespace Server {

class ServerData;

namespace DbAccess {

// Queues the creation of the world's stored event of the kind (15 discovery, 16 research, ...),
// due when the kind's rules say.
void queueWorldEventCreate(ServerData& server, Database::World& world, std::uint32_t kind);

} // namespace DbAccess

} // namespace Server
