#pragma once
// The expeditions to the far ports and the discoveries they make.
namespace Database {
class EventWorldDiscovery;
class EventWorldExpedition;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// Each stage sets the expedition's next due step (0 when it has none).
void arriveAtExpeditionPort(ServerData& server, Database::World& world, Database::EventWorldExpedition& expedition);
void returnFromExpedition(ServerData& server, Database::World& world, Database::EventWorldExpedition& expedition);
void finishExpedition(ServerData& server, Database::World& world, Database::EventWorldExpedition& expedition);
// A discovery's step; it sets the record's next due step.
void runDiscovery(ServerData& server, Database::World& world, Database::EventWorldDiscovery& discovery);

} // namespace DbAccess

} // namespace Server
