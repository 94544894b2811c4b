#pragma once
// The server's game speed and pause bookkeeping.
#include "shared/Request/GameRequests.h"

#include <cstdint>

namespace Server {

class ServerData;

namespace DbAccess {

// The speed commands of the clients' speed request.
using SpeedCommand = Shared::GameSpeedRequest::Command;

// Queues the speed action with the index the command leads to from the current one, even when
// that is the current one; an unknown command keeps it.
void sendGameSpeed(ServerData& server, std::uint8_t command);

// Merges the clients' pause reasons into the server's and queues the pause action with the
// reasons to set and to clear. The system's own reasons (bits 0 and 1) are neither taken from
// a client nor cleared here. 0 when it queued one, 1 when nothing changed.
std::uint32_t updateGamePause(ServerData& server);

// Sets the speed index (when the speed action is applied): during a real-time sea battle only
// the battle speeds count and outside one only the normal ones; the speeds to return to after a
// battle and from fast forward are kept on the way.
void changeGameSpeed(ServerData& server, std::int32_t wanted);

// Whether a real-time sea battle runs, which the battle speeds are for.
bool realtimeSeaBattleRuns(const ServerData& server);

} // namespace DbAccess

} // namespace Server
