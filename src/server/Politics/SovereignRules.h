#pragma once
// The sovereigns of the regions: their moods and their plans against the towns.
namespace Database {
class World;
}

namespace Server {

class ServerData;

namespace DbAccess {

// The sovereigns' day, from the last sovereign to the first: each one's hold wears away by the
// content towns of his region (or stays full where a player holds more than 95 per cent of the
// region), his towns' entries follow their sizes, a weak sovereign besieges a town, and every
// seventh day the region's leading player is offered the sovereign's missions.
void updateSovereigns(ServerData& server, Database::World& world);

} // namespace DbAccess

} // namespace Server
