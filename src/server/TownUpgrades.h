#pragma once
// A town without a player mayor develops itself: it picks its next upgrade project and carries it
// out when its treasury can pay for it.
#include <cstdint>

namespace Database {
class Town;
}

namespace Server {

class ServerData;

namespace DbAccess {

// One step of the town's upgrade planning; the steps until the next one.
std::uint32_t runTownUpgrade(Database::Town& town, ServerData& server);

} // namespace DbAccess

} // namespace Server
