// Writing and reading back a graph of 100,000 small records: a ledger holding every entry and
// a hundred towns; each entry refers to the entry before it and to its town, each town back
// to the ledger. (A record's count is 16 bits: no record is referenced 100,000 times.)
#include "core/StringDatabase.h"
#include "database/Dataset.h"
#include "database/RecordArray.h"
#include "database/RecordForms.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/ObjectBytes.h"
#include "services/serialization/TypeLibrary.h"

#include <benchmark/benchmark.h>

namespace {

using Database::BinaryInArchive;
using Database::BinaryOutArchive;

constexpr int kEntries = 100000;
constexpr int kTowns = 100;

class Ledger;

class Town : public Database::Dataset {
public:
    static constexpr std::uint32_t kTypeVersion = 0;

    void saveBody(BinaryOutArchive& out, std::uint32_t) const
    {
        Database::saveHead(out, *this);
        Database::saveReference(out, ledger);
    }
    void loadBody(BinaryInArchive& in, std::uint32_t)
    {
        Database::loadHead(in, *this);
        Database::loadReference(in, ledger);
    }
    void dropReferences() { ledger.reset(); }

    Core::RefPtr<Ledger> ledger;
};

class Entry : public Database::Dataset {
public:
    static constexpr std::uint32_t kTypeVersion = 1;

    void saveBody(BinaryOutArchive& out, std::uint32_t) const
    {
        Database::saveHead(out, *this);
        out.saveScalar(amount);
        out.saveScalar(price);
        out.saveScalar(good);
        Database::saveReference(out, previous);
        Database::saveReference(out, town);
    }
    void loadBody(BinaryInArchive& in, std::uint32_t)
    {
        Database::loadHead(in, *this);
        amount = in.loadScalar<std::uint32_t>();
        price = in.loadScalar<float>();
        good = in.loadScalar<std::uint16_t>();
        Database::loadReference(in, previous);
        Database::loadReference(in, town);
    }
    void dropReferences();

    std::uint32_t amount = 0;
    float price = 0;
    std::uint16_t good = 20;
    Core::RefPtr<Entry> previous;
    Core::RefPtr<Town> town;
};

class Ledger : public Database::Dataset {
public:
    static constexpr std::uint32_t kTypeVersion = 0;

    void saveBody(BinaryOutArchive& out, std::uint32_t) const
    {
        Database::saveHead(out, *this);
        Database::saveReferences(out, towns);
        Database::saveReferences(out, entries);
    }
    void loadBody(BinaryInArchive& in, std::uint32_t)
    {
        Database::loadHead(in, *this);
        Database::loadReferences(in, towns);
        Database::loadReferences(in, entries);
    }
    void dropReferences()
    {
        towns.clear();
        entries.clear();
    }

    // Takes the graph apart: counting alone never frees it.
    void takeApart()
    {
        for (const auto& entry : entries) {
            entry->dropReferences();
        }
        for (const auto& town : towns) {
            town->dropReferences();
        }
        dropReferences();
    }

    Database::RecordArray<Town> towns;
    Database::RecordArray<Entry> entries;
};

void Entry::dropReferences()
{
    previous.reset();
    town.reset();
}

struct Setup {
    Setup()
    {
        Serialization::TypeLibrary::replaceInstance(Core::makeRef<Serialization::TypeLibrary>().get());
        Serialization::TypeLibrary::instance()->registerType<Ledger>("Ledger");
        Serialization::TypeLibrary::instance()->registerType<Entry>("Entry");
        Serialization::TypeLibrary::instance()->registerType<Town>("Town");
    }
    ~Setup() { Serialization::TypeLibrary::replaceInstance(nullptr); }
};

Core::RefPtr<Ledger> makeLedger()
{
    auto ledger = Core::makeRef<Ledger>();
    ledger->setId(1);
    for (int i = 0; i < kTowns; ++i) {
        auto town = Core::makeRef<Town>();
        town->setId(static_cast<std::uint32_t>(2 + i));
        town->ledger = ledger.get();
        ledger->towns.push_back(std::move(town));
    }
    ledger->entries.reserve(kEntries);
    Entry* previous = nullptr;
    for (int i = 0; i < kEntries; ++i) {
        auto entry = Core::makeRef<Entry>();
        entry->setId(static_cast<std::uint32_t>(2 + kTowns + i));
        entry->amount = static_cast<std::uint32_t>(i * 3);
        entry->price = static_cast<float>(i) * 0.5f;
        entry->good = static_cast<std::uint16_t>(i % 20);
        entry->previous = previous;
        entry->town = ledger->towns[static_cast<std::size_t>(i % kTowns)].get();
        previous = entry.get();
        ledger->entries.push_back(std::move(entry));
    }
    return ledger;
}

void BM_SaveRecordGraph(benchmark::State& state)
{
    Setup setup;
    Core::RefPtr<Ledger> ledger = makeLedger();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        Serialization::saveObjectToBytes(bytes, ledger.get());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * (kEntries + kTowns + 1));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    ledger->takeApart();
}
BENCHMARK(BM_SaveRecordGraph)->Unit(benchmark::kMillisecond);

template <Serialization::ReadMode kMode>
void BM_LoadRecordGraph(benchmark::State& state)
{
    Setup setup;
    std::vector<std::uint8_t> bytes;
    {
        Core::RefPtr<Ledger> ledger = makeLedger();
        Serialization::saveObjectToBytes(bytes, ledger.get());
        ledger->takeApart();
    }
    for (auto _ : state) {
        Core::RefPtr<Ledger> loaded;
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
        loaded->takeApart();
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kEntries + kTowns + 1));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadRecordGraph<Serialization::ReadMode::Fatal>)->Unit(benchmark::kMillisecond)->Name("BM_LoadRecordGraph/game_data");
BENCHMARK(BM_LoadRecordGraph<Serialization::ReadMode::Checked>)->Unit(benchmark::kMillisecond)->Name("BM_LoadRecordGraph/checked");

} // namespace
