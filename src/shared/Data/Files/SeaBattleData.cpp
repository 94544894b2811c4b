/*
 * Reads the sea-battle rules and converts them from seconds to simulation steps, so that the
 * battle can add them up step by step. The step length is therefore settled first, and speeds,
 * accelerations and delays are scaled by it. Gravity and elevation feed the ammunition ranges, and
 * the longest of these is the lower bound of the protection radius, so the order of the reads
 * matters.
 */
#include "shared/Data/Files/SeaBattleData.h"

#include "core/IniDocument.h"
#include "shared/Data/Files/IniValues.h"

#include <algorithm>
#include <cmath>

namespace Shared {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = 180.0f;
constexpr const char* kAttractionKeys[SeaBattleData::kAttractions] = {"A0", "B0", "C0", "D0", "E0",
                                                                      "A1", "B1", "C1", "D1"};

float radians(float degrees)
{
    return degrees * kPi / kDegrees;
}

} // namespace

// Reading an empty document gives every field its default, which keeps the defaults in read()
// alone. The ammunition and damage lists stay empty.
SeaBattleData::SeaBattleData()
{
    Core::IniDocument empty;
    read(IniValues(empty));
}

void SeaBattleData::read(const IniValues& ini)
{
    stepsPerSec = static_cast<std::uint8_t>(ini.uintValue("Time", "StepsPerSec", 20));
    // Tested after the cut to 8 bits, so 256 is caught as well as 0; the division below needs a
    // nonzero count.
    if (stepsPerSec == 0) {
        stepsPerSec = 1;
    }
    const float s = 1.0f / static_cast<float>(stepsPerSec);
    stepSeconds = s;

    // A rate per second is scaled once: 90 at 20 steps per second becomes 4.5 per step.
    maxTurn = s * ini.realValue("Battleship", "MaxTurn", 90.0f);
    // An acceleration is scaled twice, as both the speed and its change are counted in steps: 1.0
    // becomes 0.0025 at 20 steps per second.
    maxAccel = s * s * ini.realValue("Battleship", "MaxAccel", 1.0f);
    reloadTime = ini.realValue("Battleship", "ReloadTime", 5.0f);
    // The share of a reload done in one step: 0.05 / 5 = 0.01, or 100 steps. A time of zero or
    // less reloads within one step.
    reloadPerStep = reloadTime > 0.0f ? s / reloadTime : 1.0f;
    navigationFactor = ini.realValue("Battleship", "NavigationFactor", 0.05f);
    turnSpeedFactor = ini.realValue("Battleship", "TurnSpeedFactor", 0.3f);
    sinkSpeed = ini.realValue("Battleship", "SinkSpeed", -0.01f);

    gravity = s * s * ini.realValue("AmmoTrajectory", "Gravity", 10.0f);
    maxElevation = ini.realValue("AmmoTrajectory", "Amax", 30.0f);
    maxElevationSin = std::sin(radians(maxElevation));
    maxElevationCos = std::cos(radians(maxElevation));
    maxCorrection = ini.realValue("AmmoTrajectory", "ACorrMax", 5.0f);
    maxCorrectionSin = std::sin(radians(maxCorrection));
    maxCorrectionCos = std::cos(radians(maxCorrection));
    // Given in thousandths of a second.
    firingDelay = ini.realValue("AmmoTrajectory", "FiringDelay", 6.0f) * 0.001f / s;
    scatterMin = ini.realValue("AmmoTrajectory", "ScatterMin", 0.98f);
    scatterMax = ini.realValue("AmmoTrajectory", "ScatterMax", 1.02f);

    float longestRange = 0.0f;
    // Uses stepSeconds, maxElevation and gravity, so all three must be set before this call.
    readAmmunition(ini, longestRange);
    hullDamage = readDamage(ini, "HullDamage", false);
    sailDamage = readDamage(ini, "SailDamage", true);

    formationOffset = ini.realValue("Initial", "Offset", 75.0f);
    formationX = ini.realValue("Initial", "FormationX", 25.0f);
    formationZ = ini.realValue("Initial", "FormationZ", 20.0f);
    for (std::size_t i = 0; i < kAttractions; ++i) {
        // Index 5 is "A1", the one key whose default is 1.5.
        attraction[i] = ini.realValue("Attraction", kAttractionKeys[i], i == 5 ? 1.5f : 1.0f);
    }
    maxFleeDist = ini.realValue("Tactic", "MaxFleeDist", 1000.0f);
    // Never below the longest ammunition range, which also stands in for a missing key. It is
    // stored squared.
    const float radius = std::max(ini.realValue("Tactic", "ProtectionRadius", longestRange), longestRange);
    protectionRadiusSq = radius * radius;
    cloudLayer = ini.text("Weather", "CloudLayer", "");
}

void SeaBattleData::readAmmunition(const IniValues& ini, float& longestRange)
{
    ammunition.clear();
    // Reach on level ground is v² · sin(2a) / g. The step units cancel out: at 30 degrees, 20
    // steps, speed 100 and gravity 10, 0.866 · 5² / 0.025 gives about 866, the same as 0.866 ·
    // 100² / 10.
    const float reachFactor = std::sin(2.0f * radians(maxElevation));
    // A missing asset repeats the one before it.
    std::string asset;
    for (std::uint32_t i = 0; i < kMaxListEntries; ++i) {
        const float speed = ini.realValue("AmmoData", IniValues::name("Vmax_%u", i).c_str(), -1.0f);
        // A missing speed reads as -1 and ends the list. The negated test also stops at NaN.
        if (!(speed > 0.0f)) {
            break;
        }
        AmmoData ammo;
        ammo.velocity = stepSeconds * speed;
        ammo.damageHull = ini.uintValue("AmmoData", IniValues::name("DmgHull_%u", i).c_str(), 1);
        ammo.damageSail = ini.uintValue("AmmoData", IniValues::name("DmgSail_%u", i).c_str(), 1);
        ammo.damageCrew = ini.uintValue("AmmoData", IniValues::name("DmgCrew_%u", i).c_str(), 1);
        asset = ini.text("AmmoData", IniValues::name("Asset_%u", i).c_str(), asset.c_str());
        ammo.asset = asset;
        // Without gravity a shot has no reach worth the name.
        ammo.range = gravity != 0.0f ? reachFactor * (ammo.velocity * ammo.velocity) / gravity : 0.0f;
        longestRange = std::max(longestRange, ammo.range);
        ammunition.push_back(std::move(ammo));
    }
}

std::vector<DamageStage> SeaBattleData::readDamage(const IniValues& ini, const char* section, bool zeroIsStage)
{
    std::vector<DamageStage> stages;
    for (std::uint32_t i = 0; i < kMaxListEntries; ++i) {
        const float condition = ini.realValue(section, IniValues::name("Condition_%u", i).c_str(), -1.0f);
        // Sails may have a stage at condition 0, while for the hull 0 ends the list. The default
        // -1 ends both.
        if (zeroIsStage ? condition < 0.0f : !(condition > 0.0f)) {
            break;
        }
        const float speedFactor = ini.realValue(section, IniValues::name("SpeedFactor_%u", i).c_str(), 1.0f);
        const std::uint32_t state = ini.uintValue(section, IniValues::name("DmgState_%u", i).c_str(), 0);
        stages.push_back({condition, speedFactor, static_cast<std::uint8_t>(state)});
    }
    return stages;
}

} // namespace Shared
