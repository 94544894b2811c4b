// What the server calls before it is built: each body does no work and answers "nothing
// happened". The work named beside each comes later and replaces the body.
#include "server/ClientList.h"
#include "server/GameSpeed.h"

namespace Server {

// The client list and its slots come with the change synchronisation.
bool ClientList::linkTrader(std::uint8_t, Database::Trader*)
{
    return false;
}
void ClientList::shareHostAvatar(Database::Trader&) {}

// Real-time sea battles come with the sea-battle rules.
bool DbAccess::realtimeSeaBattleRuns(const ServerData&)
{
    return false;
}

} // namespace Server
