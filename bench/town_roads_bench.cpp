// Town maps of the bundled data set: every town's network, areas and plots laid from the rule
// tables (setUpTownMap), and the placement check over a grid of plots on the town with the most
// roads; both beside compressing the town's map text with lzf (counter "per_lzf").
#include "database/Geometry/CollisionBox.h"
#include "database/Teardown.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Roads/Placement.h"

#include "BenchReference.h"
#include "TownDataSet.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace TownBench;

using BenchReference::referenceSeconds;

// Two benchmarks run over the bundled towns. One lays each town from scratch and takes it apart
// again; the other lays a single town once and puts the same set of boxes to the placement check
// in each iteration. Both add up their own steady_clock spans and divide the seconds per iteration
// by what lzfOfMaps() returned before the loop, so "per_lzf" is a ratio and not a bare time. A
// town from laidTown() is handed to takeApart() once nothing reads it any more.
void BM_SetUpEveryTownMap(benchmark::State& state)
{
    const std::size_t towns = dataSet().tables->towns.size();
    const double reference = lzfOfMaps();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < towns; ++i) {
            Core::RefPtr<Database::Town> town = laidTown(i);
            benchmark::DoNotOptimize(town->map.roads().segmentCount());
            // Taking the town apart falls inside the timed span, so "per_lzf" covers laying and
            // teardown together.
            Database::takeApart(town.get());
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["per_lzf"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["towns"] = static_cast<double>(towns);
}
BENCHMARK(BM_SetUpEveryTownMap)->Unit(benchmark::kMillisecond);

void BM_PlacementGridOnTheLargestTown(benchmark::State& state)
{
    Core::RefPtr<Database::Town> town = laidTown(largestTown());
    const Shared::DbAccessRoads::PlacementRules rules{dataSet().tables->townMaps, dataSet().tables->tradeSystem};
    constexpr float kStep = 12.0f;
    std::vector<Database::CollisionBox> plots;
    // The bounds keep each whole 12-unit step inside the square: x starts at 0 and ends at 756, y
    // starts at -768 and ends at -12. That is 64 starts each way, or 4096 boxes. The steps are
    // small whole numbers, which float holds exactly, so no row is lost to rounding.
    for (float x = 0; x + kStep <= 768.0f; x += kStep) {
        for (float y = -768.0f; y + kStep <= 0.0f; y += kStep) {
            Database::CollisionBox box;
            box.setFromPoseDefault(Database::Pose{x, y, 0.0f});
            plots.push_back(box);
        }
    }
    const double reference = lzfOfMaps();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::int32_t sum = 0;
        for (const auto& box : plots) {
            sum += Shared::DbAccessRoads::checkBuildingPlacement(36, *town, box, rules);
        }
        // The summed results are the only use made of the checks; without this the compiler could
        // drop work whose outcome nobody reads.
        benchmark::DoNotOptimize(sum);
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["per_lzf"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["plots"] = static_cast<double>(plots.size());
    state.counters["segments"] = static_cast<double>(town->map.roads().segmentCount());
    // This has to come after the counters, since "segments" still reads the town's road network.
    Database::takeApart(town.get());
}
BENCHMARK(BM_PlacementGridOnTheLargestTown)->Unit(benchmark::kMillisecond);

} // namespace
