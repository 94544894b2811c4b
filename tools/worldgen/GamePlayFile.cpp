// "/ini/gameplay.ini": reputation over the year, rank payments, guild tables, the research tree,
// game and battle speeds, weather zones and seasons, donations, advisor hints, the start date,
// migration, new-game choices, difficulty, consumption, the autosave name, assets and scenarios.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

// Research groups: the values of their entries; each entry needs the one before it, and every
// third entry also the one two before. The rules give each group's entries their effects: the
// businesses' costs and the offices' storage, faster convoys and a new town's site, ship types 3
// to 6, and the features of groups 3 and 4.
const std::array<std::vector<int>, 5> kScience = {{
    {100, 150, 220},
    {120, 180},
    {200, 280, 380, 500},
    {400, 600, 800},
    {300, 450, 650},
}};

// The standard payment of a trader by wealth: the rules scale by it what the richest player makes
// a town pay for its next rank (research.ini), guild fees, tolls, bounties, plunder and mission
// rewards. The rules take 10000 when no human plays, about the payment of a very rich player.
// Wealth thresholds follow the company values of the rank table (playerdata.ini).
const std::array<std::array<std::int64_t, 2>, 6> kPayments = {
    {{0, 500}, {50000, 800}, {250000, 1500}, {1000000, 3000}, {4000000, 6000}, {15000000, 12000}}};

struct GuildTerms {
    double standing; // 0 to 1
    double rank;     // the rank the guild hall names; the rules compare it with the standard
                     // payment, so only the standing and the fee hold a trader back
};
// Each further guild asks a better standing; a privilege at most 0.2 more than the third guild
// (the rules add 0.1 or 0.2 to the membership standing for the production privileges).
const std::array<GuildTerms, 3> kMemberships = {{{0.1, 1}, {0.25, 2}, {0.4, 3}}};
const std::array<GuildTerms, 4> kPrivileges = {{{0.1, 1}, {0.25, 2}, {0.4, 3}, {0.6, 4}}};

// New game: the average citizens per town at start, 500-10000 (the start economy makes its
// businesses for that many), and the number of towns of a free game (the first towns of the
// "Initial" list; each set of them makes every good).
constexpr std::array<std::int64_t, 4> kTownSizes = {1500, 2000, 2500, 3000};
constexpr std::array<std::int64_t, 3> kTownCounts = {16, 20, 24};

} // namespace

