#pragma once
// A player's threat against a town, and how the town answers it.
namespace Database {
class Town;
}

namespace Server {

class ServerData;

namespace DbAccess {

// The menace against the town comes to its end.
void runTownMenace(ServerData& server, Database::Town& town);

} // namespace DbAccess

} // namespace Server
