// Town maps of the bundled data set: every town's network, areas and plots laid from the rule
// tables (setUpTownMap), and the placement check over a grid of plots on the town with the most
// roads; both beside compressing the town's map text with lzf (counter "per_lzf").
#include "core/IniDocument.h"
#include "database/CollisionBox.h"
#include "database/Teardown.h"
#include "database/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/DataMgrHandle.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Data/Files/TownListReader.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Roads/Placement.h"
#include "support/Singletons.h"

#include "BenchReference.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using BenchReference::referenceSeconds;

std::string dataFile(const std::string& name)
{
    std::ifstream in(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "ini" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DataSet {
    TestSupport::FreshSingletons singletons;
    Core::RefPtr<Shared::DataMgr> tables = Core::makeRef<Shared::DataMgr>();
    std::vector<std::string> maps;

    DataSet()
    {
        Core::IniDocument list;
        const std::string text = dataFile("townlist.ini");
        list.parse(text.size(), text.c_str());
        Shared::TownListReader::readTownList(*tables, Shared::IniValues(list));
        for (std::size_t town = 0; town < tables->towns.size(); ++town) {
            maps.push_back(dataFile(Shared::IniValues::name("townmap%02u.ini", static_cast<std::uint32_t>(town))));
        }
        const std::vector<std::string_view> views(maps.begin(), maps.end());
        Shared::DataMgrHandle::readTownMaps(*tables, views);
    }
};

DataSet& dataSet()
{
    static DataSet set;
    return set;
}

Core::RefPtr<Database::Town> laidTown(std::size_t index)
{
    auto town = Core::makeRef<Database::Town>();
    town->index = static_cast<std::uint8_t>(index);
    Shared::DbActionTownCreateTown::setUpTownMap(*town, dataSet().tables->townMaps);
    return town;
}

double lzfOfMaps()
{
    std::vector<std::uint8_t> bytes;
    for (const std::string& map : dataSet().maps) {
        bytes.insert(bytes.end(), map.begin(), map.end());
    }
    return BenchReference::lzfCompressSeconds(bytes);
}

void BM_SetUpEveryTownMap(benchmark::State& state)
{
    const std::size_t towns = dataSet().tables->towns.size();
    const double reference = lzfOfMaps();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < towns; ++i) {
            Core::RefPtr<Database::Town> town = laidTown(i);
            benchmark::DoNotOptimize(town->map.roads().segmentCount());
            Database::takeApart(town.get());
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["per_lzf"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["towns"] = static_cast<double>(towns);
}
BENCHMARK(BM_SetUpEveryTownMap)->Unit(benchmark::kMillisecond);

void BM_PlacementGridOnTheLargestTown(benchmark::State& state)
{
    std::size_t largest = 0;
    std::size_t most = 0;
    for (std::size_t i = 0; i < dataSet().tables->towns.size(); ++i) {
        Core::RefPtr<Database::Town> town = laidTown(i);
        if (town->map.roads().segmentCount() > most) {
            most = town->map.roads().segmentCount();
            largest = i;
        }
        Database::takeApart(town.get());
    }
    Core::RefPtr<Database::Town> town = laidTown(largest);
    const Shared::DbAccessRoads::PlacementRules rules{dataSet().tables->townMaps, dataSet().tables->tradeSystem};
    constexpr float kStep = 12.0f;
    std::vector<Database::CollisionBox> plots;
    for (float x = 0; x + kStep <= 768.0f; x += kStep) {
        for (float y = -768.0f; y + kStep <= 0.0f; y += kStep) {
            Database::CollisionBox box;
            box.setFromPoseDefault(Database::Pose{x, y, 0.0f});
            plots.push_back(box);
        }
    }
    const double reference = lzfOfMaps();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::int32_t sum = 0;
        for (const auto& box : plots) {
            sum += Shared::DbAccessRoads::checkBuildingPlacement(36, *town, box, rules);
        }
        benchmark::DoNotOptimize(sum);
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["per_lzf"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["plots"] = static_cast<double>(plots.size());
    state.counters["segments"] = static_cast<double>(most);
    Database::takeApart(town.get());
}
BENCHMARK(BM_PlacementGridOnTheLargestTown)->Unit(benchmark::kMillisecond);

} // namespace
