#pragma once
// The elections: a town's mayor, once a year, and the league's elder.
#include <cstdint>

namespace Database {
class Town;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The town elects its mayor from its candidates.
void holdMayorElection(ServerData& server, Database::Town& town);
// The league elects its elder; the step of the next elder election.
std::uint32_t holdElderElection(ServerData& server, Database::World& world);

} // namespace DbAccess

} // namespace Server
