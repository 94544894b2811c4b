#pragma once
// The server's game speed and pause bookkeeping.
#include <cstdint>

namespace Server {

class ServerData;

namespace DbAccess {

// Sets the speed index (when the speed action is applied): during a real-time sea battle only
// the battle speeds count and outside one only the normal ones; the speeds to return to after a
// battle and from fast forward are kept on the way.
void changeGameSpeed(ServerData& server, std::int32_t wanted);

// Whether a real-time sea battle runs, which the battle speeds are for.
bool realtimeSeaBattleRuns(const ServerData& server);

} // namespace DbAccess

} // namespace Server
