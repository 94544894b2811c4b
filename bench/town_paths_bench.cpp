// Paths through the data set's towns: the road search between every pair of roads of the town
// with the most roads, beside a plain Dijkstra over the same segment graph (counter "per_dijkstra");
// obstacle routes across that town among buildings on its site plots and a field of houses, and the wall gate search of
// every town with a wall, both beside compressing the towns' map text with lzf ("per_lzf").
#include "database/Geometry/Geometry.h"
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/TownPaths.h"
#include "shared/Roads/WallPlanning.h"

#include "BenchReference.h"
#include "TownDataSet.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <queue>
#include <string>
#include <vector>

namespace {

using namespace TownBench;

using Database::Vector2;

// Shortest road length from one segment to every other over the junctions.
float dijkstraTotal(const Database::TownMap& roads, std::uint16_t from, const Shared::DbAccessRoads::RoadTypeSet& types)
{
    const std::size_t count = roads.segmentCount();
    // The maximum float marks a segment that has not been reached.
    std::vector<float> best(count, std::numeric_limits<float>::max());
    using Entry = std::pair<float, std::uint16_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    best[from] = 0;
    open.push({0.0f, from});
    while (!open.empty()) {
        const auto [cost, s] = open.top();
        open.pop();
        // An improved segment is pushed again and its older entry stays in the queue. If it was
        // queued at 50 and later at 40, the entry of 50 comes out second and is dropped here.
        if (cost > best[s]) {
            continue;
        }
        const Database::RoadSegment& segment = *roads.segment(s);
        // The graph's nodes are the segments, and two of them are neighbours when they share a
        // junction at either end.
        for (const std::uint16_t at : {segment.junctionA(), segment.junctionB()}) {
            const Database::RoadJunction* junction = roads.junction(at);
            if (junction == nullptr) {
                continue;
            }
            for (const std::uint16_t n : junction->segments()) {
                const Database::RoadSegment* next = n < count ? roads.segment(n) : nullptr;
                // The type is checked against the size of the set before it is used as an index; a
                // zero in the set closes that type to the search.
                if (next == nullptr || next->type() >= types.size() || types[next->type()] == 0) {
                    continue;
                }
                // A segment costs its full length on entry, and the start costs nothing. From the
                // start through a road of 30 to one of 20, the costs are 30 and 50.
                const float through = cost + next->getLength();
                if (through < best[n]) {
                    best[n] = through;
                    open.push({through, n});
                }
            }
        }
    }
    float total = 0;
    for (const float b : best) {
        // Unreached segments add 0; adding the maximum float would swamp the sum.
        total += b < std::numeric_limits<float>::max() ? b : 0.0f;
    }
    return total;
}

// Lists the roads present whose type is open in kOuterSet, the set both searches use, so the
// reference and the measured search start from the same roads. The type is limited before it
// indexes the set.
std::vector<std::uint16_t> usableRoads(const Database::TownMap& roads)
{
    std::vector<std::uint16_t> ids;
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const Database::RoadSegment* road = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (road != nullptr && road->type() < 24 && Shared::DbAccessRoads::kOuterSet[road->type()] != 0) {
            ids.push_back(static_cast<std::uint16_t>(id));
        }
    }
    return ids;
}

