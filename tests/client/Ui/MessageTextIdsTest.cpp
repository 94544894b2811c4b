// Every text id the chronicle lines, the user messages, the advisor hints and the name, date and
// amount texts name is in both locale tables, and the name families count names in every region.
#include "shared/Names/NameMgr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the real locale tables against ids listed by hand and against the name manager's own
// count of names. One helper reads a language's table into a set of ids, and both tests query such
// a set, first with the two id lists and then through a callback that lets the name manager probe
// for keys. Texts themselves aren't compared, just the presence of their ids. An id that the code
// starts to use has to be added to one of the lists here, or its absence from a table goes
// unnoticed.
const std::vector<std::string> kIds = {
    "ID_ADVISOR_HINT_CONVOY", "ID_ADVISOR_HINT_TOWN_00", "ID_ADVISOR_HINT_TOWN_01", "ID_CHRONICLE_01",
    "ID_CHRONICLE_02", "ID_CHRONICLE_03", "ID_CHRONICLE_04", "ID_CHRONICLE_05",
    "ID_CHRONICLE_08", "ID_CHRONICLE_09", "ID_CHRONICLE_10", "ID_CHRONICLE_11", "ID_CHRONICLE_21", "ID_CHRONICLE_35",
    "ID_CHRONICLE_36", "ID_CHRONICLE_37", "ID_CHRONICLE_38_1", "ID_CHRONICLE_38_2", "ID_CHRONICLE_38_3",
    "ID_CHRONICLE_39", "ID_CHRONICLE_40", "ID_CHRONICLE_41", "ID_CHRONICLE_47", "ID_CHRONICLE_48", "ID_CHRONICLE_49",
    "ID_CHRONICLE_50", "ID_CHRONICLE_51", "ID_CHRONICLE_52", "ID_CHRONICLE_53", "ID_CHRONICLE_54", "ID_CHRONICLE_55",
    "ID_CHRONICLE_59", "ID_CHRONICLE_60_1", "ID_CHRONICLE_60_2", "ID_CHRONICLE_60_3", "ID_CHRONICLE_60_4",
    "ID_CHRONICLE_60_5", "ID_CHRONICLE_60_6", "ID_CHRONICLE_60_7", "ID_CHRONICLE_64", "ID_CHRONICLE_65",
    "ID_CHRONICLE_66", "ID_CHRONICLE_67_NEW", "ID_CHRONICLE_69", "ID_CHRONICLE_70", "ID_CHRONICLE_71",
    "ID_CHRONICLE_72", "ID_CHRONICLE_73", "ID_CHRONICLE_74", "ID_CHRONICLE_A01", "ID_CHRONICLE_A02",
    "ID_CHRONICLE_A03", "ID_CHRONICLE_A04", "ID_CHRONICLE_A05", "ID_CHRONICLE_A08", "ID_CHRONICLE_P00_END",
    "ID_CHRONICLE_P00_START", "ID_CHRONICLE_P02_END", "ID_CHRONICLE_P02_START", "ID_CHRONICLE_P10_END",
    "ID_CHRONICLE_P10_START", "ID_CHRONICLE_P11_END", "ID_CHRONICLE_P11_START", "ID_CHRONICLE_P12_END",
    "ID_CHRONICLE_P12_START", "ID_CHRONICLE_P15_START", "ID_CHRONICLE_P20_END0", "ID_CHRONICLE_P20_END1",
    "ID_CHRONICLE_P20_START", "ID_CHRONICLE_P30_START", "ID_FMT_GOLD_REWARD", "ID_FMT_GOODS_AMOUNT",
    "ID_FMT_GOODS_MESSAGEAMOUNT", "ID_FMT_TRADER_NAME", "ID_GUI_KONVOI", "ID_GUI_NUM_PLAYER_GOLD",
    "ID_HINT_CHRONICLE", "ID_HINT_INFO", "ID_ICON_GOLD_BIG", "ID_MSG_ICON_01", "ID_MSG_ICON_02", "ID_MSG_ICON_03",
    "ID_MSG_ICON_04", "ID_MSG_ICON_05", "ID_MSG_ICON_06", "ID_MSG_ICON_07", "ID_MSG_ICON_08", "ID_MSG_ICON_09",
    "ID_MSG_USER00", "ID_MSG_USER01", "ID_MSG_USER02", "ID_MSG_USER02_ALL", "ID_MSG_USER03", "ID_MSG_USER04",
    "ID_MSG_USER05", "ID_MSG_USER06", "ID_MSG_USER07", "ID_MSG_USER07_ALL", "ID_MSG_USER07_KONTOR",
    "ID_MSG_USER07_KONVOY", "ID_MSG_USER08", "ID_MSG_USER08_ALL", "ID_MSG_USER09", "ID_MSG_USER10", "ID_MSG_USER11",
    "ID_MSG_USER12", "ID_MSG_USER13", "ID_MSG_USER14", "ID_MSG_USER14_ALL", "ID_MSG_USER14_TREK", "ID_MSG_USER15",
    "ID_MSG_USER16", "ID_MSG_USER17", "ID_MSG_USER17_TREK", "ID_MSG_USER18", "ID_MSG_USER18_TREK", "ID_MSG_USER19",
    "ID_MSG_USER19_TREK", "ID_MSG_USER23", "ID_MSG_USER24", "ID_MSG_USER25", "ID_MSG_USER25_AUTOTRADE",
    "ID_MSG_USER26", "ID_MSG_USER26_1", "ID_MSG_USER27", "ID_MSG_USER28", "ID_MSG_USER29", "ID_MSG_USER30",
    "ID_MSG_USER_BATTLESHIP_CONVOY", "ID_MSG_USER_BATTLESHIP_GUNS", "ID_MSG_USER_BATTLESHIP_NO_TARGET",
    "ID_MSG_USER_BATTLESHIP_NUMBER", "ID_MSG_USER_BATTLESHIP_ORDER", "ID_MSG_USER_CASTAWAY_CREATE",
    "ID_MSG_USER_CASTAWAY_DELIVER", "ID_MSG_USER_CONVOY_DESTROYED", "ID_MSG_USER_DEFENCE_CONVOY",
    "ID_MSG_USER_ESCAPE_FAIL", "ID_MSG_USER_ESCAPE_SUCCESS", "ID_MSG_USER_EXPEDITION_RETURN",
    "ID_MSG_USER_INVALIDHARBOUR", "ID_MSG_USER_PASSENGERS", "ID_MSG_USER_PATROL_TOWN", "ID_MSG_USER_PIRATE_BLOCKADE",
    "ID_MSG_USER_PIRATE_SHIP", "ID_MSG_USER_PIRATE_TOWN", "ID_MSG_USER_PLAYER_JOINED", "ID_MSG_USER_PLAYER_KICKED",
    "ID_MSG_USER_PLAYER_LEFT", "ID_MSG_USER_TMPL_TEXT_NAME", "ID_MSG_USER_TOWNFROZEN",
    "ID_MSG_USER_TREASUREMAPFOUND0", "ID_MSG_USER_TREASUREMAPFOUND1", "ID_MSG_USER_TREASUREMAPFOUND2",
    "ID_MSG_USER_TREASUREMAPFOUND3", "ID_NAME_SOVEREIGN_0", "ID_NAME_SOVEREIGN_1", "ID_NAME_SOVEREIGN_2",
    "ID_NAME_SOVEREIGN_3", "ID_NAME_SOVEREIGN_4", "ID_NAME_SOVEREIGN_5", "ID_NAME_SOVEREIGN_6", "ID_NAME_SOVEREIGN_7",
    "ID_TYPE_UNKNOWN", "ID_VIDEO_WARNING_0", "ID_VIDEO_WARNING_1", "ID_VIDEO_WARNING_2", "ID_VIDEO_WARNING_3",
    "ID_VIDEO_WARNING_3A", "ID_VIDEO_WARNING_4",
};

