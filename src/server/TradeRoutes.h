#pragma once
// The trade routes of the convoys and the store keepers' trade.
namespace Database {
class EventTownStoreKeeper;
class Town;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The store keeper's daily trade in the town.
void storeKeeperTrade(ServerData& server, Database::Town& town, Database::EventTownStoreKeeper& event);

} // namespace DbAccess

} // namespace Server
