#pragma once
// Every ten seconds of real time while a game runs, the towns' information is brought up to date.
// It runs by the clock, whatever the game's speed.
#include "shared/Sync/RtEvent.h"

#include <cstdint>

namespace Database {
class TradeContainer;
class World;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

class RtEventWorldInfoUpdate final : public Shared::RtEvent<ServerData> {
public:
    static constexpr float kFirstDelay = 1.0f;
    static constexpr float kPeriod = 10.0f;

    using Shared::RtEvent<ServerData>::RtEvent;

    // Starts it one second from the list's current time.
    static void schedule(ServerData& server);
    // Brings the towns' information up to date and answers the time it is due next; without a
    // world it ends.
    float run(ServerData& server, float now) override;
};

namespace DbAccess {
// The good the market wants most: the one of the highest price factor above 0, the lowest
// number among equals (bricks count 0.05 lower); 20 when none lies above 0.
std::uint32_t mostWantedGood(const Database::World& world, const Database::TradeContainer& market);
// The towns' information: the world's byte per town of the good each town's market wants most.
void refreshTownInfo(RuleContext& context);
} // namespace DbAccess

} // namespace Server
