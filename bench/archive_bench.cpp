// Writing and reading back a graph of 100,000 small records: a ledger holding every entry and
// a hundred towns; each entry refers to the entry before it and to its town. The reference,
// measured in the same run on the same bytes: compressing them with lzf (for saving) and
// decompressing them (for loading); the counter "per_lzf" is the archive's time over it.
#include "core/StringDatabase.h"
#include "database/Teardown.h"
#include "platform/kit/SingletonList.h"
#include "services/serialization/Archives/Binary/LittleEndian.h"
#include "services/serialization/ObjectBytes.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/DbAction/ActionWriter.h"
#include "support/SampleRecords.h"

#include "BenchReference.h"
#include "LoadInMode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using BenchReference::lzfCompressSeconds;
using BenchReference::lzfDecompressSeconds;
using BenchReference::secondsPerIteration;

constexpr int kEntries = 100000;
constexpr int kTowns = 100;

struct Setup {
    Setup()
    {
        Serialization::TypeLibrary::replaceInstance(Core::makeRef<Serialization::TypeLibrary>().get());
        Samples::registerSampleRecords(*Serialization::TypeLibrary::instance());
        Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
    }
    ~Setup()
    {
        Serialization::TypeLibrary::replaceInstance(nullptr);
        Core::StringDatabase::replaceInstance(nullptr);
    }
};

void BM_SaveRecordGraph(benchmark::State& state)
{
    Setup setup;
    Core::RefPtr<Samples::Ledger> ledger = Samples::makeLedger(kTowns, kEntries);
    std::vector<std::uint8_t> bytes;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Serialization::saveObjectToBytes(bytes, ledger.get());
        benchmark::DoNotOptimize(bytes.data());
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["per_lzf"] = secondsPerIteration(state, spent) / lzfCompressSeconds(bytes);
    state.SetItemsProcessed(state.iterations() * (kEntries + kTowns + 1));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    Database::takeApart(ledger.get());
}
BENCHMARK(BM_SaveRecordGraph)->Unit(benchmark::kMillisecond);

// Many small archives, as an action queue makes one per flush: each writes a few fields of one
// small action into a fresh stream. per_append compares a flush with appending the same fields
// to the stream by hand, so what the archive costs beyond its bytes shows.
constexpr int kFlushes = 1000;

void BM_SmallArchives(benchmark::State& state)
{
    std::vector<std::uint8_t> stream;
    const auto flushThroughArchive = [&stream](int i) {
        stream.clear();
        Shared::ActionWriter out(stream);
        out.u8(7);
        out.u32(static_cast<std::uint32_t>(i));
        out.u32(0x12345678u);
        out.f32(1.5f);
        out.u16(3);
    };
    const auto append = [&stream](auto value) {
        unsigned char bytes[sizeof(value)];
        Serialization::encodeLittleEndian(value, bytes);
        stream.insert(stream.end(), bytes, bytes + sizeof(value));
    };
    const auto appendByHand = [&stream, &append](int i) {
        stream.clear();
        append(std::uint8_t{7});
        append(static_cast<std::uint32_t>(i));
        append(std::uint32_t{0x12345678u});
        append(1.5f);
        append(std::uint16_t{3});
    };
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFlushes; ++i) {
            flushThroughArchive(i);
            benchmark::DoNotOptimize(stream.data());
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    const double byHand = BenchReference::referenceSeconds([&] {
        for (int i = 0; i < kFlushes; ++i) {
            appendByHand(i);
            benchmark::DoNotOptimize(stream.data());
        }
    });
    state.counters["per_append"] = secondsPerIteration(state, spent) / byHand;
    state.SetItemsProcessed(state.iterations() * kFlushes);
}
BENCHMARK(BM_SmallArchives)->Unit(benchmark::kMicrosecond);

template <Serialization::ReadMode kMode>
void BM_LoadRecordGraph(benchmark::State& state)
{
    Setup setup;
    std::vector<std::uint8_t> bytes;
    {
        Core::RefPtr<Samples::Ledger> ledger = Samples::makeLedger(kTowns, kEntries);
        Serialization::saveObjectToBytes(bytes, ledger.get());
        Database::takeApart(ledger.get());
    }
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Core::RefPtr<Samples::Ledger> loaded;
        if (!BenchLoad::loadInMode<kMode>(bytes, loaded)) {
            state.SkipWithError("refused");
            break;
        }
        spent += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        if (loaded->entries.size() != kEntries) {
            state.SkipWithError("lost entries");
        }
        Database::takeApart(loaded.get());
        loaded.reset();
        state.ResumeTiming();
    }
    state.counters["per_lzf"] = secondsPerIteration(state, spent) / lzfDecompressSeconds(bytes);
    state.SetItemsProcessed(state.iterations() * (kEntries + kTowns + 1));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadRecordGraph<Serialization::ReadMode::Fatal>)->Unit(benchmark::kMillisecond)->Name("BM_LoadRecordGraph/game_data");
BENCHMARK(BM_LoadRecordGraph<Serialization::ReadMode::Checked>)->Unit(benchmark::kMillisecond)->Name("BM_LoadRecordGraph/checked");

} // namespace
