#pragma once
// The attacks on the land treks.
#include <cstdint>

namespace Database {
class EventWorldTrekAttack;
class Trek;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// A loaded trek that has set out from a town of the region may meet robbers on the way: the
// region's sovereign decides whether, and the attack is planned for a moment of the journey.
void planTrekAttack(ServerData& server, Database::Trek& trek, std::uint8_t region);
// The attack's step; it sets the record's next due step.
void runTrekAttack(ServerData& server, Database::World& world, Database::EventWorldTrekAttack& attack);

} // namespace DbAccess

} // namespace Server
