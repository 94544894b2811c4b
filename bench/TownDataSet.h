#pragma once
// The bundled data set's town tables for the town benchmarks, read once, and towns laid from them.
#include "database/Teardown.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "support/DataSetTownMaps.h"
#include "support/Singletons.h"

#include "BenchReference.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TownBench {

struct DataSet {
    TestSupport::FreshSingletons singletons;
    Core::RefPtr<Shared::DataMgr> tables = Core::makeRef<Shared::DataMgr>();
    std::vector<std::string> maps;

    DataSet() : maps(TestSupport::readDataSetTownMaps(*tables)) {}
};

inline DataSet& dataSet()
{
    static DataSet set;
    return set;
}

inline Core::RefPtr<Database::Town> laidTown(std::size_t index)
{
    auto town = Core::makeRef<Database::Town>();
    town->index = static_cast<std::uint8_t>(index);
    Shared::DbActionTownCreateTown::setUpTownMap(*town, dataSet().tables->townMaps);
    return town;
}

// The town with the most road segments.
inline std::size_t largestTown()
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
    return largest;
}

// One lzf compression of every town's map text.
inline double lzfOfMaps()
{
    std::vector<std::uint8_t> bytes;
    for (const std::string& map : dataSet().maps) {
        bytes.insert(bytes.end(), map.begin(), map.end());
    }
    return BenchReference::lzfCompressSeconds(bytes);
}

} // namespace TownBench
