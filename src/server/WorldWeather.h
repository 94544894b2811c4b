#pragma once
// The world's weather: the seasons of the climate zones, ice, drought, the storms that cross the
// sea and the flotsam convoys find there.
#include <cstdint>

namespace Database {
class Convoy;
class EventWorldWeather;
class Flotsam;
class Storm;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The weather step; sets the event's next due step.
void runWorldWeather(ServerData& server, Database::World& world, Database::EventWorldWeather& weather);
// Draws one storm and queues its creation.
void spawnStorm(ServerData& server);
// A player's convoy takes the flotsam.
void collectFlotsam(Database::Convoy& convoy, ServerData& server, Database::Flotsam& flotsam);
// The first storm of the world's list whose circle covers the cell and that lies on the sea map;
// null when none does.
Database::Storm* findStormAt(ServerData& server, std::int32_t x, std::int32_t y);

} // namespace DbAccess

} // namespace Server
