#pragma once
// A siege of a town, phase by phase: the set-up, the parade, the siege and the end.
#include <cstdint>

namespace Database {
class Town;
}

namespace Server {

class ServerData;

class DbTownBattle {
public:
    // Runs the battle's current phase; the step at which it is due next, 0 when it has ended.
    static std::uint32_t step(Database::Town& town, ServerData& server, std::uint32_t due);
};

} // namespace Server
