// The building placement under the cursor in a town of the bundled data set with 300 buildings
// along its streets: one update per cursor position over 1,000 positions across the built area,
// beside one pass of the town's building boxes, each tested against a candidate footprint
// (counter "per_box_pass": the time of one update over the time of one such pass).
#include "client/Ui/UiPlacement.h"
#include "database/Geometry/CollisionBox.h"
#include "database/TownMap/Building.h"
#include "database/Teardown.h"
#include "database/Towns/Town.h"

#include "BenchReference.h"
#include "TownDataSet.h"
#include "client/Ui/PlacementTown.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kBuildings = 300;
constexpr std::size_t kColumns = 40;
constexpr std::size_t kRows = 25; // 1,000 cursor positions

struct PlacementTownSet {
    Core::RefPtr<Database::Town> town = TownBench::laidTown(0);
    std::size_t buildings = PlacementTown::populate(*town, kBuildings);
    std::vector<Database::Vector2> cursors;

    PlacementTownSet()
    {
        float minX = 768.0f, maxX = 0.0f, minY = 0.0f, maxY = -768.0f;
        for (const auto& b : town->buildings) {
            minX = std::min(minX, b->plot.minX());
            maxX = std::max(maxX, b->plot.maxX());
            minY = std::min(minY, b->plot.minY());
            maxY = std::max(maxY, b->plot.maxY());
        }
        for (std::size_t i = 0; i < kColumns; ++i) {
            for (std::size_t j = 0; j < kRows; ++j) {
                cursors.push_back({minX + (maxX - minX) * (static_cast<float>(i) + 0.5f) / kColumns,
                                   minY + (maxY - minY) * (static_cast<float>(j) + 0.5f) / kRows});
            }
        }
    }
    ~PlacementTownSet() { Database::takeApart(town.get()); }
};

// Seconds of one pass of every building's box against a footprint in the middle of the town.
double boxPassSeconds(const Database::Town& town, Database::Vector2 at)
{
    Database::CollisionBox candidate;
    candidate.setFromPoseDefault({at.x, at.y, 0.3f});
    return BenchReference::referenceSeconds([&] {
        std::size_t hits = 0;
        for (const auto& b : town.buildings) {
            hits += b->plot.intersects(candidate) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    });
}

void placementOverTheTown(benchmark::State& state, std::uint32_t type, std::uint32_t good)
{
    PlacementTownSet set;
    Client::UiPlacement placement;
    Client::UiPlacementInput& in = placement.input();
    in.town = set.town.get();
    in.rules = TownBench::dataSet().tables.get();
    in.type = type;
    in.productionGood = good;
    in.towerType = type >= 42 && type <= 45 ? type : Client::UiPlacementInput::kNoType;
    const double reference = boxPassSeconds(*set.town, set.cursors[set.cursors.size() / 2]);
    std::chrono::steady_clock::duration spent{};
    std::size_t valid = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t k = 0; k < set.cursors.size(); ++k) {
            in.cursor = set.cursors[k];
            in.rotation = 0.01f * static_cast<float>(k);
            placement.updatePlacement();
            valid += placement.result() == Client::UiPlacement::kValid ? 1 : 0;
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    benchmark::DoNotOptimize(valid);
    const double perUpdate = BenchReference::secondsPerIteration(state, spent) / static_cast<double>(set.cursors.size());
    state.counters["per_box_pass"] = perUpdate / reference;
    state.counters["buildings"] = static_cast<double>(set.buildings);
    state.counters["cursors"] = static_cast<double>(set.cursors.size());
    state.counters["valid_share"] =
        static_cast<double>(valid) / static_cast<double>(set.cursors.size() * state.iterations());
    placement.clear();
}

void BM_PlaceHouse(benchmark::State& state) { placementOverTheTown(state, 49, Client::UiPlacementInput::kNoGood); }
BENCHMARK(BM_PlaceHouse)->Unit(benchmark::kMillisecond);

void BM_PlaceSentryTower(benchmark::State& state) { placementOverTheTown(state, 42, Client::UiPlacementInput::kNoGood); }
BENCHMARK(BM_PlaceSentryTower)->Unit(benchmark::kMillisecond);

} // namespace
