/*
 * Checks the lookups that turn numeric game values (goods, speeds, ranks, tooltip kinds, building
 * types) into text ids. The single-argument lookups go through one table-driven helper, which
 * samples the places where a numbering jumps and the first number past each end. Buildings take a
 * type and a stage, so they have a case table of their own holding both name and description.
 * Loops over whole ranges back up the samples by counting distinct ids or by comparing two lookups
 * with each other. The tests share no state and can run in any order.
 */
#include "client/Ui/TextIds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

// The id expected for a number without a text. It differs from ID_DASH, which some tables give as
// a regular entry, so the two must not be swapped in the cases.
constexpr const char* kUnknown = "ID_TYPE_UNKNOWN";

struct Case {
    std::uint32_t number;
    const char* expected;
};

using Lookup = const char* (*)(std::uint32_t);

// Takes the lookup as a plain function pointer, so one loop serves every table of that signature.
// The name only labels failures, as in "good 8".
void expectTable(const char* name, Lookup lookup, std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two const char pointers would compare
        // addresses. A mismatch does not stop the loop, so one run shows every wrong row.
        EXPECT_STREQ(lookup(c.number), c.expected) << name << " " << c.number;
    }
}

TEST(TextIds, GoodsFollowTheirTextNumberingAndTheNoGoodIsUnknown)
{
    // The samples sit where the text number departs from the good's number: 7 still gives 07, but
    // 8 gives 09, 13 gives 08 and 19 gives 11. 20 is the first number past the goods, and
    // 0xFFFFFFFF is the largest the parameter can hold.
    expectTable("good", Client::goodTextId,
                {{0, "ID_GUI_GOOD_00"},
                 {7, "ID_GUI_GOOD_07"},
                 {8, "ID_GUI_GOOD_09"},
                 {10, "ID_GUI_GOOD_12"},
                 {13, "ID_GUI_GOOD_08"},
                 {18, "ID_GUI_GOOD_13"},
                 {19, "ID_GUI_GOOD_11"},
                 {20, kUnknown},
                 {0xFFFFFFFFu, kUnknown}});
    // The icon ids are expected to follow the same renumbering as the names, so 8 gives 09 here
    // too.
    expectTable("icon", Client::goodIconTextId,
                {{8, "ID_GUI_ICON_GOOD_09"}, {13, "ID_GUI_ICON_GOOD_08"}, {19, "ID_GUI_ICON_GOOD_11"}, {20, kUnknown}});
    // The twenty goods name twenty different texts.
    std::set<std::string> names;
    for (std::uint32_t good = 0; good < 20; ++good) {
        // The set holds std::string copies and so compares text, not pointers. Two goods sharing
        // an id would leave fewer than 20 entries.
        names.insert(Client::goodTextId(good));
    }
    EXPECT_EQ(names.size(), 20u);
}

