#pragma once
// A town without a player mayor develops itself: it picks its next upgrade project and carries it
// out when its treasury can pay for it. Players give money towards the projects.
#include <cstdint>

namespace Database {
class Town;
class Trader;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// One step of the town's upgrade planning; the steps until the next one.
std::uint32_t runTownUpgrade(Database::Town& town, ServerData& server);
// A player gives money (above 0) towards the town's upgrade project of the kind.
void donateToUpgrade(Database::Town& town, ServerData& server, Database::Trader& trader, std::uint8_t projectKind,
                     std::int32_t amount);

} // namespace DbAccess

} // namespace Server
