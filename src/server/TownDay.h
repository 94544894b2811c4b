#pragma once
// The daily life of a town: what its people need, what its market keeps, how content they are.
#include <cstdint>

namespace Database {
class Town;
}

namespace Server {

class ServerData;

namespace DbAccess {

// The town's demand, the stock thresholds of its market and its base quality of life; nothing for
// a town without a market.
void refreshStockThresholds(ServerData& server, Database::Town& town);
// The town's day: consumption, production, population and mood.
void updateTownDaily(Database::Town& town, ServerData& server);

} // namespace DbAccess

} // namespace Server
