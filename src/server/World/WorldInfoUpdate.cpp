/*
 * Keeps a byte per town in the world's marker index set to the good whose price factor is highest
 * in that town's market. A real-time event drives this: schedule puts the first one in the
 * server's list, and each run that finds a world refreshes the towns and sets its own next due
 * time.
 */
#include "server/World/WorldInfoUpdate.h"

#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "shared/DbAccess/GoodsTrade.h"

#include <vector>

namespace Server {

using Database::kNoGood;

namespace {

// Bricks give way to any good of about the same price factor: theirs counts 0.05 lower.
constexpr std::uint32_t kBricks = 1;
constexpr float kBricksHandicap = 0.05f;

} // namespace

void RtEventWorldInfoUpdate::schedule(ServerData& server)
{
    auto& list = server.realtimeEvents();
    list.insert(Core::RefPtr<Shared::RtEvent<ServerData>>::adopt(new RtEventWorldInfoUpdate(list.now() + kFirstDelay)));
}

float RtEventWorldInfoUpdate::run(ServerData& server, float now)
{
    // Without a world the event ends; the next game schedules its own.
    if (server.simulation().world() == nullptr) {
        setDueTime(0.0f);
        return 0.0f;
    }
    DbAccess::refreshTownInfo(server.context());
    // The period counts from the time passed in, not from the former due time.
    const float next = now + kPeriod;
    setDueTime(next);
    return next;
}

namespace DbAccess {

std::uint32_t mostWantedGood(const Database::World& world, const Database::TradeContainer& market)
{
    std::uint32_t wanted = kNoGood;
    float highest = 0.0f;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        float factor = Shared::DbAccess::priceFactor(world, good, market, market.amount(good));
        if (good == kBricks) {
            // Bricks at a factor of 1.20 count as 1.15, so a good at 1.17 beats them.
            factor -= kBricksHandicap;
        }
        if (factor > highest) {
            highest = factor;
            wanted = good;
        }
    }
    return wanted;
}

void refreshTownInfo(RuleContext& context)
{
    Database::World* world = context.currentWorld();
    if (world == nullptr) {
        return;
    }
    Database::TownMarkerIndex& index = world->markerIndex();
    for (const auto& town : world->towns()) {
        if (town && town->market() != nullptr) {
            // A market that wants nothing stores kNoGood, so readers must expect a byte that is no
            // good's number. A town without a market keeps its former byte.
            index.setTownByte(town->index, static_cast<std::uint8_t>(mostWantedGood(*world, *town->market())));
        }
    }
}

} // namespace DbAccess

} // namespace Server
