#pragma once
// A trade route replaced as a whole, for a convoy or a cart train. A cart train can only reach
// the towns the land routes join to its own, so its route keeps only those stops.
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeRoute.h"

namespace Database {
class Town;
class Trek;
} // namespace Database

namespace Server {

using ServerActionSv2ClAutoTradeRoute = ServerActionDbUpdate<Shared::DbActionAutoTradeRoute>;

namespace DbAccess {

// The town a cart train stands in, else the town it is heading for; null when neither.
Database::Town* trekTown(const Database::Trek& trek);

} // namespace DbAccess

} // namespace Server
