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
    auto data = Core::makeRef<Shared::DataMgr>();
    TestSupport::readDataSetRules(*data);
    return data;
}
