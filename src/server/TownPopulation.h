#pragma once
// The people of a town: who lives where, and how the town grows and shrinks.
#include <cstdint>

namespace Database {
class Town;
}

namespace Server {

class ServerData;

namespace DbAccess {

// The town's citizens spread over its houses; nothing for a town without a market.
void distributeTownHousing(ServerData& server, Database::Town& town);

} // namespace DbAccess

} // namespace Server
