#pragma once
// The server's land-trek send actions: a trek is made, sent along a land route, arrives, turns
// for another town and ends only through these. Each is the shared action with the server's work
// around it; the constructors here compute what the shared action is to carry.
#include "core/RefPtr.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAction/Trek/DbActionTrekArrive.h"
#include "shared/DbAction/Trek/DbActionTrekCreate.h"
#include "shared/DbAction/Trek/DbActionTrekDestroy.h"
#include "shared/DbAction/Trek/DbActionTrekSend.h"
#include "shared/DbAction/Trek/DbActionTrekTarget.h"

#include <cstdint>

namespace Database {
class Convoy;
class GoodsContainer;
class Town;
class Trader;
class Trek;
} // namespace Database

namespace Shared {
class DataMgr;
class LandRouteGraph;
} // namespace Shared

namespace Server {

// A new trek with its cargo, applied when queued. A trader's trek of the given carts (at least
// one) gets a cargo of their capacity; a convoy's carrier trek takes the convoy's own cargo.
class ServerActionSv2ClTrekCreate final : public ServerActionDbUpdate<Shared::DbActionTrekCreate> {
public:
    // The trek modes: a convoy's carrier, a computer trader's trek, a player's route trek.
    static constexpr std::uint32_t kCarrierMode = 0;
    static constexpr std::uint32_t kComputerMode = 1;
    static constexpr std::uint32_t kRouteMode = 2;

    ServerActionSv2ClTrekCreate(ServerData& server, Database::Town* town, Database::Trader* trader,
                                std::uint16_t carts);
    ServerActionSv2ClTrekCreate(ServerData& server, Database::Convoy* convoy);
};

// The trek ends; no client observes it any longer from here.
class ServerActionSv2ClTrekDestroy final : public ServerActionDbUpdate<Shared::DbActionTrekDestroy> {
public:
    ServerActionSv2ClTrekDestroy(ServerData& server, Database::Trek* trek);
};

// A trek sets out along a land route; filled by DbAccess::setTrekRoute. A player's trek leaving a
// town may be marked for an attack on the way.
class ServerActionSv2ClTrekSend final : public ServerActionDbUpdate<Shared::DbActionTrekSend> {
public:
    explicit ServerActionSv2ClTrekSend(ServerData& server);

    void execute(Shared::ActionContext& context) override;
};

// A trek at the end of its land route enters the town the route leads to (without a route, its
// target town), and then goes on toward its target or does what its mode asks.
class ServerActionSv2ClTrekArrive final : public ServerActionDbUpdate<Shared::DbActionTrekArrive> {
public:
    // Steps until the trek AI looks at an arrived trek.
    static constexpr std::uint32_t kAiDelay = 5;

    ServerActionSv2ClTrekArrive(Database::Trek* trek, const Shared::LandRouteGraph& graph, ServerData& server);

    void execute(Shared::ActionContext& context) override;

    // The town land route i leads to: the second town of way i / 2 for an even i, the first for an
    // odd one; null when the route or the town is unknown.
    static Database::Town* routeEnd(const Shared::DataMgr& rules, const Shared::LandRouteGraph& graph,
                                    std::int32_t route);
};

// The trek's new target; a trek under way turns round when the way to the target is the other
// direction of the land route it is on.
class ServerActionSv2ClTrekTarget final : public ServerActionDbUpdate<Shared::DbActionTrekTarget> {
public:
    ServerActionSv2ClTrekTarget(ServerData& server, Database::Trek* trek, Database::Town* target);

    // Whether the trek turns round on its land route for the target.
    static bool turnsFor(const Shared::DataMgr& rules, const Database::Trek& trek, const Database::Town* target,
                         const Shared::LandRouteGraph& graph);
};

namespace DbAccess {

// The send action takes the trek, the target and the land route between the towns; false when a
// record is missing, the towns are the same or no land route links them.
bool setTrekRoute(Database::Town* from, ServerActionSv2ClTrekSend& action, Database::Trek* trek, Database::Town* to);
// The trek is sent from its town to the town; false when it may not go (a player's trek loaded
// beyond its capacity) or no land route leads there.
bool sendTrekTo(Database::Trek& trek, ServerData& server, Database::Town* town);
// A carrier trek's convoy: the owner's convoy whose cargo the trek carries; null for any other.
Database::Convoy* findCarrierConvoy(const Database::Trek& trek);
// A carrier trek is home: its convoy, waiting for it, buys for its next port and may sail again.
void finishCarrierTrek(Database::Trek& trek, ServerData& server);

// A computer trader's convoy or trek buys at the origin, into the cargo, what the destination will
// lack when it arrives: lots of the origin's surplus goods, each at least the good's minimum lot,
// taken in random order while there is room.
void buyForDestination(Database::Town& destination, ServerData& server, Database::GoodsContainer& cargo,
                       Database::Trader* owner, Database::Town& origin);

} // namespace DbAccess

} // namespace Server
