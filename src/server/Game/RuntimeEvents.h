#pragma once
// Builds the events of a world that has just been created or loaded: events are never saved, so
// the world's stored event records, flags and due steps are turned into the queue's events, each
// a typed event whose kind runs its domain's rule (LogicEvent.h, DbEvent.h).
#include "server/Engine/GameLayer.h"

#include <cstdint>

namespace Database {
class Hideout;
class World;
} // namespace Database

namespace Server {

class ServerData;

// The error raised for a stored event of a kind the server cannot run; it ends the process.
inline constexpr std::uint32_t kUnsupportedEventError = 40008;

// Inserts into the server's queue the world's own events, then those of every town, trader and
// hideout of the world's lists, and one for every flotsam that expires. False when a saved world
// was refused.
bool createRuntimeEvents(ServerData& server, Database::World& world, StoredEventCheck check = StoredEventCheck::Fatal);
// The events of a hideout that has just joined the world's hideouts, as a new world's are made.
void createHideoutEvents(ServerData& server, Database::World& world, Database::Hideout& hideout);

} // namespace Server
