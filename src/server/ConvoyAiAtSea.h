#pragma once
// The convoys' orders at sea: following another convoy, escorting and watching, and repairing
// where they lie.
#include <cstdint>

namespace Database {
class Convoy;
}

namespace Server {

class ServerData;

namespace DbAccess {

// The pursuit of the followed convoy; the steps until the next, 0 or less when it has ended.
std::int32_t pursueConvoy(ServerData& server, Database::Convoy& convoy);
// The escort's patrol; the step at which it is due next, 0 when it has ended.
std::uint32_t escortStep(Database::Convoy& convoy, ServerData& server);
// A repair step at sea; the steps until the next, 0 or less when the repair has ended.
std::int32_t repairAtSea(ServerData& server, Database::Convoy& convoy);

} // namespace DbAccess

} // namespace Server
