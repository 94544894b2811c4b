#pragma once
// The bundled data set's town list and town maps, or all of its rule tables, read from data/ini
// into a set of rule tables. Town names go into the string database in place.
#include "core/IniDocument.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/DataMgrHandle.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Data/Files/TownListReader.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <set>
#include <vector>

namespace TestSupport {

// The text of a file in the data set's ini folder (data/ini), read whole.
std::string readDataSetFile(const std::string& name);

// Reads townlist.ini and every town's townmapNN.ini into the tables; gives the map texts.
std::vector<std::string> readDataSetTownMaps(Shared::DataMgr& tables);

// Every rule table of the data set, read as the cache's generation reads its sources.
void readDataSetRules(Shared::DataMgr& tables);

// The keys of the bundled English string table: the names a new world of the data set draws from.
std::set<std::string> shippedTextKeys();

} // namespace TestSupport