void BM_RoadSearchBetweenEveryPairOfRoads(benchmark::State& state)
{
    Core::RefPtr<Database::Town> town = laidTown(largestTown());
    const Database::TownMap& roads = town->map.roads();
    const std::vector<std::uint16_t> ids = usableRoads(roads);
    // One Dijkstra run covers all targets of its start, so the reference needs one run per road
    // where the measured search makes one call per pair.
    const double reference = BenchReference::referenceSeconds([&] {
        float sum = 0;
        for (const std::uint16_t a : ids) {
            sum += dijkstraTotal(roads, a, Shared::DbAccessRoads::kOuterSet);
        }
        benchmark::DoNotOptimize(sum);
    });
    std::vector<Vector2> points;
    std::chrono::steady_clock::duration spent{};
    std::size_t found = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Started again in each iteration, so that the counter shows the paths of a single pass
        // however many iterations run.
        found = 0;
        for (const std::uint16_t a : ids) {
            // Both directions and a road paired with itself are included: 100 roads make 10,000
            // searches.
            for (const std::uint16_t b : ids) {
                points.clear();
                found += Shared::DbAccessRoads::findPath(points, roads, a, 0, b, 0, Shared::DbAccessRoads::kOuterSet)
                             ? 1
                             : 0;
            }
        }
        benchmark::DoNotOptimize(points.data());
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["per_dijkstra"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["roads"] = static_cast<double>(ids.size());
    state.counters["found"] = static_cast<double>(found);
    Database::takeApart(town.get());
}
BENCHMARK(BM_RoadSearchBetweenEveryPairOfRoads)->Unit(benchmark::kMillisecond);

void BM_ObstacleRoutesAcrossTheLargestTown(benchmark::State& state)
{
    Core::RefPtr<Database::Town> town = laidTown(largestTown());
    std::vector<Core::RefPtr<Database::Building>> buildings;
    // A copy, so the plots and houses added below do not change the town's own lot lists.
    std::vector<Database::CollisionBox> plots = town->map.lotListA();
    plots.insert(plots.end(), town->map.lotListB().begin(), town->map.lotListB().end());
    // And a staggered field of houses over the middle of the map.
    for (int gx = 0; gx < 15; ++gx) {
        for (int gy = 0; gy < 11; ++gy) {
            Database::CollisionBox box;
            // The houses stand 40 apart, and odd columns are shifted by 20 so that the gaps do not
            // line up. The first is at (100, -600), the one at gx 1 and gy 0 at (140, -580). The
            // field has 15 times 11, or 165, houses.
            box.setFromPoseDefault(Database::Pose{100.0f + 40.0f * gx, -600.0f + 40.0f * gy + 20.0f * (gx % 2), 0});
            plots.push_back(box);
        }
    }
    for (const Database::CollisionBox& plot : plots) {
        auto building = Core::makeRef<Database::Building>();
        building->initializeFromPlot(plot, 20, 0);
        building->town = town;
        // The buildings are entered in the map before the timing starts, as the route search is
        // given only the map.
        town->map.addBuilding(building.get());
        buildings.push_back(building);
    }
    const double reference = lzfOfMaps();
    std::vector<Vector2> points;
    std::chrono::steady_clock::duration spent{};
    std::size_t found = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        found = 0;
        // Nineteen routes run from x 4 to x 764, with y going from -760 to -40. The end is
        // mirrored in height, so the first goes from -760 to -8 and the last from -40 to -728,
        // which makes the routes cross in the middle.
        for (float y = -760.0f; y < 0.0f; y += 40.0f) {
            found += Shared::DbAccessRoads::findObstacleRoute(town->map, {4, y}, {764, -768.0f - y}, points) ? 1 : 0;
        }
        benchmark::DoNotOptimize(points.data());
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["per_lzf"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["buildings"] = static_cast<double>(buildings.size());
    state.counters["found"] = static_cast<double>(found);
    Database::takeApart(town.get());
}
BENCHMARK(BM_ObstacleRoutesAcrossTheLargestTown)->Unit(benchmark::kMillisecond);

void BM_WallGatesOfEveryWalledTown(benchmark::State& state)
{
    std::vector<Core::RefPtr<Database::Town>> towns;
    for (std::size_t i = 0; i < dataSet().tables->towns.size(); ++i) {
        Core::RefPtr<Database::Town> town = laidTown(i);
        // The flag is added to the status word, and the bits already set are kept.
        town->status.flagWord |= Database::TownStatus::kWallBuiltFlag;
        // The built-up hull: a building at the start of each wall and outer ring.
        for (const std::uint32_t type : {2u, 3u, 4u, 18u, 19u, 20u}) {
            const std::uint16_t id = town->map.roads().getGateSlot(type);
            const Database::RoadSegment* ring = town->map.roads().presentSegment(id);
            // A town lacking this ring, or with a ring that has no points, gets no building for it
            // and is still measured.
            if (ring == nullptr || ring->points().empty()) {
                continue;
            }
            auto building = Core::makeRef<Database::Building>();
            building->plot.setFromPoseDefault(Database::Pose{ring->points()[0].x, ring->points()[0].y, 0});
            // The building carries the id of its ring as well as the position of the ring's first
            // point.
            building->road = static_cast<std::int16_t>(id);
            town->buildings.push_back(building);
        }
        // All towns are prepared and kept before the clock starts, so laying them out is not
        // timed.
        towns.push_back(town);
    }
    const double reference = lzfOfMaps();
    std::chrono::steady_clock::duration spent{};
    std::size_t placed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        placed = 0;
        for (const auto& town : towns) {
            // The gate points are made afresh for each town, so no town sees the result of the one
            // before.
            Shared::DbAccessRoads::GatePoints gates;
            placed += Shared::DbAccessRoads::wallGatePositions(*town, dataSet().tables->townMaps, 25, gates) ? 1 : 0;
            benchmark::DoNotOptimize(gates.data());
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["per_lzf"] = BenchReference::secondsPerIteration(state, spent) / reference;
    // Counts the towns for which the gate search succeeded, which can be fewer than the towns
    // searched.
    state.counters["towns"] = static_cast<double>(placed);
    for (auto& town : towns) {
        Database::takeApart(town.get());
    }
}
BENCHMARK(BM_WallGatesOfEveryWalledTown)->Unit(benchmark::kMillisecond);

} // namespace
