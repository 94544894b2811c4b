#pragma once
// The world's research of new ship types and techniques.
namespace Database {
class EventWorldResearch;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The research event's step; it sets the record's next due step.
void runResearch(ServerData& server, Database::World& world, Database::EventWorldResearch& event);

} // namespace DbAccess

} // namespace Server
