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

class RuleContext;
class ServerData;

namespace DbAccess {

// The weather step; sets the event's next due step.
void runWorldWeather(ServerData& server, Database::World& world, Database::EventWorldWeather& weather);
// A new storm's radius and speed, drawn in that order from the rules' ranges (a radius range of 0
// gives the least radius; the draw is taken all the same).
struct StormSize {
    std::uint16_t radius = 0;
    float speed = 0.0f;
};
StormSize drawStormSize(RuleContext& context);
// Draws one storm and queues its creation.
void spawnStorm(ServerData& server);
// A player's convoy takes the flotsam.
void collectFlotsam(Database::Convoy& convoy, ServerData& server, Database::Flotsam& flotsam);
// The first storm of the world's list whose circle covers the cell and that lies on the sea map;
// null when none does.
Database::Storm* findStormAt(RuleContext& context, std::int32_t x, std::int32_t y);

} // namespace DbAccess

} // namespace Server
