// Saving and loading a world of realistic size (the tests' generator: 40 towns of 50 buildings,
// 4 players with their player data, 500 convoys of 3 ships, 2,000 events). Beside each run, on
// the same bytes and in the same run: a plain copy ("per_copy" is the archive's time over it)
// and an lzf pass, compressing for the save and decompressing for the loads ("per_lzf").
// "bytes" is the size of the saved world; the bytes per second are the archive's throughput.
#include "core/StringDatabase.h"
#include "database/DatabaseTypes.h"
#include "database/World/World.h"
#include "services/serialization/ObjectBytes.h"
#include "services/serialization/TypeLibrary.h"
#include "support/WorldGenerator.h"

#include "BenchReference.h"
#include "RecordTypes.h"
#include "LoadInMode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using BenchReference::lzfCompressSeconds;
using BenchReference::lzfDecompressSeconds;
using BenchReference::referenceSeconds;
using BenchReference::secondsPerIteration;

double copySeconds(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> copy(bytes.size());
    return referenceSeconds([&] {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    });
}

void report(benchmark::State& state, std::chrono::steady_clock::duration spent, const std::vector<std::uint8_t>& bytes,
            double lzfSeconds)
{
    const double seconds = secondsPerIteration(state, spent);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["per_copy"] = seconds / copySeconds(bytes);
    state.counters["per_lzf"] = seconds / lzfSeconds;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

std::vector<std::uint8_t> savedWorld()
{
    std::vector<std::uint8_t> bytes;
    Core::RefPtr<Database::World> world = WorldGenerator::generate();
    Serialization::saveObjectToBytes(bytes, world.get());
    world->destroyContents();
    return bytes;
}

void BM_SaveWorld(benchmark::State& state)
{
    const RecordTypes types;
    Core::RefPtr<Database::World> world = WorldGenerator::generate();
    std::vector<std::uint8_t> bytes;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Serialization::saveObjectToBytes(bytes, world.get());
        benchmark::DoNotOptimize(bytes.data());
        spent += std::chrono::steady_clock::now() - start;
    }
    report(state, spent, bytes, lzfCompressSeconds(bytes));
    world->destroyContents();
}
BENCHMARK(BM_SaveWorld)->Unit(benchmark::kMillisecond);

template <Serialization::ReadMode kMode>
void BM_LoadWorld(benchmark::State& state)
{
    const RecordTypes types;
    const std::vector<std::uint8_t> bytes = savedWorld();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Core::RefPtr<Database::World> loaded;
        if (!BenchLoad::loadInMode<kMode>(bytes, loaded)) {
            state.SkipWithError("refused");
            break;
        }
        spent += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        if (loaded->towns().size() != WorldGenerator::Size{}.towns) {
            state.SkipWithError("lost towns");
        }
        loaded->destroyContents();
        loaded.reset();
        state.ResumeTiming();
    }
    report(state, spent, bytes, lzfDecompressSeconds(bytes));
}
BENCHMARK(BM_LoadWorld<Serialization::ReadMode::Fatal>)->Unit(benchmark::kMillisecond)->Name("BM_LoadWorld/game_data");
BENCHMARK(BM_LoadWorld<Serialization::ReadMode::Checked>)->Unit(benchmark::kMillisecond)->Name("BM_LoadWorld/checked");

} // namespace
