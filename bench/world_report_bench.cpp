// The world report of a player of the bundled world (seed 5489) with the four players after their
// first day, beside one save of the same world into bytes in the same run (counter "per_save"):
// both walk the whole world once. "chars" is the report's length.
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/HeadlessGame.h"
#include "server/Engine/ServerData.h"
#include "server/World/WorldReport.h"
#include "services/serialization/ObjectBytes.h"
#include "support/FourPlayers.h"

#include "BenchReference.h"
#include "BundledRules.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kSeed = 5489;

// Everything up to the loop is setup outside the measured time: starting the game, seating the
// players, delivering their orders and running one day. The library may call this function more
// than once while it settles the iteration count, and each call builds the whole game again.
void BM_WorldReport(benchmark::State& state)
{
    BenchSupport::BundledRules bundled;
    Server::ServerData server(*bundled.rules);
    bundled.handTo(server);
    Server::HeadlessGame game(server);
    if (!game.start(kSeed)) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return must follow it.
        state.SkipWithError("the bundled world did not start");
        return;
    }
    TestSupport::FourPlayers::seat(server);
    TestSupport::FourPlayers::deliver(server, TestSupport::FourPlayers::createOrders(server));
    if (!TestSupport::FourPlayers::runDays(game, 1)) {
        state.SkipWithError("the bundled world stood still");
        return;
    }
    Database::World& world = *server.simulation().world();
    const Database::Trader* player = nullptr;
    // Takes the first human player in the list; empty slots are passed over.
    for (const auto& trader : world.traders()) {
        if (trader && trader->kind == Database::Trader::kHumanPlayer) {
            player = trader.get();
            break;
        }
    }
    if (player == nullptr) {
        state.SkipWithError("the bundled world has no player");
        return;
    }
    std::vector<std::uint8_t> bytes;
    const double reference = BenchReference::referenceSeconds([&] {
        // Clearing keeps the vector's capacity, so a repeated save can reuse the memory. The last
        // save stays in bytes and gives "save_bytes" below.
        bytes.clear();
        Serialization::saveObjectToBytes(bytes, &world);
        benchmark::DoNotOptimize(bytes.data());
    });
    std::u16string report;
    Clock::duration spent{};
    for (auto _ : state) {
        // Timed by hand because the ratio below needs the sum inside this function.
        const Clock::time_point start = Clock::now();
        report = Server::DbAccess::composeWorldReport(server.rules(), server.context().names(), world, *player);
        benchmark::DoNotOptimize(report.data());
        spent += Clock::now() - start;
    }
    // Below 1 the report is cheaper than a save: 2 ms per report against 4 ms per save gives 0.5.
    state.counters["per_save"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["chars"] = static_cast<double>(report.size());
    state.counters["save_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_WorldReport)->Unit(benchmark::kMicrosecond);

} // namespace
