/*
 * Queues a real-time event that refreshes the towns' information and sets its own next run by
 * returning a time one period later.
 */
#include "server/WorldInfoUpdate.h"

#include "server/ServerData.h"

namespace Server {

void RtEventWorldInfoUpdate::schedule(ServerData& server)
{
    auto& list = server.realtimeEvents();
    list.insert(Core::RefPtr<Shared::RtEvent<ServerData>>::adopt(new RtEventWorldInfoUpdate(list.now() + kFirstDelay)));
}

float RtEventWorldInfoUpdate::run(ServerData& server, float now)
{
    DbAccess::refreshTownInfo(server);
    return now + kPeriod;
}

} // namespace Server
