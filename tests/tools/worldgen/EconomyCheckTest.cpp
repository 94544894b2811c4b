/*
 * Proves that the economy checks notice damage, and that the committed data gives them nothing to
 * report. Each row of a table describes one change to one ini key; the parameterised test applies
 * it to a fresh BrokenWorld, runs the economy checks and looks for the expected words among the
 * problems. Two plain tests stand beside it, one running the same checks on the real data folder
 * and one deleting a whole file. The table leans on the first of these: were the committed data
 * already faulty, a row could find its words without its change having done anything.
 */
#include "BrokenWorld.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using WorldCheckTest::BrokenWorld;

// One change to the world and the report it must cause. The file name serves twice, as the file to
// edit and as a text the report must contain.
struct Breakage {
    // Used only in the failure message, to say which row failed.
    const char* what;
    const char* file;
    const char* section;
    const char* key;
    std::optional<std::string> value; // nothing: the key is removed
    const char* expected;             // a text the report must hold
};

// Holds no state of its own; it exists to carry the table row as the test's parameter.
class EconomyBreakage : public ::testing::TestWithParam<Breakage> {};

// Runs once for each row. The world is a new copy each time, so a change cannot leak into the next
// row.
TEST_P(EconomyBreakage, IsReported)
{
    const Breakage& breakage = GetParam();
    BrokenWorld world;
    // An empty optional differs from an empty text: the first removes the key, the second would
    // leave it with no value.
    if (breakage.value) {
        world.setKey(breakage.file, breakage.section, breakage.key, *breakage.value);
    } else {
        world.removeKey(breakage.file, breakage.section, breakage.key);
    }
    // Runs just the economy's part of the checks, as no row touches the map.
    const std::vector<std::string> problems = world.economyProblems();
    bool found = false;
    for (const std::string& problem : problems) {
        // Both texts must stand in the same problem; two problems with one text each do not count.
        // Further problems are allowed, since one change can upset several checks, such as a
        // good's class and its supply.
        found = found || (problem.find(breakage.expected) != std::string::npos &&
                          problem.find(breakage.file) != std::string::npos);
    }
    // Prints the whole list, so a reworded message can be told from a check that stayed silent.
    EXPECT_TRUE(found) << breakage.what << ": no problem of " << breakage.file << " mentions \"" << breakage.expected
                       << "\"; reported:\n"
                       << ::testing::PrintToString(problems);
}

