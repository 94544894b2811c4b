#pragma once
// The bundled data set's rule tables (data/ini), built from its sources the way the generated
// cache builds them: the town list and details, a town map per town, then every other table.
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/DataMgrHandle.h"
#include "shared/Data/Files/IniValues.h"
#include "support/DataSetTownMaps.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The source's text from data/ini ("/ini/townlist.ini" is data/ini/townlist.ini).
inline std::string dataSetSource(const char* path)
{
    return TestSupport::readDataSetFile(std::string(path).substr(std::string_view("/ini/").size()));
}

inline Core::RefPtr<Shared::DataMgr> loadDataSetTables()
{
    using Shared::DataMgrHandle;
    std::array<std::string, DataMgrHandle::kSourceCount> texts;
    std::array<std::string_view, DataMgrHandle::kSourceCount> views;
    for (std::size_t source = 0; source < texts.size(); ++source) {
        texts[source] = dataSetSource(DataMgrHandle::kSourcePaths[source]);
        views[source] = texts[source];
    }
    auto data = Core::makeRef<Shared::DataMgr>();
    DataMgrHandle::readTownSources(*data, views);
    std::vector<std::string> maps;
    for (std::size_t town = 0; town < data->towns.size(); ++town) {
        maps.push_back(TestSupport::readDataSetFile(
            Shared::IniValues::name("townmap%02u.ini", static_cast<std::uint32_t>(town))));
    }
    const std::vector<std::string_view> mapViews(maps.begin(), maps.end());
    DataMgrHandle::readTownMaps(*data, mapViews);
    DataMgrHandle::readTableSources(*data, views);
    return data;
}
