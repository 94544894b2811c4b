#pragma once
// The world's history as the step plays it: each row of the rules' chronicle that comes due writes
// its line and does its action on the towns it names (a plague, snow, a famine prolonged, rats, a
// drought, a fire, a region's hold, hard times, the war elder's task).
#include <cstdint>

namespace Database {
class Town;
}

namespace Server {

class ServerData;

namespace DbAccess {

// One row of the world's history: its line in the chronicle and its action on the towns.
void runChronicleEntry(ServerData& server, std::int32_t row);
// The action of a history row on one town.
void applyChronicleAction(std::int32_t row, ServerData& server, Database::Town& town);

} // namespace DbAccess

} // namespace Server