std::string gamePlayIni()
{
    IniText ini;
    ini.comment("Game rules and speeds, written by scripts/worldgen.");

    ini.section("Reputation");
    ini.comment("per difficulty and one more: offset, amplitude and phase of the yearly curve");
    ini.keyReals("Offset", {0.5, 0.4, 0.3, 0.3});
    ini.keyReals("Amplitude", {0.1, 0.12, 0.15, 0.15});
    ini.keyReals("Phase", {0, 0.25, 0.5, 0.5});

    ini.section("StandardPaymentValue");
    ini.comment("a trader's wealth from which a standard payment applies, and the payment in coins");
    for (std::size_t n = 0; n < kPayments.size(); ++n) {
        ini.keyInts(format("spv%zu", n), {kPayments[n][0], kPayments[n][1]});
    }

    // Rows keyed by the number of guilds the trader already belongs to (membership) and by the
    // privilege (0 office, 1 base production, 2 regional production, 3 expedition).
    ini.section("GuildMembership");
    ini.comment("guilds already joined, standing in the town, rank");
    for (std::size_t n = 0; n < kMemberships.size(); ++n) {
        ini.keyReals(format("gms%zu", n), {static_cast<double>(n), kMemberships[n].standing, kMemberships[n].rank});
    }
    ini.section("GuildPrivilege");
    ini.comment("privilege, standing in the town, rank");
    for (std::size_t n = 0; n < kPrivileges.size(); ++n) {
        ini.keyReals(format("priv%zu", n), {static_cast<double>(n), kPrivileges[n].standing, kPrivileges[n].rank});
    }

    ini.section("Science");
    ini.comment("two free values, two prerequisites within the group (-1 none), the value");
    for (std::size_t group = 0; group < kScience.size(); ++group) {
        const auto& values = kScience[group];
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::int64_t before = i == 0 ? -1 : static_cast<std::int64_t>(i) - 1;
            const std::int64_t twoBefore = i % 3 == 2 ? static_cast<std::int64_t>(i) - 2 : -1;
            ini.keyInts(format("science%zu_%zu", group, i), {0, 0, before, twoBefore, values[i]});
        }
    }

    ini.section("GameSpeed");
    ini.comment("steps a second; battle speeds in tenths of the battle's own rate");
    ini.key("GAMESPEED_0_1", 1);
    ini.key("GAMESPEED_1", 10);
    ini.key("GAMESPEED_5", 50);
    ini.key("GAMESPEED_10", 100);
    ini.key("GAMESPEED_99", 400);
    ini.key("BATTLESPEED_1", 5);
    ini.key("BATTLESPEED_2", 10);
    ini.key("BATTLESPEED_3", 15);
    ini.key("BATTLESPEED_4", 20);
    ini.key("BATTLESPEED_5", 30);
    ini.key("StepLimit", 50);
    ini.section("TimeSteps");
    ini.key("PreSteps", 23040);

    ini.section("Weather");
    ini.comment("per zone: the days on which the season changes, and ice, storm and drought in thousandths");
    const std::array<std::array<std::int64_t, 4>, 5> changes = {
        {{80, 170, 260, 350}, {85, 175, 265, 345}, {95, 180, 255, 335}, {105, 185, 250, 325}, {115, 190, 245, 315}}};
    const std::array<std::array<std::int64_t, 3>, 5> hazards = {
        {{0, 40, 30}, {10, 60, 20}, {60, 80, 10}, {150, 100, 5}, {300, 120, 0}}};
    for (std::size_t zone = 0; zone < changes.size(); ++zone) {
        const std::vector<std::int64_t> days(changes[zone].begin(), changes[zone].end());
        ini.keyInts(format("zone%zuchange", zone), days);
        ini.key(format("zone%zuice", zone), hazards[zone][0]);
        ini.key(format("zone%zustorm", zone), hazards[zone][1]);
        ini.key(format("zone%zudrought", zone), hazards[zone][2]);
    }
    ini.comment("weather kinds of each season");
    ini.keyInts("Spring", {1, 2, 3, 4, 5});
    ini.keyInts("Summer", {0, 1, 2, 3, 5, 6});
    ini.keyInts("Autumn", {3, 4, 5, 6});
    ini.keyInts("Winter", {7, 8, 9, 10, 4});
    const std::array<const char*, 11> kinds = {"DROUGHT", "SUN0",   "SUN1",     "CLOUDY0", "CLOUDY1",  "RAIN",
                                               "STORMY",  "ICESUN", "ICECLOUD", "SNOW",    "SNOWSTORM"};
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        ini.key(kinds[kind], static_cast<std::int64_t>(10 + 15 * kind));
    }

    ini.section("Donation");
    ini.keyReal("Ansehen", 0.01);
    ini.key("Pay", 10);
    ini.key("Steps", 2);
    ini.key("MaxSteps", 20);

    ini.section("Advisor");
    const std::array<std::int64_t, 8> hints = {1, 3, 6, 10, 15, 24, 40, 64};
    for (std::size_t n = 0; n < hints.size(); ++n) {
        ini.key(format("hint%zu", n), hints[n]);
    }

    ini.section("GameStart");
    ini.key("Year", 1350);
    ini.key("Month", 4);
    ini.key("Day", 1);

    ini.section("Abwanderung");
    ini.keyReals("Arbeiter", {1, 1.2, 1.5});
    ini.keyReals("Bettler", {0.1, 0.15, 0.2});
    ini.keyReals("Pesttote", {0.5, 1, 1.5});

    ini.section("NewGame");
    for (std::size_t n = 0; n < kTownSizes.size(); ++n) {
        ini.key(format("TownSize%zu", n), kTownSizes[n]);
    }
    for (std::size_t n = 0; n < kTownCounts.size(); ++n) {
        ini.key(format("TownSet%zu", n), kTownCounts[n]);
    }
    ini.key("Emblems", 10);
    ini.key("Avatars", 16);

    ini.section("Difficulty");
    ini.keyReals("RepFactor", {1.5, 1, 0.75});
    ini.section("Lebensqualitaet");
    ini.key("EventElq", 39);
    ini.section("Autosave");
    ini.key("Filename", "autosave");
    ini.section("Verbrauch");
    ini.keyInts("Rattenstart", {3, 4, 5});
    ini.key("Pest", 100);
    ini.key("Ratten", 100);
    ini.key("Feuer", 100);
    ini.section("SpecialEdition");
    ini.key("InitialShip", 0);
    ini.key("OfficeAsset", "office");
    ini.key("OfficeAssetSp", "office_se");

    ini.section("Scenarios");
    ini.comment("per scenario the shares of scenarios 1 to 6 that may follow it, and the order of play");
    for (int scenario = 1; scenario <= 6; ++scenario) {
        std::vector<std::int64_t> shares;
        for (int other = 1; other <= 6; ++other) {
            shares.push_back(other == scenario ? 0 : 10 + 5 * ((scenario + other) % 4));
        }
        shares.push_back(0);
        shares.push_back(0);
        ini.keyInts(format("Scenario%d", scenario), shares);
    }
    ini.keyInts("Order", {1, 2, 3, 4, 5, 6});
    return ini.text();
}

} // namespace Worldgen
