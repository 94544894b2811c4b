#pragma once
// Rules of the world that the simulation step and the history call on.
#include <cstdint>

namespace Database {
class SeaBattle;
class World;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The server's part of a real-time sea battle's step, before the shared step.
void stepRealtimeSeaBattle(RuleContext& context, Database::SeaBattle& battle);
// A sea battle's update after its step, or in every world step for the others.
void updateSeaBattle(ServerData& server, Database::SeaBattle& battle);
// Every convoy moves one step on the sea map.
void moveConvoys(ServerData& server);
// The missing town sites of an older saved world.
void addMissingTownSites(RuleContext& context, Database::World& world);

// The war elder event of the history, when a player trader exists and none runs.
void triggerWarEldermanEvent(ServerData& server);

} // namespace DbAccess

} // namespace Server
