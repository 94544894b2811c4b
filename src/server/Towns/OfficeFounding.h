#pragma once
// A trader's new office in a town, made by the rules rather than by the trader's own request.
namespace Database {
class Town;
class Trader;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// Queues the creation of an office for the trader in the town.
void queueOfficeCreation(ServerData& server, Database::Trader& trader, Database::Town& town);

} // namespace DbAccess

} // namespace Server
