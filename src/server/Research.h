#pragma once
// The world's research of new ship types and techniques.
#include <cstdint>

namespace Database {
class EventWorldResearch;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The research event's step; it sets the record's next due step.
void runResearch(ServerData& server, Database::World& world, Database::EventWorldResearch& event);
// The effect of the research item at the position of branch 2.
void applyResearchBranch2(ServerData& server, Database::World& world, std::uint32_t position);
// A random town site that no town of the world holds; 255 when every site is taken.
std::uint8_t pickUnusedTownIndex(ServerData& server, Database::World& world);

} // namespace DbAccess

} // namespace Server
