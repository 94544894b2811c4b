// "/ini/seabattle.ini": the step rate, ship handling, ballistics, three ammunition types, hull and
// sail damage stages, the formation, steering, tactics and the cloud layer.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

// One ammunition type; hull, sail and crew are the damage values written under the DmgHull,
// DmgSail and DmgCrew keys.
struct Ammunition {
    const char* asset;
    int speed; // per second
    int hull;
    int sail;
    int crew;
};

// The position is the type's number in the file, so reordering the rows renumbers the types. Each
// type is strongest against one target: ball against the hull, chain against sails, grape against
// the crew.
constexpr std::array<Ammunition, 3> kAmmunition = {{
    {"ammo_ball", 140, 10, 3, 2},
    {"ammo_chain", 120, 2, 12, 1},
    {"ammo_grape", 100, 1, 2, 10},
}};

// A damage stage: a condition, the speed factor that goes with it and the number of the damage
// state.
struct Stage {
    double condition;
    double speedFactor;
    int state;
};

constexpr std::array<Stage, 3> kHullStages = {{{0.75, 0.95, 1}, {0.5, 0.85, 2}, {0.25, 0.7, 3}}};
// Conditions fall from row to row, as in the hull table, but sails have a fourth stage at
// condition 0 that still keeps a quarter of the speed.
constexpr std::array<Stage, 4> kSailStages = {{{0.75, 0.9, 1}, {0.5, 0.75, 2}, {0.25, 0.5, 3}, {0, 0.25, 4}}};

// Takes a pointer and a count because the two tables differ in length (three and four rows). It
// opens its own section, so keys written after the call land in that section until another is
// opened.
void stages(IniText& ini, const char* section, const Stage* first, std::size_t count)
{
    ini.section(section);
    for (std::size_t i = 0; i < count; ++i) {
        ini.keyReal(format("Condition_%zu", i), first[i].condition);
        ini.keyReal(format("SpeedFactor_%zu", i), first[i].speedFactor);
        ini.key(format("DmgState_%zu", i), first[i].state);
    }
}

} // namespace

// Text is appended in call order and a key belongs to the section opened last, so moving a key
// past a section call puts it into another section.
std::string seaBattleIni()
{
    IniText ini;
    ini.comment("Sea-battle data, written by scripts/worldgen.");
    ini.section("Time");
    ini.key("StepsPerSec", 20);
    ini.section("Battleship");
    ini.comment("degrees a second, units a second squared, seconds");
    ini.key("MaxTurn", 90);
    ini.key("MaxAccel", 1);
    ini.key("ReloadTime", 5);
    ini.keyReal("NavigationFactor", 0.05);
    ini.keyReal("TurnSpeedFactor", 0.3);
    ini.keyReal("SinkSpeed", -0.01);
    ini.section("AmmoTrajectory");
    ini.comment("gravity in units a second squared, angles in degrees, the delay in thousandths of a second");
    ini.key("Gravity", 10);
    ini.key("Amax", 30);
    ini.key("ACorrMax", 5);
    ini.key("FiringDelay", 6);
    ini.keyReal("ScatterMin", 0.98);
    ini.keyReal("ScatterMax", 1.02);

    ini.section("AmmoData");
    // The index is the suffix that ties a type's keys together: type 1 is written as Vmax_1 = 120,
    // DmgHull_1 = 2, DmgSail_1 = 12, DmgCrew_1 = 1 and Asset_1 = ammo_chain.
    for (std::size_t i = 0; i < kAmmunition.size(); ++i) {
        const Ammunition& ammo = kAmmunition[i];
        ini.key(format("Vmax_%zu", i), ammo.speed);
        ini.key(format("DmgHull_%zu", i), ammo.hull);
        ini.key(format("DmgSail_%zu", i), ammo.sail);
        ini.key(format("DmgCrew_%zu", i), ammo.crew);
        ini.key(format("Asset_%zu", i), ammo.asset);
    }
    stages(ini, "HullDamage", kHullStages.data(), kHullStages.size());
    stages(ini, "SailDamage", kSailStages.data(), kSailStages.size());

    ini.section("Initial");
    ini.key("Offset", 75);
    ini.key("FormationX", 25);
    ini.key("FormationZ", 20);
    ini.section("Attraction");
    // Paired by position with the coefficients below, so both lists must keep the same order and
    // length: E0 gets 0.5 and A1 gets 1.5.
    const std::array<const char*, 9> keys = {"A0", "B0", "C0", "D0", "E0", "A1", "B1", "C1", "D1"};
    const std::array<double, 9> coefficients = {1, 0.8, 1.2, 1, 0.5, 1.5, 1, 0.75, 1.25};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ini.keyReal(keys[i], coefficients[i]);
    }
    ini.section("Tactic");
    ini.key("MaxFleeDist", 1000);
    ini.key("ProtectionRadius", 2000);
    ini.section("Weather");
    ini.key("CloudLayer", "clouds_battle");
    return ini.text();
}

} // namespace Worldgen
