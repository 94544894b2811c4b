// The rule tables of the bundled world (data/ini): generating the cache "/ini/constdata.dat" from
// the ini texts and the town maps (parsing, the table readers, writing the cache) and loading the
// tables from the cache. The reference, measured in the same run: parsing the same ini texts into documents; the
// counter "per_parse" is the measured time over it.
#include "core/IniDocument.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/DataMgrHandle.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/SharedTypes.h"

#include "BenchReference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using BenchReference::referenceSeconds;

using Shared::DataMgr;
using Shared::DataMgrHandle;

// Times two jobs on the rule tables against one yardstick. Setup installs the process-wide type
// library and string database, then holds the ini texts and town maps in memory, so reading them
// from disk stays outside the timing. generate() builds fresh tables from those texts and returns
// the cache bytes; BM_GenerateConstData times that call, while BM_LoadConstData makes the bytes
// once and times reading them back. Both divide their seconds per iteration by parseSeconds(). The
// views point into strings of the same Setup, so it has to stay in place while they are used.
struct Setup {
    Setup()
    {
        Serialization::TypeLibrary::replaceInstance(Core::makeRef<Serialization::TypeLibrary>().get());
        Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());
        Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
        for (std::size_t i = 0; i < DataMgrHandle::kSourceCount; ++i) {
            // A source that does not exist leaves its view with a null data pointer, which
            // parseSeconds() tests; an empty file still gets a non-null view of length 0.
            if (std::optional<std::string> text = readFile(DataMgrHandle::kSourcePaths[i])) {
                texts[i] = std::move(*text);
                views[i] = texts[i];
            }
        }
        // Maps are numbered from 0 without gaps: the first number with no file ends the list.
        for (int town = 0;; ++town) {
            std::optional<std::string> text = readFile(Shared::IniValues::name(DataMgrHandle::kTownMapPath, town));
            if (!text) {
                break;
            }
            townMaps.push_back(std::move(*text));
        }
        // The views are taken only after the last push_back, because a growing vector moves its
        // strings and would leave earlier views dangling.
        townMapViews.assign(townMaps.begin(), townMaps.end());
    }
    ~Setup()
    {
        Serialization::TypeLibrary::replaceInstance(nullptr);
        Core::StringDatabase::replaceInstance(nullptr);
    }

    std::vector<std::uint8_t> generate() const
    {
        auto data = Core::RefPtr<DataMgr>::adopt(new DataMgr());
        DataMgrHandle::readTownSources(*data, views);
        // span::first() must not ask for more than the span holds, and maps beyond the number of
        // towns are left out: 30 maps for 26 towns pass the first 26. The towns therefore have to
        // be read before this line.
        DataMgrHandle::readTownMaps(*data, std::span(townMapViews).first(std::min(townMapViews.size(), data->towns.size())));
        DataMgrHandle::readTableSources(*data, views);
        return data->saveCache();
    }

    // A file of data/ by its tree path; none when it does not exist.
    static std::optional<std::string> readFile(const std::string& path)
    {
        // The leading slash is cut off because joining an absolute path would discard the folders
        // to its left.
        std::ifstream in(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / path.substr(1), std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::array<std::string, DataMgrHandle::kSourceCount> texts;
    std::array<std::string_view, DataMgrHandle::kSourceCount> views{};
    std::vector<std::string> townMaps;
    std::vector<std::string_view> townMapViews;
};

double parseSeconds(const Setup& setup)
{
    return referenceSeconds([&] {
        Core::IniDocument document;
        for (const std::string_view text : setup.views) {
            if (text.data() != nullptr) {
                document.parse(text.size(), text.data());
                benchmark::DoNotOptimize(document.sections().size());
            }
        }
        for (const std::string_view text : setup.townMapViews) {
            // Each town map is parsed into a cleared document, while the source texts above follow
            // one another into the same one.
            document.clear();
            document.parse(text.size(), text.data());
            benchmark::DoNotOptimize(document.sections().size());
        }
    });
}

double secondsPerIteration(const benchmark::State& state, std::chrono::steady_clock::duration spent)
{
    return std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
}

void BM_GenerateConstData(benchmark::State& state)
{
    Setup setup;
    std::chrono::steady_clock::duration spent{};
    std::size_t size = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::uint8_t> bytes = setup.generate();
        benchmark::DoNotOptimize(bytes.data());
        // The clock stops before the returned buffer is freed at the end of the loop body.
        spent += std::chrono::steady_clock::now() - start;
        size = bytes.size();
    }
    state.counters["per_parse"] = secondsPerIteration(state, spent) / parseSeconds(setup);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_GenerateConstData)->Unit(benchmark::kMicrosecond);

void BM_LoadConstData(benchmark::State& state)
{
    Setup setup;
    const std::vector<std::uint8_t> bytes = setup.generate();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        auto data = Core::RefPtr<DataMgr>::adopt(new DataMgr());
        const auto start = std::chrono::steady_clock::now();
        data->loadCache(bytes.data(), bytes.size(), DataMgr::kCachePath);
        spent += std::chrono::steady_clock::now() - start;
        // A load that yields no towns is reported as an error instead of a very fast time; a
        // range-based benchmark loop has to be left by an explicit break.
        if (data->towns.empty()) {
            state.SkipWithError("no towns");
            break;
        }
    }
    state.counters["per_parse"] = secondsPerIteration(state, spent) / parseSeconds(setup);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadConstData)->Unit(benchmark::kMicrosecond);

} // namespace
