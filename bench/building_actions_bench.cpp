// The server's building actions on the data set's largest town: 50 buildings created and taken
// down through the server's send actions, beside the same shared actions applied alone in the same
// run. The counter "server_share" is the ratio of the two times: what the server's additions cost
// on top of the shared changes.
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "server/Engine/ServerData.h"
#include "server/Towns/BuildingSendActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Building/DbActionBuildingDestroy.h"
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Sync/Translation.h"
#include "support/DataSetTownMaps.h"
#include "support/Singletons.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace {

constexpr std::size_t kBuildings = 50;
constexpr std::uint8_t kHousing = 49;

// Everything that outlasts one iteration: the singletons, the rules read from the data set, and
// the choice of town. Members are built in this order, so the singletons stand before the rules
// are made and go after them.
struct Bench {
    TestSupport::FreshSingletons singletons;
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    std::size_t largest = 0;
    std::size_t segments = 0;

    // Lays out each town in turn and keeps the index with the most road segments. The comparison
    // is strict, so on a tie the lower index stays; without any segments the choice remains town
    // 0.
    Bench()
    {
        TestSupport::readDataSetRules(*rules);
        std::size_t most = 0;
        for (std::size_t i = 0; i < rules->towns.size(); ++i) {
            Core::RefPtr<Database::Town> town = laid(i);
            if (town->map.roads().segmentCount() > most) {
                most = town->map.roads().segmentCount();
                largest = i;
            }
            segments = most;
            Database::takeApart(town.get());
        }
    }

    // Makes a new town on each call, so no caller sees another's buildings. The index is set first
    // because setUpTownMap gets the whole list of maps and only the town to choose by. It is
    // stored in eight bits, so it must stay below 256.
    Core::RefPtr<Database::Town> laid(std::size_t index) const
    {
        auto town = Core::makeRef<Database::Town>();
        town->index = static_cast<std::uint8_t>(index);
        Shared::DbActionTownCreateTown::setUpTownMap(*town, rules->townMaps);
        return town;
    }
};

Bench& bench()
{
    // Built on the first call and then kept: the benchmark library may call the benchmark function
    // several times while it settles the iteration count, and the data set is read just once.
    static Bench set;
    return set;
}

// Plots along a row through the middle of the map.
Database::Pose plot(std::size_t i)
{
    // Plots lie 12 apart: plot 0 is at x = 100, plot 49 at 100 + 12 * 49 = 688.
    return Database::Pose{100.0f + 12.0f * static_cast<float>(i), -380.0f, 0.0f};
}

// Creates and takes down the buildings with the actions `make` and `destroy` give; the time spent.
template <class Make, class Destroy>
std::chrono::steady_clock::duration run(Database::Town& town, Shared::ActionContext& context, Make make,
                                        Destroy destroy)
{
    const auto start = std::chrono::steady_clock::now();
    // Holds a reference to each building, so the second loop can still reach them while the town's
    // own list shrinks. The references are dropped after the return value is computed, outside the
    // measured time.
    std::vector<Core::RefPtr<Database::Building>> built;
    for (std::size_t i = 0; i < kBuildings; ++i) {
        Core::RefPtr<Shared::Sv2ClAction> action = Core::RefPtr<Shared::Sv2ClAction>::adopt(make(town, i));
        action->execute(context);
        // Relies on the executed action having appended its building at the end of the list.
        built.emplace_back(town.buildings.back());
    }
    for (const auto& building : built) {
        Core::RefPtr<Shared::Sv2ClAction> action = Core::RefPtr<Shared::Sv2ClAction>::adopt(destroy(*building));
        action->execute(context);
    }
    benchmark::DoNotOptimize(town.buildings.size());
    return std::chrono::steady_clock::now() - start;
}

void BM_BuildingActionsOnTheLargestTown(benchmark::State& state)
{
    Bench& set = bench();
    Server::ServerData server(*set.rules);
    Shared::Translation translation;
    Shared::ActionContext context(nullptr, &translation, set.rules.get());
    std::chrono::steady_clock::duration serverTime{};
    std::chrono::steady_clock::duration sharedTime{};
    for (auto _ : state) {
        // Both runs use this one town: the server's run takes its buildings down again, so the
        // shared run finds the same plots. Laying out the town counts in the reported time but in
        // neither sum.
        Core::RefPtr<Database::Town> town = set.laid(set.largest);
        serverTime += run(
            *town, context,
            [&](Database::Town& t, std::size_t i) -> Shared::Sv2ClAction* {
                return Server::DbAccess::fillCreateBuilding(server, t, nullptr, plot(i), kHousing, false);
            },
            [&](Database::Building& b) -> Shared::Sv2ClAction* {
                return new Server::ServerActionSendBuildingDestroy(server, &b);
            });
        sharedTime += run(
            *town, context,
            [](Database::Town& t, std::size_t i) -> Shared::Sv2ClAction* {
                return new Shared::DbActionTownCreateBuilding(&t, nullptr, false, plot(i), kHousing,
                                                              Database::Building::kNoIndex,
                                                              Database::Building::kNoIndex, 0);
            },
            [](Database::Building& b) -> Shared::Sv2ClAction* {
                return new Shared::DbActionBuildingDestroy(&b, b.construction.get());
            });
        // Emptied each iteration, so nothing piles up from one to the next, and while the town is
        // still whole. This work is outside both sums, so server_share leaves it out.
        server.sendQueue().clear();
        server.messages().dispatchAll();
        Database::takeApart(town.get());
    }
    const double shared = std::chrono::duration<double>(sharedTime).count();
    const double withServer = std::chrono::duration<double>(serverTime).count();
    // Both sums cover the same iterations, so they divide directly: 3 ms against 2 ms gives 1.5,
    // half as much again for the server's part.
    state.counters["server_share"] = shared > 0.0 ? withServer / shared : 0.0;
    state.counters["town"] = static_cast<double>(set.largest);
    state.counters["road_segments"] = static_cast<double>(set.segments);
}
BENCHMARK(BM_BuildingActionsOnTheLargestTown)->Unit(benchmark::kMillisecond);

} // namespace