TEST(TextIds, SmallTablesAndTheirEnds)
{
    expectTable("region", Client::regionTextId, {{0, "ID_GUI_RG_ENGLAND"}, {7, "ID_GUI_RG_RUSSIA"}, {8, kUnknown}});
    // Speed 0 takes text 05, and 1 to 5 then run one behind, from 00 to 04. The sea battle speeds
    // start again at 00 from number 6, so 10 gives 04.
    expectTable("speed", Client::gameSpeedTextId,
                {{0, "ID_GUI_GAMESPEED_05"},
                 {1, "ID_GUI_GAMESPEED_00"},
                 {5, "ID_GUI_GAMESPEED_04"},
                 {6, "ID_GUI_SEABATTLE_GAMESPEED_00"},
                 {10, "ID_GUI_SEABATTLE_GAMESPEED_04"},
                 {11, kUnknown}});
    // The last two ranks are crossed: 8 gives text 09 and 9 gives 08.
    expectTable("rank", Client::playerRankTextId,
                {{0, "ID_GUI_PLAYER_RANK_00"},
                 {7, "ID_GUI_PLAYER_RANK_07"},
                 {8, "ID_GUI_PLAYER_RANK_09"},
                 {9, "ID_GUI_PLAYER_RANK_08"},
                 {10, kUnknown}});
    expectTable("wealth", Client::townWealthTextId,
                {{0, "ID_GUI_TOWN_WEALTH_00"}, {6, "ID_GUI_TOWN_WEALTH_06"}, {7, kUnknown}});
    // Types 2 and 7 share one text, so the ids of this table are not unique, and 8 is a cart
    // rather than a numbered ship type.
    expectTable("ship", Client::shipTypeTextId,
                {{0, "ID_GUI_SHIP_TYPE_00"},
                 {2, "ID_GUI_SHIP_TYPE_02"},
                 {6, "ID_GUI_SHIP_TYPE_06"},
                 {7, "ID_GUI_SHIP_TYPE_02"},
                 {8, "ID_GUI_CART"},
                 {9, kUnknown}});
    expectTable("tower", Client::towerTextId, {{0, "ID_GUI_TOWER_00"}, {5, "ID_GUI_TOWER_05"}, {6, kUnknown}});
    expectTable("sea map", Client::seaMapStateTextId,
                {{0, "ID_GUI_TTD_SEAMAP_BLOCKADE"},
                 {7, "ID_GUI_TTD_SEAMAP_SNOWSTORM"},
                 {11, "ID_GUI_TTD_HARBOURFEE"},
                 {12, kUnknown}});
    // Scenario titles count from 01 while their modes start at 2: mode 2 gives 01 and mode 7 gives
    // 06.
    expectTable("mode", Client::gameModeTextId,
                {{0, "ID_GUI_FREE_PLAY"},
                 {1, "ID_GUI_CAMPAIGN"},
                 {2, "ID_SCENARIO_01_TITLE"},
                 {7, "ID_SCENARIO_06_TITLE"},
                 {8, "ID_DASH"},
                 {9, kUnknown}});
}

TEST(TextIds, TooltipAndInfoKinds)
{
    // The table has a hole as well as ends: 0 and 81 are unknown although 80 and 82 have texts.
    expectTable("tooltip", Client::tooltipFieldTextId,
                {{0, kUnknown},
                 {1, "ID_GUI_TTD_HEALTH_SHIP"},
                 {67, "ID_GUI_TTB_CLOSE"},
                 {80, "ID_GUI_TTB_TOWNINFO"},
                 {81, kUnknown},
                 {82, "ID_GUI_TTB_ALL_STORE"},
                 {103, "ID_GUI_TTB_STOREKEEEPER_SAVE"},
                 {160, "ID_GUI_TTD_SHIPS"},
                 {161, "ID_GUI_TTB_COOP_OFFLINE"},
                 {162, kUnknown}});
    // Kinds 46 to 52 are the wealth texts 00 to 06, the kind less 46.
    expectTable("info", Client::infoTextId,
                {{0, "ID_DASH"},
                 {1, "ID_GUI_INFO_ORGANIZE_SHIPS"},
                 {45, "ID_GUI_INFO_OPTIONS"},
                 {46, "ID_GUI_INFO_TOWN_WEALTH_TEXT_00"},
                 {52, "ID_GUI_INFO_TOWN_WEALTH_TEXT_06"},
                 {53, "ID_GUI_INFO_SEABATTLE_WON_CAPTURE"},
                 {61, "ID_GUI_INFO_NEW_GAME_SCENARIO"},
                 {62, kUnknown}});
    // Every kind with a text has its own.
    std::set<std::string> tooltips;
    for (std::uint32_t kind = 1; kind <= 161; ++kind) {
        if (kind != 81) {
            tooltips.insert(Client::tooltipFieldTextId(kind));
        }
    }
    // Kinds 1 to 161 without 81 make 160, so a text used twice would make the set smaller.
    EXPECT_EQ(tooltips.size(), 160u);
}

