// "/ini/townbattle.ini": the towers that defend a town, the troops and rams that besiege it,
// the gate and the attackers' start formation. Rates are a second; distances in town-map units.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

// Turns a table of six defending units and a set of fixed numbers into the town battle settings.
// Each table row becomes one section whose German keys take the row's fields; the gate, the
// troops, the ram and the formation are written directly around that loop. The section and key
// names are part of the file's format, so renaming one changes what a reader finds.
struct Unit {
    const char* section;
    double damage;
    double rangeMin;
    double rangeMax;
    double fireRate;
    int strength;
    int hitpoints;
    int weapon;
    int area;
};

// Rows are filled by position, so swapping two fields of the same type would silently swap their
// values. A row too few would leave a null section name.
const std::array<Unit, 6> kUnits = {{
    {"Wachturm", 1.0, 0, 18, 1.0, 80, 40, 0, 0},
    {"Repetier", 0.75, 0, 16, 2.5, 90, 45, 1, 0},
    {"Langbogen", 1.5, 4, 30, 0.8, 100, 50, 2, 0},
    {"Wehrturm", 2.0, 0, 22, 1.0, 140, 80, 0, 1},
    {"Festung", 3.0, 6, 28, 0.6, 200, 120, 3, 2},
    {"Kanone", 6.0, 10, 40, 0.25, 240, 150, 4, 3},
}};

} // namespace

std::string townBattleIni()
{
    IniText ini;
    ini.comment("Town battles, written by scripts/worldgen.");
    ini.section("Global");
    ini.key("StepsPerSec", 10);
    ini.key("TorHp", 30);
    ini.keyReal("Geschwindigkeit", 2.5);
    ini.keyReal("AbstandRammeTor", 12);
    ini.keyReal("AbstandRammeProduktion", 45);
    for (const Unit& unit : kUnits) {
        ini.section(unit.section);
        ini.keyReal("Schaden", unit.damage);
        ini.keyReal("ReichweiteMin", unit.rangeMin);
        ini.keyReal("ReichweiteMax", unit.rangeMax);
        ini.keyReal("Schussfrequenz", unit.fireRate);
        // The key has a letter outside ASCII, which UTF-8 and Windows-1252 store as different
        // bytes, so it is converted before writing.
        ini.key(windows1252("Stärke"), unit.strength);
        ini.key("Hitpoints", unit.hitpoints);
        ini.key("Waffe", unit.weapon);
        ini.key("Area", unit.area);
    }
    ini.section("LF-Truppen");
    ini.keyReal("Schaden", 1.0);
    ini.key("HP", 15);
    ini.keyReal("Frequenz", 1.25);
    ini.keyReal("SpeedFactor", 0.8);
    ini.section("Rammbock");
    // Damage times rate gives the ram 4.0 * 0.5 = 2.0 against 1.0 * 1.25 = 1.25 for the troops, at
    // half their speed factor.
    ini.keyReal("Schaden", 4.0);
    ini.key("HP", 60);
    ini.keyReal("Frequenz", 0.5);
    ini.keyReal("SpeedFactor", 0.4);
    ini.section("Truppenaufstellung");
    ini.keyReal("StartAbstand", 8);
    ini.keyReal("StartWinkel", 0);
    ini.keyReal("DeltaAbstand", 0.5);
    ini.keyReal("DeltaAngle", 35);
    return ini.text();
}

} // namespace Worldgen
