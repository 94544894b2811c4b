// Building the navigation map of the bundled world (data/ini/map.bmp): the whole build from the
// image's bytes beside reading the image plus a plain Floyd-Warshall over the same direct edges
// (counter "per_read_floyd"), the route table beside that Floyd-Warshall alone ("per_floyd"), and
// the sight blocks apart, over reading the image ("per_read").
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/ReadBitmap24.h"

#include "BenchReference.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using BenchReference::referenceSeconds;

// Times three stages of the navigation map against work done on the same image: the route table,
// the complete build and the sight blocks. The file is loaded into memory before any clock starts,
// so reading the image means decoding bytes, not disk access. Each benchmark first measures its
// reference, then passes its own work to timed and divides the two. Those that need nodes
// beforehand get them from classify on one decoded image that they share. A file that cannot be
// opened yields an empty vector here, not an error.
std::vector<std::uint8_t> imageBytes()
{
    std::ifstream in(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "ini" / "map.bmp", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decoded on the first call and kept for the life of the program, so later callers get the same
// object without the cost.
const Shared::PixelImage& image()
{
    static const Shared::PixelImage kImage = [] {
        const std::vector<std::uint8_t> bytes = imageBytes();
        return Shared::readBitmap24(bytes.data(), bytes.size()).image;
    }();
    return kImage;
}

// The same table by Floyd-Warshall: the direct edges, then every k over every pair.
void floydWarshall(const Shared::NavMap& map, std::vector<float>& distance, std::vector<std::uint16_t>& next)
{
    const std::size_t n = map.nodes.size();
    // Refilling both tables lets the caller reuse its vectors: each reference run starts from the
    // same state and, after the first, without a new allocation.
    distance.assign(n * n, Shared::NavRouteEntry::kUnreached);
    next.assign(n * n, Shared::NavRouteEntry::kNoNode);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            if (map.hasLineOfSight(map.nodes[i], map.nodes[j])) {
                const float dx = static_cast<float>(map.nodes[j].x - map.nodes[i].x);
                const float dy = static_cast<float>(map.nodes[j].y - map.nodes[i].y);
                distance[i * n + j] = std::sqrt(dx * dx + dy * dy);
                // The first step from i towards j is j itself. Node numbers are stored in 16 bits,
                // which limits how many nodes the table can name.
                next[i * n + j] = static_cast<std::uint16_t>(j);
            }
        }
    }
    // k has to be the outermost loop: after its pass, the table holds the shortest routes whose
    // intermediate nodes are all at most k, and the next pass builds on that.
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                const float through = distance[i * n + k] + distance[k * n + j];
                if (through < distance[i * n + j]) {
                    distance[i * n + j] = through;
                    // The route to j now starts like the route to k. With edges 0-1 of length 3
                    // and 1-2 of length 4, k = 1 offers 7 for 0 to 2; if that is shorter, next for
                    // 0 to 2 becomes 1. A tie keeps the earlier route.
                    next[i * n + j] = next[i * n + k];
                }
            }
        }
    }
}

// Mean seconds per iteration of fn.
template <class F>
double timed(benchmark::State& state, F&& fn)
{
    // Summed by hand because the callers need the mean as a number to divide by their reference.
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        spent += std::chrono::steady_clock::now() - start;
    }
    return std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
}

void BM_RouteTable(benchmark::State& state)
{
    Shared::NavMapCreator map;
    // Classification happens once, outside both measurements, so the ratio compares only the two
    // ways of filling the table.
    map.classify(image());
    std::vector<float> distance;
    std::vector<std::uint16_t> next;
    const double reference = referenceSeconds([&] { floydWarshall(map, distance, next); });
    const double seconds = timed(state, [&] {
        map.buildRouteTable();
        benchmark::DoNotOptimize(map.routeTable.entries.data());
    });
    state.counters["nodes"] = static_cast<double>(map.nodes.size());
    state.counters["per_floyd"] = seconds / reference;
}
BENCHMARK(BM_RouteTable)->Unit(benchmark::kMillisecond);

void BM_NavBuild(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = imageBytes();
    Shared::NavMapCreator classified;
    // The reference needs nodes before the first timed build, so they come from a separate map.
    // This classification is not counted in the reference.
    classified.classify(image());
    std::vector<float> distance;
    std::vector<std::uint16_t> next;
    const double reference = referenceSeconds([&] {
        benchmark::DoNotOptimize(Shared::readBitmap24(bytes.data(), bytes.size()));
        floydWarshall(classified, distance, next);
    });
    const double seconds = timed(state, [&] {
        // A new map for each iteration keeps a build from reusing earlier results or storage; its
        // destruction is timed too.
        Shared::NavMapCreator map;
        benchmark::DoNotOptimize(map.buildFromBitmap(bytes.data(), bytes.size()));
        benchmark::DoNotOptimize(map.sightBlocks.bits.data());
    });
    state.counters["per_read_floyd"] = seconds / reference;
}
BENCHMARK(BM_NavBuild)->Unit(benchmark::kMillisecond);

void BM_SightBlocks(benchmark::State& state)
{
    Shared::NavMapCreator map;
    map.classify(image());
    const std::vector<std::uint8_t> bytes = imageBytes();
    const double reference = referenceSeconds([&] { benchmark::DoNotOptimize(Shared::readBitmap24(bytes.data(), bytes.size())); });
    std::size_t hidden = 0;
    const double seconds = timed(state, [&] {
        map.sightBlocks.compute(map);
        // Reset for each iteration, so the counter reports one count and not a sum. The loops test
        // ordered pairs, a block with itself included: 4 blocks would make 16 tests. Their time is
        // part of the measurement.
        hidden = 0;
        for (std::uint32_t a = 0; a < map.sightBlocks.blockCount(); ++a) {
            for (std::uint32_t b = 0; b < map.sightBlocks.blockCount(); ++b) {
                hidden += map.sightBlocks.test(a, b) ? 0 : 1;
            }
        }
    });
    state.counters["hidden_pairs"] = static_cast<double>(hidden);
    state.counters["per_read"] = seconds / reference;
}
// One fixed iteration, so per_read rests on a single sample.
BENCHMARK(BM_SightBlocks)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
