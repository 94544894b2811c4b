// Convoy orders on the server: 500 convoys at sea each ordered to a town through the one order
// rule (the target set, the server's move action queued and applied with its count of the goods
// on their way), beside the same shared move actions applied alone (counter "per_shared_moves"):
// the ratio is the share the server's order rule and additions add to the shared change.
#include "database/Fleet/Convoy.h"
#include "database/Trade/GoodsContainer.h"
#include "database/World/WorldOwner.h"
#include "server/Engine/ServerData.h"
#include "server/Fleet/ConvoyOrders.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/DbActionConvoyMove.h"
#include "support/BlankMaps.h"
#include "support/TestWorld.h"

#include "BenchReference.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kConvoys = 500;

struct Fleet {
    Fleet()
    {
        server.sendQueue().setOwner(&server);
        server.setNavMap(maps.navMap.get());
        plan.town({.cell = Database::SeaMapCell{10, 10}}).town({.cell = Database::SeaMapCell{60, 40}});
        plan.trader({.home = 0, .player = true});
        for (std::size_t i = 0; i < kConvoys; ++i) {
            plan.convoy({.cell = {static_cast<std::uint16_t>(20 + i % 40), static_cast<std::uint16_t>(20 + i / 40)},
                         .cargo = true,
                         .ships = 1});
            plan.convoyAt(i).cargo()->setGoods(static_cast<std::uint32_t>(i % 20), 50, 1.0f);
        }
        for (std::size_t i = 0; i < kConvoys; ++i) {
            convoys.push_back(&plan.convoyAt(i));
        }
        towns = {&plan.townAt(0), &plan.townAt(1)};
    }
    ~Fleet()
    {
        server.sendQueue().clear();
        plan.world().destroyContents();
    }

    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    TestSupport::BlankMaps maps; // no sea drawn
    Server::ServerData server{*rules};
    TestSupport::TestWorld plan;
    std::vector<Database::Convoy*> convoys;
    std::vector<Database::Town*> towns;
};

// Every convoy ordered through the rule, the queued actions applied.
void orderAll(Fleet& fleet, std::size_t round)
{
    for (std::size_t i = 0; i < fleet.convoys.size(); ++i) {
        Database::Town* target = fleet.towns[(i + round) % 2];
        benchmark::DoNotOptimize(Server::DbAccess::sendConvoyTo(fleet.server, *fleet.convoys[i], target, {}));
    }
    fleet.server.sendQueue().applyAndDiscard();
}

// The same moves as shared actions applied alone: the least an order must do.
void moveAll(Fleet& fleet, std::size_t round)
{
    for (std::size_t i = 0; i < fleet.convoys.size(); ++i) {
        Database::Town* target = fleet.towns[(i + round) % 2];
        const auto move = Core::RefPtr<Shared::DbActionConvoyMove>::adopt(
            new Shared::DbActionConvoyMove(fleet.convoys[i], target, target->mapNode.cell()));
        move->execute(fleet.server.context());
    }
}

void BM_ConvoyOrders(benchmark::State& state)
{
    Fleet fleet;
    std::size_t round = 0;
    const double reference = BenchReference::referenceSeconds([&] { moveAll(fleet, round++); });
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        orderAll(fleet, round++);
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["orders"] = static_cast<double>(kConvoys);
    state.counters["per_shared_moves"] = BenchReference::secondsPerIteration(state, spent) / reference;
}
BENCHMARK(BM_ConvoyOrders)->Unit(benchmark::kMicrosecond);

} // namespace
