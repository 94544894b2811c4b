/*
 * Loads the source tree's data files into rule tables through the program's own readers, and lists
 * the keys of the English text table. The town list has to be read before the town maps, because
 * the number of towns decides how many map files are opened. The readers are given string views,
 * so the texts behind them stay alive in local containers during the calls.
 */
#include "support/DataSetTownMaps.h"

namespace TestSupport {

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps line endings
// as they are on disk.
std::string readDataSetFile(const std::string& name)
{
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> readDataSetTownMaps(Shared::DataMgr& tables)
{
    Core::IniDocument list;
    const std::string listText = readDataSetFile("townlist.ini");
    list.parse(listText.size(), listText.c_str());
    Shared::TownListReader::readTownList(tables, Shared::IniValues(list));
    std::vector<std::string> maps;
    for (std::size_t town = 0; town < tables.towns.size(); ++town) {
        // The town's position in the list picks the file: town 3 reads townmap03.ini.
        maps.push_back(readDataSetFile(Shared::IniValues::name("townmap%02u.ini", static_cast<std::uint32_t>(town))));
    }
    // Views are taken only once all the maps are loaded; growing the vector earlier would move the
    // strings and leave views dangling.
    const std::vector<std::string_view> views(maps.begin(), maps.end());
    Shared::DataMgrHandle::readTownMaps(tables, views);
    return maps;
}

void readDataSetRules(Shared::DataMgr& tables)
{
    std::array<std::string, Shared::DataMgrHandle::kSourceCount> texts;
    std::array<std::string_view, Shared::DataMgrHandle::kSourceCount> views;
    for (std::size_t source = 0; source < texts.size(); ++source) {
        // "/ini/townlist.ini" is data/ini/townlist.ini.
        texts[source] = readDataSetFile(
            std::string(Shared::DataMgrHandle::kSourcePaths[source]).substr(std::string_view("/ini/").size()));
        // Safe to view at once, since the array of texts never reallocates and each text is
        // already in its final place.
        views[source] = texts[source];
    }
    Shared::DataMgrHandle::readTownSources(tables, views);
    std::vector<std::string> maps;
    for (std::size_t town = 0; town < tables.towns.size(); ++town) {
        maps.push_back(readDataSetFile(Shared::IniValues::name("townmap%02u.ini", static_cast<std::uint32_t>(town))));
    }
    const std::vector<std::string_view> mapViews(maps.begin(), maps.end());
    Shared::DataMgrHandle::readTownMaps(tables, mapViews);
    Shared::DataMgrHandle::readTableSources(tables, views);
}

std::set<std::string> shippedTextKeys()
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/locale/enus/global.txt", std::ios::binary);
    std::set<std::string> keys;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t at = line.find(" = ");
        // Lines without the separator are skipped. The first one splits the line, so "A = b = c"
        // gives the key "A".
        if (at != std::string::npos) {
            keys.insert(line.substr(0, at));
        }
    }
    return keys;
}

} // namespace TestSupport
