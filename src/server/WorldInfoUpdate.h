#pragma once
// Every ten seconds of real time while a game runs, the towns' information is brought up to date.
#include "shared/Sync/RtEvent.h"

namespace Server {

class ServerData;

class RtEventWorldInfoUpdate final : public Shared::RtEvent<ServerData> {
public:
    static constexpr float kFirstDelay = 1.0f;
    static constexpr float kPeriod = 10.0f;

    using Shared::RtEvent<ServerData>::RtEvent;

    // Starts it one second from the list's current time.
    static void schedule(ServerData& server);
    float run(ServerData& server, float now) override;
};

namespace DbAccess {
// The towns' information: the good each town wants most.
void refreshTownInfo(ServerData& server);
} // namespace DbAccess

} // namespace Server
