/*
 * After a cart train's route has been replaced, goes through its stops and queues the removal of
 * each one whose town no land route joins to the train's own town.
 */
#include "server/Trade/RouteSendActions.h"

#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "server/World/ServerSeaMap.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeChange.h"

namespace Server {

Database::Town* DbAccess::trekTown(const Database::Trek& trek)
{
    if (Database::Town* town = trek.location()) {
        return town;
    }
    // The cast also gives null when the record is something other than a town.
    return dynamic_cast<Database::Town*>(trek.recordX());
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionAutoTradeRoute>& action)
{
    Database::Trek* trek = action.trek();
    Database::AutoTradeLogic* route = action.route();
    if (trek == nullptr || route == nullptr) {
        return;
    }
    ServerData& server = action.server();
    const Database::Town* home = DbAccess::trekTown(*trek);
    const Shared::LandRouteGraph& land = server.seaMap().landRoutes();
    // From the last stop to the first, so that the removals queued before keep the indexes of
    // the stops still to come right.
    for (std::size_t i = route->stopCount(); i-- > 0;) {
        const Database::AutoTradeStop* stop = route->stop(i);
        const Database::Town* town = stop != nullptr ? stop->town() : nullptr;
        // Without a home town no stop counts as reachable, so the whole route is emptied. The home
        // town itself passes before the link lookup, and a link of 0 is valid.
        const bool reachable = town != nullptr && home != nullptr &&
                               (town == home || land.link(home->index, town->index) >= 0);
        if (!reachable) {
            // With stops 1 and 3 of four unreachable, 3 is queued before 1; the other way round, 3
            // would lie past the end.
            queueAction(server, new Shared::DbActionAutoTradeChange(route, static_cast<std::int32_t>(i),
                                                                    Shared::DbActionAutoTradeChange::Kind::RemoveStop));
        }
    }
}

} // namespace Server