TEST(TextIds, BuildingsAreNamedAndDescribedByTypeAndStage)
{
    struct BuildingCase {
        std::uint32_t type;
        std::uint8_t stage;
        const char* name;
        const char* description;
    };
    // Name and description follow the stage by different rules. Type 24 repeats its names every
    // four stages, so 4 is back at 21 and 5 at 21A, while its description stays at UP2. Type 49
    // changes name at the sampled stages 3, 4 and 7, keeps 29C up to 255, the largest stage, and
    // has one description throughout. Types 31 and 32 have a name but an unknown description.
    const BuildingCase cases[] = {
        {0, 0, "ID_GUI_BUILDING_00", "ID_GUI_DSC_FACTORY_WOOD"},
        {8, 0, "ID_GUI_BUILDING_09", "ID_GUI_DSC_FACTORY_METAL"},
        {13, 0, "ID_GUI_BUILDING_08", "ID_GUI_DSC_FACTORY_CLOTHES"},
        {18, 0, "ID_GUI_BUILDING_13", "ID_GUI_DSC_FACTORY_WINE"},
        {19, 0, "ID_GUI_BUILDING_34", "ID_DASH"},
        {22, 0, "ID_GUI_BUILDING_46", "ID_DASH"},
        {23, 0, "ID_GUI_BUILDING_20", "ID_GUI_DSC_TOWNHALL"},
        {24, 0, "ID_GUI_BUILDING_21", "ID_GUI_DSC_CHURCH"},
        {24, 1, "ID_GUI_BUILDING_21A", "ID_GUI_DSC_CHURCH_UP1"},
        {24, 3, "ID_GUI_BUILDING_21C", "ID_GUI_DSC_CHURCH_UP2"},
        {24, 4, "ID_GUI_BUILDING_21", "ID_GUI_DSC_CHURCH_UP2"},
        {24, 5, "ID_GUI_BUILDING_21A", "ID_GUI_DSC_CHURCH_UP2"},
        {25, 0, "ID_GUI_BUILDING_24", "ID_GUI_DSC_SHIPYARD"},
        {25, 2, "ID_GUI_BUILDING_24A", "ID_GUI_DSC_SHIPYARD_UP1"},
        {31, 0, "ID_GUI_BUILDING_47", kUnknown},
        {32, 0, "ID_GUI_BUILDING_48", kUnknown},
        {33, 0, "ID_GUI_BUILDING_49", "ID_GUI_DSC_CART_DEPOT"},
        {39, 0, "ID_GUI_BUILDING_40", "ID_GUI_DSC_SCHOOL"},
        {39, 1, "ID_GUI_BUILDING_40A", "ID_GUI_DSC_SCHOOL_UP1"},
        {41, 0, "ID_GUI_BUILDING_27", "ID_DASH"},
        {43, 0, "ID_GUI_BUILDING_32", "ID_GUI_DSC_SENTRY_TOWER"},
        {45, 0, "ID_GUI_BUILDING_31", "ID_GUI_DSC_FORTIFIED_TOWER"},
        {47, 0, "ID_GUI_BUILDING_28", "ID_GUI_DSC_OFFICE"},
        {48, 0, "ID_GUI_BUILDING_30", "ID_GUI_DSC_DEPOT"},
        {49, 0, "ID_GUI_BUILDING_29", "ID_GUI_DSC_HOUSING"},
        {49, 3, "ID_GUI_BUILDING_29A", "ID_GUI_DSC_HOUSING"},
        {49, 4, "ID_GUI_BUILDING_29B", "ID_GUI_DSC_HOUSING"},
        {49, 7, "ID_GUI_BUILDING_29C", "ID_GUI_DSC_HOUSING"},
        {49, 255, "ID_GUI_BUILDING_29C", "ID_GUI_DSC_HOUSING"},
        {50, 0, kUnknown, kUnknown},
    };
    for (const BuildingCase& c : cases) {
        // The stage is cast to int because a stream prints a std::uint8_t as a character.
        EXPECT_STREQ(Client::buildingTextId(c.type, c.stage), c.name) << c.type << "/" << int(c.stage);
        EXPECT_STREQ(Client::buildingDescriptionTextId(c.type, c.stage), c.description)
            << c.type << "/" << int(c.stage);
    }
    // The production buildings share the goods' text numbers.
    for (std::uint32_t type = 0; type < 19; ++type) {
        // The offsets skip "ID_GUI_BUILDING_" (16 characters) and "ID_GUI_GOOD_" (12), leaving the
        // number: type 8 compares "09" with "09". The loop ends before 19, where the building has
        // 34 and the good 11.
        EXPECT_EQ(std::string(Client::buildingTextId(type, 0)).substr(16), std::string(Client::goodTextId(type)).substr(12))
            << type;
    }
}

} // namespace
