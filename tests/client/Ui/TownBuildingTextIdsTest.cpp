// Every text id the town's building proxies name is in both locale tables: the council's
// projects, the cellar menus, the sovereign's states, the taverns of the bundled towns and the
// bundled sciences.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

std::set<std::string> idsOf(const std::string& language)
{
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/locale/" + language + "/global.txt");
    // An unreadable file does not end the function: it returns an empty set, and every wanted id
    // is then reported as well.
    EXPECT_TRUE(file.good()) << language;
    std::set<std::string> ids;
    std::string line;
    while (std::getline(file, line)) {
        const auto equals = line.find(" = ");
        // Only the first " = " splits the line, so a text may contain another one. Comment lines
        // are dropped even if they hold the separator.
        if (!line.starts_with("#") && equals != std::string::npos) {
            ids.insert(line.substr(0, equals));
        }
    }
    return ids;
}

std::string formatted(const char* pattern, unsigned a, unsigned b = 0)
{
    // snprintf cuts an id off after 63 characters, which is ample for the patterns below. A
    // pattern with a single number ignores b.
    char id[64];
    std::snprintf(id, sizeof id, pattern, a, b);
    return id;
}

// The ids are spelled out here and not asked from the proxies, so a new id is covered only once it
// is added to this list.
std::vector<std::string> townBuildingIds()
{
    const std::string project = "ID_GUI_TOWNHALL_COUNCIL_PROJECT_";
    std::vector<std::string> ids = {project + "NO_OFFICE", project + "RANK_OK", project + "NO_RANK",
                                    project + "WALLS_UPGRADE_DESC", project + "WALLS_UPGRADE_INFO",
                                    project + "TOWER_UPGRADE_DESC"};
    const char* names[] = {"NONE",   "UPGRADE",   "INN",        "SHIPYARD",  "CHURCH",    "WALLS",   "TOWER",
                           "SCHOOL", "MINT",      "CHAPPEL",    "CATHEDRAL", "UNIVERSITY", "SHIPYARD2", "CATHEDRAL2"};
    for (const char* name : names) {
        // The upgrade project's title id uses UPGRADE, but its description and info use
        // UPGRADE_TO_TOWN; for the other names the stem is the name itself.
        const std::string stem = std::string(name) == "UPGRADE" ? "UPGRADE_TO_TOWN" : name;
        ids.insert(ids.end(), {project + name, project + stem + "_DESC", project + stem + "_INFO"});
    }
    for (unsigned n = 0; n < 31; ++n) {
        // The menu number is padded to two digits, 00 to 30; the numbers in the loops below are
        // not padded.
        ids.push_back(formatted("ID_GUI_CELLAR_MENU_%02u_TITLE", n));
        ids.push_back(formatted("ID_GUI_CELLAR_MENU_%02u_DESC", n));
    }
    for (unsigned n = 0; n < 4; ++n) {
        ids.push_back(formatted("ID_GUI_TOWNHALL_TAXRATE_FEEDBACK_%u", n));
    }
    for (unsigned n = 0; n < 5; ++n) {
        ids.push_back(formatted("ID_GUI_TOWNGATE_SOVEREIGN_STATE%u", n));
    }
    for (unsigned town = 0; town < 24; ++town) {
        ids.push_back(formatted("ID_NAME_PUB_%u", town));
    }
    // The bundled science table's branches and their levels (data/ini/gameplay.ini).
    const unsigned levels[] = {3, 2, 4, 3, 3};
    for (unsigned branch = 0; branch < std::size(levels); ++branch) {
        ids.push_back(formatted("ID_GUI_UNIVERSITY_SCIENCE_%u_NAME", branch));
        for (unsigned level = 0; level < levels[branch]; ++level) {
            // Level ids are spelled SCIENC and branch ids SCIENCE; the lookup is exact, so the
            // spellings must stay apart. Branch 1 with its 2 levels adds 1_0 and 1_1, each with a
            // name and an info.
            ids.push_back(formatted("ID_GUI_UNIVERSITY_SCIENC_%u_%u_NAME", branch, level));
            ids.push_back(formatted("ID_GUI_UNIVERSITY_SCIENC_%u_%u_INFO", branch, level));
        }
    }
    return ids;
}

TEST(TownBuildingTextIds, BothLocaleTablesHoldEveryId)
{
    const std::vector<std::string> wanted = townBuildingIds();
    for (const char* language : {"enus", "dede"}) {
        const std::set<std::string> ids = idsOf(language);
        for (const std::string& id : wanted) {
            // EXPECT rather than ASSERT lets one run list every missing id of both languages. Ids
            // that a table holds beyond the wanted ones are ignored.
            EXPECT_TRUE(ids.contains(id)) << language << ": " << id;
        }
    }
}

} // namespace