// Each value is a complete row with one thing wrong, so the other fields must stay plausible. The
// privilege row is keyed 4, the value of bit 2, where the index 2 is wanted. A rank factor is
// stored times ten: 2 with a standard payment of 500 gives 0.2 * 500 = 100 coins, and 300 is more
// than a byte's 255. In the building materials goods and amounts alternate, so "8,0" at the end is
// good 8 with amount 0. The church costs 12000 at its second difficulty after 15000 at the first.
// Numbers in the expected texts must follow when a value changes.
const Breakage kBreakages[] = {
    // Goods: every good is made somewhere or imported, in every free game.
    {"the import good loses its class", "tradesystem.ini", "Warenliste", "Ware19", "Gewuerze,Basis,Fass,Stadt",
     "good 19 (Gewuerze) is made by no town and is not an import good of tradesystem.ini"},
    {"a town makes the import good", "townlist.ini", "Data", "Town0", "80,180,4,2,17,19",
     "Town0 makes good 19 (Gew?rze), which has no business"},
    {"a good that towns make classed as imported", "tradesystem.ini", "Warenliste", "Ware7", "Salz,Import,Last,Stadt",
     "good 7 (Salz) is an import good of tradesystem.ini but a town makes it"},
    {"a town names no good", "townlist.ini", "Data", "Town3", "110,390,0,1,4,25", "Town3 names good 25"},
    {"a free game too small to make everything", "gameplay.ini", "NewGame", "TownSet0", "12",
     "a free game of 12 towns (gameplay.ini TownSet) makes no good 9 (Met)"},
    {"a region without its regional good", "tradesystem.ini", "Regionalwaren", "Region1", "16",
     "regional good of region 1"},
    {"a region whose regional good is a basic good", "tradesystem.ini", "Regionalwaren", "Region2", "0",
     "[Regionalwaren] Region2 is good 0, not a regional good"},
    {"a refined good without raw materials", "tradesystem.ini", "Rohstoffbedarf", "Ware13_Bedarf", std::nullopt,
     "Ware13_Bedarf is missing"},
    // Rows the rules look up by key or index.
    {"a guild privilege keyed by its bit", "gameplay.ini", "GuildPrivilege", "priv2", "4,0.4,3",
     "priv2 is keyed 4, but the rules look it up as 2"},
    {"the expedition privilege missing", "gameplay.ini", "GuildPrivilege", "priv3", std::nullopt,
     "[GuildPrivilege] priv3 is missing"},
    {"the first guild's terms missing", "gameplay.ini", "GuildMembership", "gms0", std::nullopt,
     "[GuildMembership] gms0 is missing"},
    {"a guild standing above 1", "gameplay.ini", "GuildMembership", "gms2", "2,1.5,3", "gms2 standing is 1.50"},
    {"a payment that falls with wealth", "gameplay.ini", "StandardPaymentValue", "spv2", "250000,400",
     "spv2 does not rise in wealth and payment"},
    {"a town rank factor missing", "research.ini", "TownUpgrades", "Factor*10_1", std::nullopt,
     "Factor*10_1 is missing"},
    {"citizens for the ranks out of order", "research.ini", "TownUpgrades", "Citizen2", "4000",
     "Citizen2 asks no more citizens"},
    {"a consumption missing", "tradesystem.ini", "Warenverbrauch", "Ware2_Verbrauch", std::nullopt,
     "[Warenverbrauch] Ware2_Verbrauch is missing"},
    {"a business without its production row", "tradesystem.ini", "Produktion", "Betrieb4", std::nullopt,
     "[Produktion] Betrieb4 is missing"},
    {"a business without workers", "tradesystem.ini", "Produktion", "Betrieb5", "0,0", "Betrieb5 has 0 workers"},
    {"a shipyard basic need missing", "tradesystem.ini", "Grundbedarf_Werft", "Ware12_GB", std::nullopt,
     "[Grundbedarf_Werft] Ware12_GB is missing"},
    {"a shipyard town keeping back less wood", "tradesystem.ini", "Grundbedarf_Werft", "Ware0_GB", "1",
     "Ware0_GB keeps back less of good 0"},
    {"a building's cost record missing", "tradesystem.ini", "Hausbau Kosten", "BLD_TRADER_HOUSING", std::nullopt,
     "[Hausbau Kosten] BLD_TRADER_HOUSING is missing"},
    {"a building upgrade's materials missing", "tradesystem.ini", "AusbauWaren", "Upgrade_Dome", std::nullopt,
     "[AusbauWaren] Upgrade_Dome is missing"},
    {"a house without rent", "buildings.ini", "Residential", "Rent0", std::nullopt, "[Residential] Rent0 is missing"},
    {"a rank asking less than the one before", "playerdata.ini", "Rank", "Requirements3", "100000,3,80,3",
     "Requirements3 asks no more than the rank before"},
    {"no town size for a new game", "gameplay.ini", "NewGame", "TownSize0", std::nullopt, "TownSize0 is missing"},
    {"a town size counted in towns", "gameplay.ini", "NewGame", "TownSize1", "16",
     "[NewGame] TownSize1 is 16, outside 500-10000"},
    // Costs and prices within the stated ranges.
    {"a price out of range", "tradesystem.ini", "Standardpreise", "Ware13_SWP", "9000",
     "the standard price of good 13 (Kleidung) is 9000, outside 10-1000"},
    {"a business whose goods cost more to make than they fetch", "tradesystem.ini", "Produktion", "Betrieb0", "10,300",
     "a unit of good 0 (Holz) costs 333 coins to make"},
    {"a business plot for almost nothing", "tradesystem.ini", "Bauplatzkosten", "Betrieb3", "500,600,700,5,800",
     "[Bauplatzkosten] Betrieb3 money is 500, outside 2000-20000"},
    {"a cheaper cost at a harder difficulty", "tradesystem.ini", "Hausbau Kosten", "BLD_TOWN_CHURCH",
     "15000,12000,22500,12,30000", "BLD_TOWN_CHURCH costs less at a harder difficulty"},
    {"a material amount of nothing", "tradesystem.ini", "Baukosten Betriebe", "Betrieb2", "0,22,1,34,8,0",
     "Betrieb2 amount of good 8 (Eisenwaren) is 0"},
    {"a ship far too dear for its room", "shipdata.ini", "Ship00", "Costs", "200000", "[Ship00] costs"},
    // What a town's next rank costs, with and without human players.
    {"a town rank for a pittance", "research.ini", "TownUpgrades", "Factor*10_0", "2",
     "a town's rank 1 costs 100 coins with a player of standard payment 500"},
    {"a town rank factor beyond a byte", "research.ini", "TownUpgrades", "Factor*10_2", "300",
     "Factor*10_2 is 300, the rules keep it in a byte"},
    {"a payment so large the cost overflows", "gameplay.ini", "StandardPaymentValue", "spv5", "15000000,900000000",
     "the rank-1 cost of a town overflows 32 bits"},
    {"a town rank within reach without players", "research.ini", "TownUpgrades", "Factor*10_1", "10",
     "a town's rank 2 costs only 10000 coins without a human player"},
    // Day one: production against consumption.
    {"citizens eating far more grain than is grown", "tradesystem.ini", "Warenverbrauch", "Ware2_Verbrauch", "25",
     "of the good 2 (Getreide) it uses"},
    {"salt that nobody eats", "tradesystem.ini", "Warenverbrauch", "Ware7_Verbrauch", "2.5",
     "of the good 7 (Salz) it uses"},
    {"a brewery eating the grain harvest", "tradesystem.ini", "Rohstoffbedarf", "Ware11_Bedarf", "2,1",
     "businesses use up"},
    {"a town that cannot feed its own mead makers", "tradesystem.ini", "Produktion", "Betrieb9", "8,8",
     "of its own use of good 9 (Met)"},
};

// Makes one test per row, numbered by position, so a row put in the middle shifts the numbers of
// those after it.
INSTANTIATE_TEST_SUITE_P(WorldCheck, EconomyBreakage, ::testing::ValuesIn(kBreakages));

// Reads the real data folder without copying it, which is fine because nothing here writes. Each
// problem becomes a failure of its own, so a single run lists them all.
TEST(EconomyCheck, TheCommittedEconomyIsSound)
{
    const WorldCheck::WorldFiles files(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data");
    for (const std::string& problem : WorldCheck::checkEconomy(files)) {
        ADD_FAILURE() << problem;
    }
}

// Deletes the file outright, which setKey() and removeKey() cannot do because they write it back.
TEST(EconomyCheck, AMissingFileIsReported)
{
    BrokenWorld world;
    std::filesystem::remove(world.folder() / "ini" / "research.ini");
    // Uses the full check, not the economy's part alone.
    const std::vector<std::string> problems = world.problems();
    // Compares the whole problem text, unlike the table's search for a fragment, so the wording
    // must match exactly.
    EXPECT_NE(std::find(problems.begin(), problems.end(), "research.ini: is missing"), problems.end())
        << ::testing::PrintToString(problems);
}

} // namespace