// The name, date and amount texts; the portraits are numbered 1..8 and 1..16.
std::vector<std::string> nameIds()
{
    // Some of these ids are in kIds as well. The overlap does no harm, as each list is merely
    // looked up in the set. The portrait ids added below begin with IG_, not ID_, and must be
    // spelled that way to be found.
    std::vector<std::string> ids = {
        "ID_NAME_CONVOY_BUNTE_KUH", "ID_NAME_AI_TRADER", "ID_FMT_PIRATE_NAME", "ID_FMT_PLAYER_PIRATE_NAME",
        "ID_FMT_TOWN_PIRATE_NAME", "ID_NAME_PIRATE_UNKNOWN", "ID_FMT_TRADER_RANK_AND_NAME", "ID_FMT_TRADER_NAME",
        "ID_FMT_DATE", "ID_FMT_GOODS_AMOUNT", "ID_FMT_GOODS_MESSAGEAMOUNT", "ID_FMT_GOLD_REWARD",
        "ID_GUI_NUM_PLAYER_GOLD", "ID_ICON_GOLD_BIG", "ID_GUI_KONVOI", "ID_GUI_TREK", "ID_INVALID", "ID_TYPE_UNKNOWN",
    };
    for (int n = 1; n <= 16; ++n) {
        // Pads to two digits, as the table's ids have them: 9 becomes "09" and 10 stays "10".
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        // Both families share one loop: up to 8 a husband and a wife are added, from 9 to 16 just
        // a wife.
        if (n <= 8) {
            ids.push_back("IG_GUI_PIC_HUSBAND_" + number);
        }
        ids.push_back("IG_GUI_PIC_WIFE_" + number);
    }
    return ids;
}

