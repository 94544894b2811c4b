// The change synchronisation of a frame in a world of realistic size: four clients, each playing
// a trader, with a town open, a second town and two convoys observed; a tenth of the world's
// records changed. Collecting them and writing the action is measured beside the save form of
// as many records (counter "per_save_form"): a record's save form follows its references, so the
// reference is the world's save form scaled from all its records to the records collected.
#include "core/StringDatabase.h"
#include "database/DatabaseTypes.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "services/serialization/ObjectBytes.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/SyncSections.h"
#include "support/WorldGenerator.h"

#include "BenchReference.h"
#include "RecordTypes.h"
#include "SyncBenchServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

void BM_SyncFrame(benchmark::State& state)
{
    SyncBenchServer bench;
    Server::ServerData& server = bench.server;
    Database::World& world = bench.world();
    const std::vector<Database::Data*>& records = bench.records;

    // The records one frame collects, for the reference.
    bench.markTenth();
    server.clients().syncChanges();
    std::vector<Core::RefPtr<Database::Data>> collected;
    Shared::forEachSyncSection([&]<class Section, std::size_t>() {
        if constexpr (Section::kListed) {
            for (const auto& record : server.clients().syncSet()->template records<typename Section::Record>()) {
                collected.emplace_back(record.get());
            }
        }
    });
    std::vector<std::uint8_t> stream;
    server.sendQueue().flush(stream);
    std::vector<std::uint8_t> saved;
    const double worldSave = BenchReference::referenceSeconds([&] {
        Serialization::saveObjectToBytes(saved, &world);
        benchmark::DoNotOptimize(saved.data());
    });
    const double reference = worldSave * static_cast<double>(collected.size()) / static_cast<double>(records.size());

    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        bench.markTenth();
        stream.clear();
        const auto start = std::chrono::steady_clock::now();
        server.clients().syncChanges();
        server.sendQueue().flush(stream);
        spent += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(stream.data());
    }
    state.counters["records"] = static_cast<double>(collected.size());
    state.counters["bytes"] = static_cast<double>(stream.size());
    state.counters["per_save_form"] = BenchReference::secondsPerIteration(state, spent) / reference;
    server.clients().clear();
    server.sendQueue().clear();
    server.simulation().dropWorld();
}
BENCHMARK(BM_SyncFrame)->Unit(benchmark::kMicrosecond);

} // namespace
