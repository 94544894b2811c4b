#pragma once
#include "services/serialization/Fields.h"
#include "shared/Data/Files/AmmoData.h"
#include "shared/Data/Files/DamageStage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Shared {

class IniValues;

// The constants of the real-time sea battle ("/ini/seabattle.ini"): its step rate, ship
// handling, reloading, the ballistics of the shots, the ammunition types, the effect of hull
// and sail damage on speed, the starting formation, the steering's attraction coefficients, the
// flee and protection distances and the cloud layer. Rates are stored per step.
struct SeaBattleData {
    static constexpr std::uint32_t kMaxListEntries = 100;
    static constexpr std::size_t kAttractions = 9;

    // The values of an empty file.
    SeaBattleData();

    // Every value but the largest gun count, which the ship types give.
    void read(const IniValues& ini);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        using Serialization::Stored;
        using Serialization::TerminatedText;
        v.field(self.stepsPerSec, self.stepSeconds, self.maxTurn, self.maxAccel, self.reloadTime, self.reloadPerStep,
                self.navigationFactor, self.turnSpeedFactor, self.sinkSpeed, self.gravity, self.maxElevation,
                self.maxElevationSin, self.maxElevationCos, self.maxCorrection, self.maxCorrectionSin,
                self.maxCorrectionCos, self.firingDelay, self.scatterMin, self.scatterMax);
        v.field(self.ammunition, self.hullDamage, self.sailDamage);
        v.field(self.formationOffset, self.formationX, self.formationZ);
        for (auto& coefficient : self.attraction) {
            v.field(coefficient);
        }
        v.field(self.maxFleeDist, self.protectionRadiusSq, self.maxGunPositions);
        v.as(self.cloudLayer, Stored<TerminatedText>{});
    }

    std::uint8_t stepsPerSec = 1; // at least 1
    float stepSeconds = 0.0f;
    float maxTurn = 0.0f;       // per step
    float maxAccel = 0.0f;      // per step squared
    float reloadTime = 0.0f;    // seconds
    float reloadPerStep = 0.0f; // the share of a reload one step makes
    float navigationFactor = 0.0f;
    float turnSpeedFactor = 0.0f;
    float sinkSpeed = 0.0f;
    float gravity = 0.0f;      // per step squared
    float maxElevation = 0.0f; // degrees
    float maxElevationSin = 0.0f;
    float maxElevationCos = 0.0f;
    float maxCorrection = 0.0f; // degrees
    float maxCorrectionSin = 0.0f;
    float maxCorrectionCos = 0.0f;
    float firingDelay = 0.0f; // steps
    float scatterMin = 0.0f;
    float scatterMax = 0.0f;
    std::vector<AmmoData> ammunition;
    std::vector<DamageStage> hullDamage; // conditions above 0
    std::vector<DamageStage> sailDamage; // conditions of 0 and above
    float formationOffset = 0.0f;
    float formationX = 0.0f;
    float formationZ = 0.0f;
    std::array<float, kAttractions> attraction = {};
    float maxFleeDist = 0.0f;
    float protectionRadiusSq = 0.0f;  // at least the square of the longest ammunition range
    std::uint8_t maxGunPositions = 0; // the most gun positions of one gun group over all ship types
    std::string cloudLayer;

private:
    void readAmmunition(const IniValues& ini, float& longestRange);
    static std::vector<DamageStage> readDamage(const IniValues& ini, const char* section, bool zeroIsStage);
};

} // namespace Shared
