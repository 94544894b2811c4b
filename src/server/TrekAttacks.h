#pragma once
// The attacks on the land treks.
namespace Database {
class EventWorldTrekAttack;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The attack's step; it sets the record's next due step.
void runTrekAttack(ServerData& server, Database::World& world, Database::EventWorldTrekAttack& attack);

} // namespace DbAccess

} // namespace Server
