/*
 * Reads the town battle rules and computes the attackers' starting places from them. read()
 * converts while it loads: firing and attack rates become step counts through stepsPerRate(),
 * ranges also get their squares, and formation angles become radians. formationOffset() then works
 * on those converted members alone, so it follows whatever was read or, before that, the member
 * defaults.
 */
#include "shared/Data/Files/TownBattleData.h"

#include "core/Report.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Truncate.h"

#include <cmath>

namespace Shared {

namespace {

constexpr float kDegrees = 3.1415927f / 180.0f;
// A rate of 0 would divide by zero: the longest wait a byte holds.
constexpr std::uint8_t kNoRateSteps = 255;

// The whole steps of one period at a rate, as the low byte of the truncated quotient.
std::uint8_t stepsPerRate(std::uint32_t steps, float rate, const char* section, const char* key)
{
    if (rate == 0.0f) {
        CORE_REPORT(DataMgr::kRuleTableErrorCode, "Shared::TownBattleData::read",
                    "\"%s\" of [%s] is 0 in /ini/townbattle.ini; %u steps taken", key, section, kNoRateSteps);
        return kNoRateSteps;
    }
    return static_cast<std::uint8_t>(truncateToInt(static_cast<float>(steps) / rate));
}

} // namespace

// The position in this list is the index into units, so reordering the names would assign the
// values to other kinds.
const std::array<const char*, TownBattleData::kUnits> TownBattleData::kUnitSections = {
    "Wachturm", "Repetier", "Langbogen", "Wehrturm", "Festung", "Kanone",
};
// Must follow kSoldiers and kRams, which index troops.
const std::array<const char*, TownBattleData::kTroops> TownBattleData::kTroopSections = {"LF-Truppen", "Rammbock"};

void TownBattleData::read(const IniValues& ini)
{
    // Only the low byte counts, and it must be known before the loops below, which turn rates into
    // steps with it.
    const std::uint32_t steps = ini.uintValue("Global", "StepsPerSec", 10) & 0xFF;
    gateHp = static_cast<std::uint8_t>(ini.uintValue("Global", "TorHp", 20));
    troopSpeed = ini.realValue("Global", "Geschwindigkeit", 2.0f);
    ramGateDistance = ini.realValue("Global", "AbstandRammeTor", 10.0f);
    const float productionDistance = ini.realValue("Global", "AbstandRammeProduktion", 50.0f);
    ramProductionDistanceSq = productionDistance * productionDistance;

    for (std::size_t kind = 0; kind < kUnits; ++kind) {
        const char* section = kUnitSections[kind];
        TownBattleUnit& unit = units[kind];
        unit.damage = ini.realValue(section, "Schaden", 1.0f);
        unit.rangeMin = ini.realValue(section, "ReichweiteMin", 0.0f);
        unit.rangeMinSq = unit.rangeMin * unit.rangeMin;
        unit.rangeMax = ini.realValue(section, "ReichweiteMax", 20.0f);
        unit.rangeMaxSq = unit.rangeMax * unit.rangeMax;
        unit.fireRate = ini.realValue(section, "Schussfrequenz", 1.0f);
        // The escape is the single byte for "ä" in Latin-1, which keeps the key independent of the
        // source file's encoding.
        unit.strength = static_cast<std::int16_t>(ini.intValue(section, "St\xE4rke", 100));
        unit.reloadSteps = stepsPerRate(steps, unit.fireRate, section, "Schussfrequenz");
        // Six times the period, divided before the cut to a byte: 10 steps and a rate of 1 give
        // 60.
        unit.longReloadSteps = stepsPerRate(6 * steps, unit.fireRate, section, "Schussfrequenz");
        unit.hitpoints = static_cast<std::uint8_t>(ini.uintValue(section, "Hitpoints", 50));
        unit.weapon = static_cast<std::uint8_t>(ini.uintValue(section, "Waffe", 0));
        unit.area = static_cast<std::uint8_t>(ini.uintValue(section, "Area", 0));
    }
    for (std::size_t kind = 0; kind < kTroops; ++kind) {
        const char* section = kTroopSections[kind];
        TownBattleTroop& troop = troops[kind];
        troop.attackSteps = stepsPerRate(steps, ini.realValue(section, "Frequenz", 1.0f), section, "Frequenz");
        troop.damage = ini.realValue(section, "Schaden", 1.0f);
        troop.hp = static_cast<std::int16_t>(ini.intValue(section, "HP", 15));
        // A factor of 0.5 is stored as 50; fractions of a percent are dropped.
        troop.speedPercent =
            static_cast<std::uint8_t>(truncateToInt(ini.realValue(section, "SpeedFactor", 1.0f) * 100.0f));
    }

    formationStartDistance = ini.realValue("Truppenaufstellung", "StartAbstand", 8.0f);
    // Degrees in the file, radians in the member, as std::sin and std::cos expect in
    // formationOffset().
    formationStartAngle = ini.realValue("Truppenaufstellung", "StartWinkel", 0.0f) * kDegrees;
    formationDistanceStep = ini.realValue("Truppenaufstellung", "DeltaAbstand", 0.5f);
    formationAngleStep = ini.realValue("Truppenaufstellung", "DeltaAngle", 35.0f) * kDegrees;
}

TownBattleData::Offset TownBattleData::formationOffset(std::uint16_t n) const
{
    // Angle and distance both grow with n, which places the attackers on a spiral. With the
    // default values, attacker 0 stands at (0, 8), and attacker 2 at 70 degrees and distance 9,
    // about (8.46, 3.08).
    const float angle = static_cast<float>(n) * formationAngleStep + formationStartAngle;
    const float distance = static_cast<float>(n) * formationDistanceStep + formationStartDistance;
    return {std::sin(angle) * distance, std::cos(angle) * distance};
}

} // namespace Shared
