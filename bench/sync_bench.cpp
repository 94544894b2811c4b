// The change synchronisation of a frame in a world of realistic size: four clients, each playing
// a trader, with a town open, a second town and two convoys observed; a tenth of the world's
// records changed. Collecting them and writing the action is measured beside the save form of
// as many records (counter "per_save_form"): a record's save form follows its references, so the
// reference is the world's save form scaled from all its records to the records collected.
#include "core/StringDatabase.h"
#include "database/DatabaseTypes.h"
#include "server/ClientList.h"
#include "server/ServerData.h"
#include "services/serialization/ObjectBytes.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/SyncSections.h"
#include "support/WorldGenerator.h"

#include "BenchReference.h"
#include "RecordTypes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// Every tenth record in id order, with every change bit set.
void markTenth(const std::vector<Database::Data*>& records)
{
    for (std::size_t i = 0; i < records.size(); i += 10) {
        records[i]->markChanged(0xFFFFFFFF);
    }
}

void BM_SyncFrame(benchmark::State& state)
{
    const RecordTypes types;
    const Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Server::ServerData server(*rules);
    server.sendQueue().setOwner(&server);
    server.clients().createSyncSet();
    Core::RefPtr<Database::World> generated = WorldGenerator::generate();
    server.simulation().setWorldCreator([&generated](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) {
        return Database::WorldOwner(std::move(generated));
    });
    server.simulation().createWorld(0, {});
    Database::World& world = *server.simulation().world();
    if (server.translation().size() == 0) {
        (void)server.translation().registerWorld(&world, true);
    }

    std::vector<Database::Data*> records;
    {
        std::vector<std::pair<std::uint32_t, Database::Data*>> byId;
        server.translation().forEachRecord([&](std::uint32_t id, Database::Data& record) { byId.emplace_back(id, &record); });
        std::sort(byId.begin(), byId.end());
        for (const auto& [id, record] : byId) {
            records.push_back(record);
        }
    }

    // Four players, each with its home town open, the next town and two of its convoys observed.
    std::uint8_t slot = 0;
    for (const auto& trader : world.traders()) {
        if (slot == 4 || !trader || trader->kind != Database::Trader::kHumanPlayer) {
            continue;
        }
        Shared::ClientInfo info;
        info.peerId = 100 + slot;
        server.clients().add(info);
        server.clients().linkTrader(slot, trader.get());
        Server::ClientRecord& client = *server.clients().at(slot);
        client.towns[0] = trader->homeTown;
        client.towns[1] = world.towns()[(trader->homeTown->index + 1u) % world.towns().size()];
        for (std::size_t c = 0; c < 2 && c < trader->convoys.size(); ++c) {
            client.convoys[c] = trader->convoys[c];
        }
        ++slot;
    }

    // The records one frame collects, for the reference.
    markTenth(records);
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
        markTenth(records);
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