// Collects the ids of one language's table, read from the source tree. A file that can't be opened
// fails the expectation and gives an empty set, so the lookups that follow fail too.
std::set<std::string> idsOf(const std::string& language)
{
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/locale/" + language + "/global.txt");
    EXPECT_TRUE(file.good()) << language;
    std::set<std::string> ids;
    std::string line;
    while (std::getline(file, line)) {
        // The separator is an equals sign with a space on both sides; a line written as "ID=text"
        // is passed over. The first match splits the line, so the text may contain the separator
        // again.
        const auto equals = line.find(" = ");
        if (!line.starts_with("#") && equals != std::string::npos) {
            // The id is taken as it stands, so leading blanks would become part of it. Repeated
            // ids fall together in the set and aren't reported.
            ids.insert(line.substr(0, equals));
        }
    }
    return ids;
}

TEST(MessageTextIds, BothLocaleTablesHoldEveryId)
{
    for (const char* language : {"enus", "dede"}) {
        const std::set<std::string> ids = idsOf(language);
        for (const std::string& id : kIds) {
            // EXPECT lets the loop go on, so one run lists all missing ids with their language.
            EXPECT_TRUE(ids.contains(id)) << language << ": " << id;
        }
        for (const std::string& id : nameIds()) {
            EXPECT_TRUE(ids.contains(id)) << language << ": " << id;
        }
    }
}

TEST(MessageTextIds, EveryRegionHasNamesInBothLocaleTables)
{
    for (const char* language : {"enus", "dede"}) {
        SCOPED_TRACE(language);
        const std::set<std::string> ids = idsOf(language);
        Shared::NameMgr names;
        // The name manager finds its counts by asking whether a key exists, so the set can stand
        // in for a loaded text table. The lambda holds ids by reference; ids is declared before
        // names and so outlives it.
        names.init([&ids](const char* key) { return ids.contains(key); });
        for (std::size_t region = 0; region < Shared::NameMgr::kRegions; ++region) {
            // A generated name is picked by the remainder of a seed over its family's count, so a
            // count of 0 would leave traders or convoys of that region nameless.
            EXPECT_GT(names.firstNameCount[region], 0u) << region;
            EXPECT_GT(names.surnameCount[region], 0u) << region;
            EXPECT_GT(names.convoyNameCount[region], 0u) << region;
        }
        // These families aren't split by region, so one count covers each of them.
        EXPECT_GT(names.femaleFirstNameCount, 0u);
        EXPECT_GT(names.professionCount, 0u);
        EXPECT_GT(names.pirateNameCount, 0u);
    }
}

} // namespace
