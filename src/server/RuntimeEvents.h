#pragma once
// Builds the events of a world that has just been created or loaded: events are never saved, so
// the world's stored event records, flags and due steps are turned into the queue's events.
#include <cstdint>

namespace Database {
class World;
}

namespace Server {

class ServerData;

// The error raised for a stored event of a kind the server cannot run; it ends the process.
inline constexpr std::uint32_t kUnsupportedEventError = 40008;

// Inserts into the server's queue the world's own events, then those of every town, trader and
// hideout of the world's lists, and one for every flotsam that expires. A stored event of a kind
// its owner cannot have is fatal.
void createRuntimeEvents(ServerData& server, Database::World& world);

} // namespace Server
