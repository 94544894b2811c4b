/*
 * Translates the numbers used for goods, buildings, ranks, game modes and other things shown in
 * the user interface into text identifiers. The public functions are lookups by position: they
 * pass a constant table and a number to one shared helper, which checks the range and substitutes
 * a fallback identifier when there is nothing to return. The two building functions first pick out
 * the types whose text depends on a stage and go to their tables for the rest. There is no mutable
 * state, so calls may come in any order. The results are never null and point to string literals,
 * so a caller has nothing to release and may keep the pointer.
 */
#include "client/Ui/TextIds.h"

#include <array>
#include <cstddef>

namespace Client {

namespace {

// This is both the fallback that entry() returns and a value written directly into the description
// table for types 31 and 32. A null there would give the same result. It must stay non-null,
// because entry() returns it without a further check.
constexpr const char* kUnknown = "ID_TYPE_UNKNOWN";
// An entry holding this counts as having text, so entry() passes it on instead of falling back to
// kUnknown. The game mode and info tables spell the same identifier as a literal, so changing this
// constant does not change them.
constexpr const char* kDash = "ID_DASH";

// The entry of a table, or the fallback for a number past its end or an entry without text.
template <std::size_t N>
const char* entry(const char* const (&table)[N], std::uint32_t number)
{
    // The range test must come before the read, since a number equal to N is already one past the
    // end. With the six entries of kTowers, number 5 reads the last one and number 6 gives null
    // without touching the table. Because the parameter is unsigned, a negative value converted by
    // a caller becomes a very large number and fails the same test.
    const char* text = number < N ? table[number] : nullptr;
    // Null stands here for two cases, a number out of range and a gap left in a table, and a
    // caller cannot tell them apart from the result.
    return text != nullptr ? text : kUnknown;
}

// The position is the good's number, and the digits in the identifier are a separate numbering
// that departs from it after 7: good 8 has text 09, good 13 has text 08 and good 19 has text 11.
// Sorting the entries by their digits would therefore give goods the wrong names.
constexpr const char* kGoods[] = {
    "ID_GUI_GOOD_00", // 0
    "ID_GUI_GOOD_01", // 1
    "ID_GUI_GOOD_02", // 2
    "ID_GUI_GOOD_03", // 3
    "ID_GUI_GOOD_04", // 4
    "ID_GUI_GOOD_05", // 5
    "ID_GUI_GOOD_06", // 6
    "ID_GUI_GOOD_07", // 7
    "ID_GUI_GOOD_09", // 8
    "ID_GUI_GOOD_10", // 9
    "ID_GUI_GOOD_12", // 10
    "ID_GUI_GOOD_14", // 11
    "ID_GUI_GOOD_16", // 12
    "ID_GUI_GOOD_08", // 13
    "ID_GUI_GOOD_15", // 14
    "ID_GUI_GOOD_17", // 15
    "ID_GUI_GOOD_18", // 16
    "ID_GUI_GOOD_19", // 17
    "ID_GUI_GOOD_13", // 18
    "ID_GUI_GOOD_11", // 19
};

// Follows the same order as kGoods, so one good number yields the same two digits in both tables,
// for example 12 gives 16 in each. A change of order or a new good has to be made in both.
constexpr const char* kGoodIcons[] = {
    "ID_GUI_ICON_GOOD_00", // 0
    "ID_GUI_ICON_GOOD_01", // 1
    "ID_GUI_ICON_GOOD_02", // 2
    "ID_GUI_ICON_GOOD_03", // 3
    "ID_GUI_ICON_GOOD_04", // 4
    "ID_GUI_ICON_GOOD_05", // 5
    "ID_GUI_ICON_GOOD_06", // 6
    "ID_GUI_ICON_GOOD_07", // 7
    "ID_GUI_ICON_GOOD_09", // 8
    "ID_GUI_ICON_GOOD_10", // 9
    "ID_GUI_ICON_GOOD_12", // 10
    "ID_GUI_ICON_GOOD_14", // 11
    "ID_GUI_ICON_GOOD_16", // 12
    "ID_GUI_ICON_GOOD_08", // 13
    "ID_GUI_ICON_GOOD_15", // 14
    "ID_GUI_ICON_GOOD_17", // 15
    "ID_GUI_ICON_GOOD_18", // 16
    "ID_GUI_ICON_GOOD_19", // 17
    "ID_GUI_ICON_GOOD_13", // 18
    "ID_GUI_ICON_GOOD_11", // 19
};

// Region numbers run from 0 to 7 in this order. The lookup depends on position alone, so a new
// region belongs at the end unless the numbers change too.
constexpr const char* kRegions[] = {
    "ID_GUI_RG_ENGLAND", "ID_GUI_RG_BELGIUM", "ID_GUI_RG_GERMANY", "ID_GUI_RG_DENMARK",
    "ID_GUI_RG_NORWAY",  "ID_GUI_RG_SWEDEN",  "ID_GUI_RG_POLAND",  "ID_GUI_RG_RUSSIA",
};

// Names and descriptions of the building types; the types whose text follows their stage have
// no entry here.
constexpr const char* kBuildingNames[] = {
    "ID_GUI_BUILDING_00", // 0
    "ID_GUI_BUILDING_01", // 1
    "ID_GUI_BUILDING_02", // 2
    "ID_GUI_BUILDING_03", // 3
    "ID_GUI_BUILDING_04", // 4
    "ID_GUI_BUILDING_05", // 5
    "ID_GUI_BUILDING_06", // 6
    "ID_GUI_BUILDING_07", // 7
    "ID_GUI_BUILDING_09", // 8
    "ID_GUI_BUILDING_10", // 9
    "ID_GUI_BUILDING_12", // 10
    "ID_GUI_BUILDING_14", // 11
    "ID_GUI_BUILDING_16", // 12
    "ID_GUI_BUILDING_08", // 13
    "ID_GUI_BUILDING_15", // 14
    "ID_GUI_BUILDING_17", // 15
    "ID_GUI_BUILDING_18", // 16
    "ID_GUI_BUILDING_19", // 17
    "ID_GUI_BUILDING_13", // 18
    "ID_GUI_BUILDING_34", // 19
    "ID_GUI_BUILDING_22", // 20
    "ID_GUI_BUILDING_45", // 21
    "ID_GUI_BUILDING_46", // 22
    "ID_GUI_BUILDING_20", // 23
    nullptr, // 24 (by stage)
    nullptr, // 25 (by stage)
    "ID_GUI_BUILDING_25", // 26
    "ID_GUI_BUILDING_26", // 27
    "ID_GUI_BUILDING_35", // 28
    "ID_GUI_BUILDING_43", // 29
    "ID_GUI_BUILDING_42", // 30
    "ID_GUI_BUILDING_47", // 31
    "ID_GUI_BUILDING_48", // 32
    "ID_GUI_BUILDING_49", // 33
    "ID_GUI_BUILDING_33", // 34
    "ID_GUI_BUILDING_36", // 35
    "ID_GUI_BUILDING_37", // 36
    "ID_GUI_BUILDING_38", // 37
    "ID_GUI_BUILDING_39", // 38
    nullptr, // 39 (by stage)
    "ID_GUI_BUILDING_41", // 40
    "ID_GUI_BUILDING_27", // 41
    "ID_GUI_BUILDING_32", // 42
    "ID_GUI_BUILDING_32", // 43
    "ID_GUI_BUILDING_31", // 44
    "ID_GUI_BUILDING_31", // 45
    "ID_GUI_BUILDING_44", // 46
    "ID_GUI_BUILDING_28", // 47
    "ID_GUI_BUILDING_30", // 48
    nullptr, // 49 (by stage)
};

// Runs parallel to kBuildingNames over types 0 to 49, with one difference in the gaps: type 49 has
// a name for each range of stages but a single description, so it has a real entry here. The null
// entries must stay, because removing one would shift the types after it. Types 42 and 43 share a
// text, as do 44 and 45.
constexpr const char* kBuildingDescriptions[] = {
    "ID_GUI_DSC_FACTORY_WOOD", // 0
    "ID_GUI_DSC_FACTORY_BRICKS", // 1
    "ID_GUI_DSC_FACTORY_GRAIN", // 2
    "ID_GUI_DSC_FACTORY_HEMP", // 3
    "ID_GUI_DSC_FACTORY_WOOL", // 4
    "ID_GUI_DSC_FACTORY_ORE", // 5
    "ID_GUI_DSC_FACTORY_HONEY", // 6
    "ID_GUI_DSC_FACTORY_SALT", // 7
    "ID_GUI_DSC_FACTORY_METAL", // 8
    "ID_GUI_DSC_FACTORY_MEAD", // 9
    "ID_GUI_DSC_FACTORY_CLOTH", // 10
    "ID_GUI_DSC_FACTORY_ALE", // 11
    "ID_GUI_DSC_FACTORY_STOCKFISH", // 12
    "ID_GUI_DSC_FACTORY_CLOTHES", // 13
    "ID_GUI_DSC_FACTORY_CHEESE", // 14
    "ID_GUI_DSC_FACTORY_PITCH", // 15
    "ID_GUI_DSC_FACTORY_PELTS", // 16
    "ID_GUI_DSC_FACTORY_MEAT", // 17
    "ID_GUI_DSC_FACTORY_WINE", // 18
    kDash, // 19
    kDash, // 20
    kDash, // 21
    kDash, // 22
    "ID_GUI_DSC_TOWNHALL", // 23
    nullptr, // 24 (by stage)
    nullptr, // 25 (by stage)
    "ID_GUI_DSC_TAVERN", // 26
    "ID_GUI_DSC_GUILD", // 27
    "ID_GUI_DSC_MARKETHALL", // 28
    "ID_GUI_DSC_BUILDER", // 29
    "ID_GUI_DSC_MONUMENT", // 30
    kUnknown, // 31
    kUnknown, // 32
    "ID_GUI_DSC_CART_DEPOT", // 33
    "ID_GUI_DSC_CHAPEL", // 34
    "ID_GUI_DSC_FOUNTAIN_SMALL", // 35
    "ID_GUI_DSC_FOUNTAIN_BIG", // 36
    "ID_GUI_DSC_SQUARE", // 37
    "ID_GUI_DSC_HOSPITAL", // 38
    nullptr, // 39 (by stage)
    "ID_GUI_DSC_COINAGE", // 40
    kDash, // 41
    "ID_GUI_DSC_SENTRY_TOWER", // 42
    "ID_GUI_DSC_SENTRY_TOWER", // 43
    "ID_GUI_DSC_FORTIFIED_TOWER", // 44
    "ID_GUI_DSC_FORTIFIED_TOWER", // 45
    "ID_GUI_DSC_WALL", // 46
    "ID_GUI_DSC_OFFICE", // 47
    "ID_GUI_DSC_DEPOT", // 48
    "ID_GUI_DSC_HOUSING", // 49
};

// The first entry carries the digits 05, so steps 1 to 5 map to texts 00 to 04, one less than the
// step. Steps 6 to 10 continue with the sea battle texts 00 to 04, which makes the text number
// there the step minus 6: step 8 gives sea battle text 02.
constexpr const char* kGameSpeeds[] = {
    "ID_GUI_GAMESPEED_05",
    "ID_GUI_GAMESPEED_00",
    "ID_GUI_GAMESPEED_01",
    "ID_GUI_GAMESPEED_02",
    "ID_GUI_GAMESPEED_03",
    "ID_GUI_GAMESPEED_04",
    "ID_GUI_SEABATTLE_GAMESPEED_00",
    "ID_GUI_SEABATTLE_GAMESPEED_01",
    "ID_GUI_SEABATTLE_GAMESPEED_02",
    "ID_GUI_SEABATTLE_GAMESPEED_03",
    "ID_GUI_SEABATTLE_GAMESPEED_04",
};

// Ranks 8 and 9 take each other's text.
constexpr const char* kPlayerRanks[] = {
    "ID_GUI_PLAYER_RANK_00", "ID_GUI_PLAYER_RANK_01", "ID_GUI_PLAYER_RANK_02", "ID_GUI_PLAYER_RANK_03",
    "ID_GUI_PLAYER_RANK_04", "ID_GUI_PLAYER_RANK_05", "ID_GUI_PLAYER_RANK_06", "ID_GUI_PLAYER_RANK_07",
    "ID_GUI_PLAYER_RANK_09", "ID_GUI_PLAYER_RANK_08",
};

// Levels 0 to 6 match the digits of their identifiers. The longer texts for the same seven digits
// sit in kInfoButtons at positions 46 to 52.
constexpr const char* kTownWealth[] = {
    "ID_GUI_TOWN_WEALTH_00", "ID_GUI_TOWN_WEALTH_01", "ID_GUI_TOWN_WEALTH_02", "ID_GUI_TOWN_WEALTH_03",
    "ID_GUI_TOWN_WEALTH_04", "ID_GUI_TOWN_WEALTH_05", "ID_GUI_TOWN_WEALTH_06",
};

// Type 7 shows the text of type 2; 8 is a cart train where a ship type is expected.
constexpr const char* kShipTypes[] = {
    "ID_GUI_SHIP_TYPE_00", "ID_GUI_SHIP_TYPE_01", "ID_GUI_SHIP_TYPE_02", "ID_GUI_SHIP_TYPE_03", "ID_GUI_SHIP_TYPE_04",
    "ID_GUI_SHIP_TYPE_05", "ID_GUI_SHIP_TYPE_06", "ID_GUI_SHIP_TYPE_02", "ID_GUI_CART",
};

// Kinds 0 to 5 match the digits of their identifiers, and the number of entries sets the accepted
// range.
constexpr const char* kTowers[] = {
    "ID_GUI_TOWER_00", "ID_GUI_TOWER_01", "ID_GUI_TOWER_02", "ID_GUI_TOWER_03", "ID_GUI_TOWER_04", "ID_GUI_TOWER_05",
};

// States are numbered row by row, three to a row: blockade is 0, frozen is 3, pirates is 6 and
// storm is 9. The last entry, 11, is the harbour fee, whose identifier lacks the sea map prefix of
// the others.
constexpr const char* kSeaMapStates[] = {
    "ID_GUI_TTD_SEAMAP_BLOCKADE", "ID_GUI_TTD_SEAMAP_SIEGE",     "ID_GUI_TTD_SEAMAP_PLAGUE",
    "ID_GUI_TTD_SEAMAP_FROZEN",   "ID_GUI_TTD_SEAMAP_FAMINE",    "ID_GUI_TTD_SEAMAP_RATS",
    "ID_GUI_TTD_SEAMAP_PIRATES",  "ID_GUI_TTD_SEAMAP_SNOWSTORM", "ID_GUI_TTD_SEAMAP_DROUGHT",
    "ID_GUI_TTD_SEAMAP_STORM",    "ID_GUI_TTD_SEAMAP_FIRE",      "ID_GUI_TTD_HARBOURFEE",
};

// Free play and campaign take modes 0 and 1, so a scenario's mode is its number plus 1: scenario
// 01 is mode 2 and scenario 06 is mode 7. Mode 8 gives the dash, which keeps it distinct from an
// unknown mode. Another scenario inserted before the dash would move the dash to 9.
constexpr const char* kGameModes[] = {
    "ID_GUI_FREE_PLAY",      "ID_GUI_CAMPAIGN",       "ID_SCENARIO_01_TITLE", "ID_SCENARIO_02_TITLE", "ID_SCENARIO_03_TITLE",
    "ID_SCENARIO_04_TITLE",  "ID_SCENARIO_05_TITLE",  "ID_SCENARIO_06_TITLE", "ID_DASH",
};

// Kinds 0 and 81 have no text.
constexpr const char* kTooltipFields[] = {
    nullptr, // 0
    "ID_GUI_TTD_HEALTH_SHIP", // 1
    "ID_GUI_TTD_BARRELS_SHIP", // 2
    "ID_GUI_TTD_WHEEL_SHIP", // 3
    "ID_GUI_TTD_KNOT", // 4
    "ID_GUI_TTD_DRAFT", // 5
    "ID_GUI_TTD_GOLD_MINUS", // 6
    "ID_GUI_TTD_CANNON", // 7
    "ID_GUI_TTD_UPGRADE", // 8
    "ID_GUI_TTD_MAN_PAPER", // 9
    "ID_GUI_TTD_SHIP_IN_KONVOI", // 10
    "ID_GUI_TTD_SHIP_TYPE", // 11
    "ID_GUI_TTD_CLOCK_COMPLETITION_DATE", // 12
    "ID_GUI_TTD_CLOCK_BUILD_TIME", // 13
    "ID_GUI_TTD_CREW", // 14
    "ID_GUI_TTD_FACTORIES", // 15
    "ID_GUI_TTD_WORKER", // 16
    "ID_GUI_TTD_BARRELS_FACTORY", // 17
    "ID_GUI_TTD_BARREL_PLUS", // 18
    "ID_GUI_TTD_BARREL_MINUS", // 19
    "ID_GUI_TTD_HOUSEGROUP", // 20
    "ID_GUI_TTD_GOLD_PLUS", // 21
    "ID_GUI_TTD_HOUSE_POOR", // 22
    "ID_GUI_TTD_HOUSE_WEALTHY", // 23
    "ID_GUI_TTD_HOUSE_RICH", // 24
    "ID_GUI_TTD_PEOPLE_HOUSING", // 25
    "ID_GUI_TTD_THUNDER_HAND", // 26
    "ID_GUI_TTD_HEALTH_TOWER", // 27
    "ID_GUI_TTD_TIME_CANNON", // 28
    "ID_GUI_TTD_ARROW_RANGE", // 29
    "ID_GUI_TTD_HAMMER_AUTOTRADE", // 30
    "ID_GUI_TTD_NOT_ANCHOR", // 31
    "ID_GUI_TTD_TRADE_DIRECTION", // 32
    "ID_GUI_TTD_BARRELS_AUTOTRADE", // 33
    "ID_GUI_TTD_GOLD_AUTOTRADE", // 34
    "ID_GUI_TTB_100_AUTOTRADE", // 35
    "ID_GUI_TTB_TRADE_ROUTE_COPY_SETTINGS", // 36
    "ID_GUI_TTB_TRADE_ROUTE_PLUS_GOODS", // 37
    "ID_GUI_TTB_TRADE_ROUTE_MINUS_GOODS", // 38
    "ID_GUI_TTB_TRADE_ROUTE_MINUS_GOLD", // 39
    "ID_GUI_TTB_TRADE_ROUTE_PLUS_GOLD", // 40
    "ID_GUI_TTB_TRADE_ROUTE_STORE", // 41
    "ID_GUI_TTB_TRADE_ROUTE_SELL", // 42
    "ID_GUI_TTB_TRADE_ROUTE_LOAD", // 43
    "ID_GUI_TTB_TRADE_ROUTE_BUY", // 44
    "ID_GUI_TTB_KONVOI_DETAILS_SHIPS", // 45
    "ID_GUI_TTB_KONVOI_DETAILS_GOODS", // 46
    "ID_GUI_TTB_KONVOI_DETAILS_CAPTAIN", // 47
    "ID_GUI_TTB_KONVOI_DETAILS_ROUTE", // 48
    "ID_GUI_TTB_ANCHOR", // 49
    "ID_GUI_TTB_WHEEL", // 50
    "ID_GUI_TTB_KONVOI_LIST", // 51
    "ID_GUI_TTD_HEALTH_KONVOI", // 52
    "ID_GUI_TTD_CROSSED_SWORDS_SEAFIGHTS", // 53
    "ID_GUI_TTD_CROSSED_SWORDS_TRECK", // 54
    "ID_GUI_TTD_CAPTAIN", // 55
    "ID_GUI_TTD_CROSSED_SWORDS_XP", // 56
    "ID_GUI_TTD_WHEEL_XP", // 57
    "ID_GUI_TTD_TRADE_XP", // 58
    "ID_GUI_TTD_HAMMER_XP", // 59
    "ID_GUI_TTD_PIRAT", // 60
    "ID_GUI_TTD_PIRAT_EMBLEM", // 61
    "ID_GUI_TTD_SHIELD", // 62
    "ID_GUI_TTD_PEOPLE", // 63
    "ID_GUI_TTD_PEOPLE_POOR", // 64
    "ID_GUI_TTD_PEOPLE_WEALTHY", // 65
    "ID_GUI_TTD_PEOPLE_RICH", // 66
    "ID_GUI_TTB_CLOSE", // 67
    "ID_GUI_TTD_STOCK", // 68
    "ID_GUI_TTD_GOLDCOIN_AVERAGE", // 69
    "ID_GUI_TTB_ROUTE_SAVE", // 70
    "ID_GUI_TTB_ROUTE_LOAD", // 71
    "ID_GUI_TTB_LOG", // 72
    "ID_GUI_TTB_CHRONIC", // 73
    "ID_GUI_TTD_CLOCK_GAMESPEED", // 74
    "ID_GUI_TTB_BUTTON_OPTIONS", // 75
    "ID_GUI_TTD_BATTLESHIP", // 76
    "ID_GUI_TTD_REPUTATION", // 77
    "ID_GUI_TTB_SEAMAP", // 78
    "ID_GUI_TTB_TOWNMAP", // 79
    "ID_GUI_TTB_TOWNINFO", // 80
    nullptr, // 81
    "ID_GUI_TTB_ALL_STORE", // 82
    "ID_GUI_TTB_ALL_SELL", // 83
    "ID_GUI_TTB_ALL_BUY", // 84
    "ID_GUI_TTB_ALL_LOAD", // 85
    "ID_GUI_TTD_BARRELS_TRADE_CONSUMPTION", // 86
    "ID_GUI_TTD_BARREL_MINUS_10", // 87
    "ID_GUI_TTD_BARREL_PLUS_10", // 88
    "ID_GUI_TTD_GOLD_PLUS_BALANCE", // 89
    "ID_GUI_TTD_GOLD_MINUS_BALANCE", // 90
    "ID_GUI_TTD_BATTLESHIPS", // 91
    "ID_GUI_TTD_TRADESHIPS", // 92
    "ID_GUI_TTD_BUILDINGS", // 93
    "ID_GUI_TTD_TENDENCY", // 94
    "ID_GUI_TTD_FACTORIES_THIS_TYPE", // 95
    "ID_GUI_TTD_STORAGE", // 96
    "ID_GUI_TTD_CALENDAR_10", // 97
    "ID_GUI_TTD_CALENDAR_30", // 98
    "ID_GUI_TTD_ADD_GOOD", // 99
    "ID_GUI_TTB_SORT_WEALTH", // 100
    "ID_GUI_TTB_SORT_CITIZEN", // 101
    "ID_GUI_TTB_EXPEDITION_SEAMAP", // 102
    "ID_GUI_TTB_STOREKEEEPER_SAVE", // 103
    "ID_GUI_TTD_SAILS", // 104
    "ID_GUI_TTD_SAILS_STATUS", // 105
    "ID_GUI_TTB_AMMO_A", // 106
    "ID_GUI_TTB_AMMO_B", // 107
    "ID_GUI_TTB_AMMO_C", // 108
    "ID_GUI_TTB_TACTIC_A", // 109
    "ID_GUI_TTB_TACTIC_B", // 110
    "ID_GUI_TTB_TACTIC_C", // 111
    "ID_GUI_TTB_TACTIC_D", // 112
    "ID_GUI_TTB_TACTIC_E", // 113
    "ID_GUI_TTB_SORT_CONVOYLIST_GOLD", // 114
    "ID_GUI_TTB_SORT_CONVOYLIST_NAME", // 115
    "ID_GUI_TTB_SORT_CONVOYLIST_BARREL", // 116
    "ID_GUI_TTB_MAX", // 117
    "ID_GUI_TTD_BARRELS_OFFICE", // 118
    "ID_GUI_TTD_BARREL_OFFICE_PLUS", // 119
    "ID_GUI_TTD_BARREL_OFFICE_MINUS", // 120
    "ID_GUI_TTD_BARREL_OFFICE_STOREKEEPER_BUY", // 121
    "ID_GUI_TTD_BARREL_OFFICE_STOREKEEPER_SELL", // 122
    "ID_GUI_TTD_GOLD_OFFICE_STOREKEEPER_BUY", // 123
    "ID_GUI_TTD_GOLD_OFFICE_STOREKEEPER_SELL", // 124
    "ID_GUI_TTB_SEABATTLE_CAMERA", // 125
    "ID_GUI_TTB_SEABATTLE_CAPITULATE", // 126
    "ID_GUI_TTD_MARKETHALL_BEGGARS", // 127
    "ID_GUI_TTD_MARKETHALL_BEGGARS_CHANGE", // 128
    "ID_GUI_TTD_MARKETHALL_BEGGARS_CHANGE_INCREASE", // 129
    "ID_GUI_TTD_MARKETHALL_BEGGARS_CHANGE_DECREASE", // 130
    "ID_GUI_TTB_KONVOI_LIST_SWITCH", // 131
    "ID_GUI_TTB_TOWER_HASTE", // 132
    "ID_GUI_TTD_HOUSE_UTILIZATION", // 133
    "ID_GUI_TTD_TREK_CARTS", // 134
    "ID_GUI_TTD_HEALTH_TREK", // 135
    "ID_GUI_TTD_TRECK_SOLDIER", // 136
    "ID_GUI_TTD_GOLD_WEALTH", // 137
    "ID_GUI_TTD_OFFICES", // 138
    "ID_GUI_TTD_CONVOYS", // 139
    "ID_GUI_TTD_PING", // 140
    "ID_GUI_TTD_CONNECTION_OFFLINE", // 141
    "ID_GUI_TTD_CONNECTION_ONLINE", // 142
    "ID_GUI_TTD_CONNECTION_LOCAL", // 143
    "ID_GUI_TTD_CONNECTION_RECONNECT", // 144
    "ID_GUI_TTD_AVATAR_SPEECH", // 145
    "ID_GUI_TTD_AVATAR_FASTFORWARD", // 146
    "ID_GUI_TTD_AVATAR_SEABATTLE", // 147
    "ID_GUI_TTD_AVATAR_PAUSE", // 148
    "ID_GUI_TTB_OFFICE_ADMIN_COPY", // 149
    "ID_GUI_TTB_OFFICE_ADMIN_PASTE", // 150
    "ID_GUI_TTB_TRECK_ORGANIZE", // 151
    "ID_GUI_TTB_SEABATTLE_SEAMAP", // 152
    "ID_GUI_TTB_SEABATTLE_HELP", // 153
    "ID_GUI_TTB_TRADE_ROUTE_MODE", // 154
    "ID_GUI_TTD_TOWNS", // 155
    "ID_GUI_TTD_CLOCK_ROUTE_TIME", // 156
    "ID_GUI_TTB_MUTE", // 157
    "ID_GUI_TTB_VOICECHAT_DISABLED", // 158
    "ID_GUI_TTB_KICK", // 159
    "ID_GUI_TTD_SHIPS", // 160
    "ID_GUI_TTB_COOP_OFFLINE", // 161
};

// Position 0 is a dash, so kind 0 is a valid number with a neutral text and does not fall back to
// the unknown identifier. Positions 46 to 52 form a run of town wealth texts 00 to 06, where the
// position is the wealth level plus 46, so level 3 is kind 49. Inserting an entry before that run
// would break this relation.
constexpr const char* kInfoButtons[] = {
    "ID_DASH", // 0
    "ID_GUI_INFO_ORGANIZE_SHIPS", // 1
    "ID_GUI_INFO_PIRAT_FLAG", // 2
    "ID_GUI_INFO_BUILDER_MATERIAL", // 3
    "ID_GUI_INFO_GUILDHALL_MEMBERS", // 4
    "ID_GUI_INFO_GUILDHALL_TRADER", // 5
    "ID_GUI_INFO_GUILDHALL_EXPEDITION", // 6
    "ID_GUI_INFO_GUILDHALL_DEPARTMENT", // 7
    "ID_GUI_INFO_FACTORY", // 8
    "ID_GUI_INFO_HOUSING", // 9
    "ID_GUI_INFO_SHIPYARD_MATERIAL", // 10
    "ID_GUI_INFO_TOWER", // 11
    "ID_GUI_INFO_SIEGE", // 12
    "ID_GUI_INFO_OFFICE_ADMIN_BUY", // 13
    "ID_GUI_INFO_OFFICE_ADMIN_SELL", // 14
    "ID_GUI_INFO_OFFICE_FAMILY", // 15
    "ID_GUI_INFO_TAVERN", // 16
    "ID_GUI_INFO_TAVERN_SAILORS", // 17
    "ID_GUI_INFO_TAVERN_SOLDIERS", // 18
    "ID_GUI_INFO_LOGBOOK", // 19
    "ID_GUI_INFO_ASYLUM", // 20
    "ID_GUI_INFO_CHAPEL", // 21
    "ID_GUI_INFO_CHURCH", // 22
    "ID_GUI_INFO_COINAGE", // 23
    "ID_GUI_INFO_MARKETHALL", // 24
    "ID_GUI_INFO_SCHOOL", // 25
    "ID_GUI_INFO_UNIVERSITY", // 26
    "ID_GUI_INFO_TRADE_ROUTE_DEFINE_ROUTE", // 27
    "ID_GUI_INFO_TRADE_ROUTE_TOWNS", // 28
    "ID_GUI_INFO_TRADE_ROUTE_GOODS", // 29
    "ID_GUI_INFO_TRADE_ROUTE_SETTINGS", // 30
    "ID_GUI_INFO_TRADE_ROUTE_GENERAL", // 31
    "ID_GUI_INFO_OFFICE", // 32
    "ID_GUI_INFO_EXPEDITION", // 33
    "ID_GUI_INFO_EXPEDITION_GOODSALE", // 34
    "ID_GUI_INFO_EXPEDITION_SEND", // 35
    "ID_GUI_INFO_NEW_GAME_DIFFICULTY", // 36
    "ID_GUI_INFO_NEW_GAME_CITIZEN", // 37
    "ID_GUI_INFO_GUILDHALL", // 38
    "ID_GUI_INFO_SHIPYARD", // 39
    "ID_GUI_INFO_BUILDER", // 40
    "ID_GUI_INFO_TOWNHALL_GURANTEE", // 41
    "ID_GUI_INFO_TOWNHALL", // 42
    "ID_GUI_INFO_TOWNHALL_COUNCIL", // 43
    "ID_GUI_INFO_LOGBOOK_RESULT", // 44
    "ID_GUI_INFO_OPTIONS", // 45
    "ID_GUI_INFO_TOWN_WEALTH_TEXT_00", // 46
    "ID_GUI_INFO_TOWN_WEALTH_TEXT_01", // 47
    "ID_GUI_INFO_TOWN_WEALTH_TEXT_02", // 48
    "ID_GUI_INFO_TOWN_WEALTH_TEXT_03", // 49
    "ID_GUI_INFO_TOWN_WEALTH_TEXT_04", // 50
    "ID_GUI_INFO_TOWN_WEALTH_TEXT_05", // 51
    "ID_GUI_INFO_TOWN_WEALTH_TEXT_06", // 52
    "ID_GUI_INFO_SEABATTLE_WON_CAPTURE", // 53
    "ID_GUI_INFO_OPTIONS_ONLIVE", // 54
    "ID_GUI_INFO_TOWNGATE", // 55
    "ID_GUI_INFO_CARTDEPOT", // 56
    "ID_GUI_INFO_CARTDEPOT_MATERIAL", // 57
    "ID_GUI_INFO_NETWORK", // 58
    "ID_GUI_INFO_OPTIONS_COOP", // 59
    "ID_GUI_INFO_SCENARIO_SCORE", // 60
    "ID_GUI_INFO_NEW_GAME_SCENARIO", // 61
};

} // namespace

// Goods 0 to 19 have a text; 20 and above give the unknown identifier.
const char* goodTextId(std::uint32_t good) { return entry(kGoods, good); }

// Takes the same good number as goodTextId, without any conversion between the two.
const char* goodIconTextId(std::uint32_t good) { return entry(kGoodIcons, good); }

// Regions from 8 upwards give the unknown identifier.
const char* regionTextId(std::uint32_t region) { return entry(kRegions, region); }

// The stage matters for types 24, 25, 39 and 49 only and is ignored for the others, so a caller
// may pass any value there. A type that is to gain stage texts needs a case in the switch; a
// change to the table alone cannot make its name follow the stage.
const char* buildingTextId(std::uint32_t type, std::uint8_t stage)
{
    // The staged types have to be caught before the table is read, because their entries in it are
    // null and would come out as unknown.
    switch (type) {
    case 24: {
        // The array is local, but its elements point to string literals, which live for the whole
        // run of the program, so returning an element is valid after the array is gone.
        constexpr const char* kChurch[] = {"ID_GUI_BUILDING_21", "ID_GUI_BUILDING_21A", "ID_GUI_BUILDING_21B",
                                           "ID_GUI_BUILDING_21C"};
        // Keeping the two lowest bits holds the index within the four entries for any stage.
        // Stages 0 to 3 select their own name, and higher ones wrap around: stage 6 is binary 110,
        // which leaves 2 and gives 21B.
        return kChurch[stage & 3u];
    }
    // Only zero and non-zero are told apart, so stage 1 and stage 200 give the same name.
    case 25: return stage == 0 ? "ID_GUI_BUILDING_24" : "ID_GUI_BUILDING_24A";
    case 39: return stage == 0 ? "ID_GUI_BUILDING_40" : "ID_GUI_BUILDING_40A";
    case 49:
        // The tests run upwards, so each one needs only an upper limit. Stage 0 has its own name,
        // 1 to 3 give 29A, 4 to 6 give 29B, and 7 and above give 29C. Swapping the two range tests
        // would send stages 1 to 3 to 29B.
        return stage == 0 ? "ID_GUI_BUILDING_29"
               : stage <= 3 ? "ID_GUI_BUILDING_29A"
               : stage <= 6 ? "ID_GUI_BUILDING_29B"
                            : "ID_GUI_BUILDING_29C";
    // Types from 50 upwards also arrive here and leave entry() with the unknown identifier.
    default: return entry(kBuildingNames, type);
    }
}

// Uses the same type numbers as buildingTextId but groups the stages more coarsely, so two stages
// with different names can share a description. The stage counts only for types 24, 25 and 39.
const char* buildingDescriptionTextId(std::uint32_t type, std::uint8_t stage)
{
    switch (type) {
    case 24:
        // Stages from 2 upwards share the last text. The stage is compared and not used as an
        // index, so no masking is needed here: stage 3 has its own name, 21C, but the same
        // description as stage 2.
        return stage == 0 ? "ID_GUI_DSC_CHURCH" : stage == 1 ? "ID_GUI_DSC_CHURCH_UP1" : "ID_GUI_DSC_CHURCH_UP2";
    case 25: return stage == 0 ? "ID_GUI_DSC_SHIPYARD" : "ID_GUI_DSC_SHIPYARD_UP1";
    case 39: return stage == 0 ? "ID_GUI_DSC_SCHOOL" : "ID_GUI_DSC_SCHOOL_UP1";
    // Type 49 takes this path too, so its description stays the same at each stage. Types 19 to 22
    // and 41 return the dash, while 31 and 32 return the unknown identifier from the table itself.
    default: return entry(kBuildingDescriptions, type);
    }
}

// One number range covers both kinds of speed, so a sea battle step has to arrive with its offset
// of 6 already added. Steps from 11 upwards are unknown.
const char* gameSpeedTextId(std::uint32_t step) { return entry(kGameSpeeds, step); }

// Ranks 0 to 9 are accepted. The exchange of the last two is made by the table, so callers pass
// the plain rank.
const char* playerRankTextId(std::uint32_t rank) { return entry(kPlayerRanks, rank); }

const char* townWealthTextId(std::uint32_t level) { return entry(kTownWealth, level); }

// Types 2 and 7 return the same identifier, so the result cannot be turned back into a type.
const char* shipTypeTextId(std::uint32_t type) { return entry(kShipTypes, type); }

const char* towerTextId(std::uint32_t kind) { return entry(kTowers, kind); }

// Kinds 0 and 81 lie inside the range but are null in the table, so they give the unknown
// identifier just as kinds from 162 upwards do. A caller that wants no text for them must test the
// kind before calling.
const char* tooltipFieldTextId(std::uint32_t kind) { return entry(kTooltipFields, kind); }

// Kinds 0 to 61 are accepted, and kind 0 yields the dash.
const char* infoTextId(std::uint32_t kind) { return entry(kInfoButtons, kind); }

const char* seaMapStateTextId(std::uint32_t state) { return entry(kSeaMapStates, state); }

// Mode 8 returns the dash and modes from 9 upwards the unknown identifier.
const char* gameModeTextId(std::uint32_t mode) { return entry(kGameModes, mode); }

} // namespace Client
