#pragma once
// Rules of the world that the simulation step and the history call on.
#include <cstdint>

namespace Database {
class SeaBattle;
class Town;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The server's part of a real-time sea battle's step, before the shared step.
void stepRealtimeSeaBattle(ServerData& server, Database::SeaBattle& battle);
// A sea battle's update after its step, or in every world step for the others.
void updateSeaBattle(ServerData& server, Database::SeaBattle& battle);
// Every convoy moves one step on the sea map.
void moveConvoys(ServerData& server);
// The missing town sites of an older saved world.
void addMissingTownSites(ServerData& server, Database::World& world);

// The history's snow: a snowstorm stays one, the easiest level gets snow, the others a snowstorm
// with its chronicle line.
void letItSnow(ServerData& server, Database::Town& town, std::uint32_t until);
// The last step of the town's current season.
std::uint32_t townSeasonEnd(ServerData& server, const Database::Town& town);
// A famine in the town runs on longer.
void prolongFamine(ServerData& server, Database::Town& town);
// The value of the town's region.
void setRegionValue(ServerData& server, Database::Town& town, float value);
// The town's citizens move as if its houses held 70 in a hundred of what they hold; then the
// houses are as they were.
void redistributeCitizensAt70(ServerData& server, Database::Town& town);
// The war elder event of the history, when a player trader exists and none runs.
void triggerWarEldermanEvent(ServerData& server);

} // namespace DbAccess

} // namespace Server
