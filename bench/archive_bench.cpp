// Writing and reading back a graph of 100,000 small records: a ledger holding every entry and
// a hundred towns; each entry refers to the entry before it and to its town.
#include "core/StringDatabase.h"
#include "database/Teardown.h"
#include "platform/kit/SingletonList.h"
#include "services/serialization/ObjectBytes.h"
#include "services/serialization/TypeLibrary.h"
#include "support/SampleRecords.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 100000;
constexpr int kTowns = 100;

struct Setup {
    Setup()
    {
        Serialization::TypeLibrary::install(new Serialization::TypeLibrary());
        Samples::registerSampleRecords(*Serialization::TypeLibrary::instance());
        Core::StringDatabase::singletonRecord().instance = new Core::StringDatabase();
    }
    ~Setup()
    {
        Serialization::TypeLibrary::install(nullptr)->removeReference();
        static_cast<Core::StringDatabase*>(Core::StringDatabase::singletonRecord().instance)->removeReference();
        Core::StringDatabase::singletonRecord().instance = nullptr;
    }
};

void BM_SaveRecordGraph(benchmark::State& state)
{
    Setup setup;
    Core::RefPtr<Samples::Ledger> ledger = Samples::makeLedger(kTowns, kEntries);
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        Serialization::saveObjectToBytes(bytes, ledger.get());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * (kEntries + kTowns + 1));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    Database::takeApart(ledger.get());
}
BENCHMARK(BM_SaveRecordGraph)->Unit(benchmark::kMillisecond);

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
    for (auto _ : state) {
        Core::RefPtr<Samples::Ledger> loaded;
        if constexpr (kMode == Serialization::ReadMode::Checked) {
            if (!Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded).ok()) {
                state.SkipWithError("refused");
                break;
            }
        } else {
            Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded);
        }
        state.PauseTiming();
        if (loaded->entries.size() != kEntries) {
            state.SkipWithError("lost entries");
        }
        Database::takeApart(loaded.get());
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kEntries + kTowns + 1));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadRecordGraph<Serialization::ReadMode::Fatal>)->Unit(benchmark::kMillisecond)->Name("BM_LoadRecordGraph/game_data");
BENCHMARK(BM_LoadRecordGraph<Serialization::ReadMode::Checked>)->Unit(benchmark::kMillisecond)->Name("BM_LoadRecordGraph/checked");

} // namespace
