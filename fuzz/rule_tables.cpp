// The rule tables are built from ini files that players change by hand. One source at a time is
// the fuzzer's input, over the bundled data set: the first byte picks the source (one of the
// build's sources, or a town map), the rest is its text. The tables built must save as the
// cache, and the cache must load again to the same bytes. A town list of more than 255 towns
// is a fatal report of the data's own and is not read.
#include "DataSetTables.h"
#include "TypeSetup.h"

#include "core/IniDocument.h"
#include "core/StringDatabase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Shared::DataMgr;
using Shared::DataMgrHandle;

constexpr std::size_t kTownMapSelector = DataMgrHandle::kSourceCount;
constexpr std::size_t kSelectors = DataMgrHandle::kSourceCount + 1;
// The town maps but the one that is the input: a market place of one point.
constexpr std::string_view kSmallTownMap = "[TownMap]\nmarket0_pos0 = 1,0,2,1,0,0\n";

std::array<std::string, DataMgrHandle::kSourceCount>* g_sources = nullptr;

void checkCacheRoundTrip(const DataMgr& tables)
{
    if (tables.towns.empty() || tables.towns.size() > DataMgr::kMaxTowns) {
        return; // fatal reports of the load
    }
    const std::vector<std::uint8_t> once = tables.saveCache();
    auto loaded = Core::makeRef<DataMgr>();
    loaded->loadCache(once.data(), once.size(), DataMgr::kCachePath);
    if (loaded->saveCache() != once) {
        __builtin_trap(); // what the build writes, the load must take whole
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    installRuleTableTypes();
    g_sources = new std::array<std::string, DataMgrHandle::kSourceCount>();
    for (std::size_t source = 0; source < g_sources->size(); ++source) {
        (*g_sources)[source] = dataSetSource(DataMgrHandle::kSourcePaths[source]);
        if ((*g_sources)[source].empty()) {
            __builtin_trap(); // the data set was not found
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::size_t selector = data[0] % kSelectors;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    // Interned names of one input are not kept for the next.
    Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());

    std::array<std::string_view, DataMgrHandle::kSourceCount> sources;
    for (std::size_t source = 0; source < sources.size(); ++source) {
        sources[source] = (*g_sources)[source];
    }
    if (selector < DataMgrHandle::kSourceCount) {
        sources[selector] = text;
    }
    if (selector == 0) {
        Core::IniDocument document;
        document.parse(text.size(), text.data());
        if (Shared::IniValues(document).uintValue("Data", "towns", 0) > DataMgr::kMaxTowns) {
            return 0;
        }
    }

    auto tables = Core::makeRef<DataMgr>();
    DataMgrHandle::readTownSources(*tables, sources);
    std::vector<std::string_view> maps(tables->towns.size(), kSmallTownMap);
    if (selector == kTownMapSelector && !maps.empty()) {
        maps[data[1] % maps.size()] = text;
    }
    DataMgrHandle::readTownMaps(*tables, maps);
    // Of the other sources only the input is read (a missing source is passed over); the town
    // list also reads the highways, whose routes are its countryways.
    std::array<std::string_view, DataMgrHandle::kSourceCount> tableSources{};
    if (selector == 0) {
        tableSources.back() = sources.back();
    } else if (selector > 1 && selector < DataMgrHandle::kSourceCount) {
        tableSources[selector] = text;
    }
    DataMgrHandle::readTableSources(*tables, tableSources);
    checkCacheRoundTrip(*tables);
    return 0;
}
