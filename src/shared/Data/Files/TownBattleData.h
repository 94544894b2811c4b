#pragma once
#include <array>
#include <cstdint>

namespace Shared {

class IniValues;

// A defence unit kind of a town battle. Rates per second are turned into whole steps.
struct TownBattleUnit {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.damage, self.rangeMin, self.rangeMinSq, self.rangeMax, self.rangeMaxSq, self.fireRate,
                self.strength, self.reloadSteps, self.longReloadSteps, self.hitpoints, self.weapon, self.area);
    }

    float damage = 1.0f;
    float rangeMin = 0.0f;
    float rangeMinSq = 0.0f;
    float rangeMax = 20.0f;
    float rangeMaxSq = 400.0f;
    float fireRate = 1.0f; // shots a second
    std::int16_t strength = 100;
    std::uint8_t reloadSteps = 10;
    std::uint8_t longReloadSteps = 60;
    std::uint8_t hitpoints = 50;
    std::uint8_t weapon = 0;
    std::uint8_t area = 0;
};

// An attacking troop kind of a town battle.
struct TownBattleTroop {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.damage, self.hp, self.attackSteps, self.speedPercent);
    }

    float damage = 1.0f;
    std::int16_t hp = 15;
    std::uint8_t attackSteps = 10;
    std::uint8_t speedPercent = 100; // of the troop speed
};

// The rules of a town battle ("/ini/townbattle.ini"): the defence units, the attacking troops,
// the gate, the rams' distances and the attackers' start formation.
struct TownBattleData {
    static constexpr std::size_t kUnits = 6;
    static constexpr std::size_t kTroops = 2;
    static constexpr std::size_t kSoldiers = 0; // troop kinds
    static constexpr std::size_t kRams = 1;
    static const std::array<const char*, kUnits> kUnitSections;
    static const std::array<const char*, kTroops> kTroopSections;

    struct Offset {
        float x = 0.0f;
        float y = 0.0f;
    };

    void read(const IniValues& ini);

    // Where attacker n stands in the start formation, relative to the formation's centre.
    Offset formationOffset(std::uint16_t n) const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.units, self.troops, self.troopSpeed, self.ramGateDistance, self.ramProductionDistanceSq,
                self.gateHp, self.formationStartDistance, self.formationStartAngle, self.formationDistanceStep,
                self.formationAngleStep);
    }

    std::array<TownBattleUnit, kUnits> units = {};
    std::array<TownBattleTroop, kTroops> troops = {};
    float troopSpeed = 2.0f;
    float ramGateDistance = 10.0f;
    float ramProductionDistanceSq = 2500.0f;
    std::uint8_t gateHp = 20;
    float formationStartDistance = 8.0f;
    float formationStartAngle = 0.0f; // radians
    float formationDistanceStep = 0.5f;
    float formationAngleStep = 35.0f * 3.1415927f / 180.0f; // radians
};

} // namespace Shared
