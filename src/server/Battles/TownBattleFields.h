#pragma once
// Where the town-battle record keeps what the siege rules read and write by name. The record
// names its members by place; this is the one file that says which member holds which value, and
// every setter of a synchronised value marks the change bits the synchronisation sends (the next
// action steps, columns, ranks, slots' contents and towers' links are the server's alone).
#include "database/Battles/TownBattle.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "shared/Data/Files/TownBattleData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Server::TownBattleFields {

using Database::TowerEntry;
using Database::TownBattle;
using Database::TownBattleEntry;
using Database::TownRam;
using Database::TownSoldier;

// Steps that never come.
constexpr std::uint32_t kNever = 0x7FFFFFFF;
constexpr std::uint32_t kNoSlotStep = 0xFFFFFFFF; // a slot's step of -1
constexpr std::int32_t kNoAction = -1;            // a soldier's next action step
constexpr std::uint8_t kNoSlot = 4;               // a soldier's slot: 4 and above
constexpr std::uint8_t kNoLink = 255;             // a tower's slot link
constexpr std::uint16_t kNoTarget = 0xFFFF;       // a tower's current target
constexpr std::int16_t kNoTower = -1;             // a slot's tower

// ---- The battle ----

// The army's camp: the gate building the march starts from.
inline Database::Building* camp(const TownBattle& battle) { return battle.targetBuilding(); }
inline std::uint32_t phase(const TownBattle& battle) { return battle.state(); }
inline void setPhase(TownBattle& battle, std::uint32_t phase) { battle.setState(phase); }
// The gate's hit points, kept whole.
inline float gateHitPoints(const TownBattle& battle) { return static_cast<float>(battle.valueA()); }
inline void setGateHitPoints(TownBattle& battle, float hitPoints)
{
    battle.setValueA(hitPoints > 0.0f ? static_cast<std::uint32_t>(std::min(hitPoints, 4.0e9f)) : 0u);
}
inline std::uint32_t siegeStart(const TownBattle& battle) { return battle.valueB(); }
inline void setSiegeStart(TownBattle& battle, std::uint32_t step) { battle.setValueB(step); }
// Extra steps of waiting.
inline std::uint32_t delay(const TownBattle& battle) { return battle.townIndex(); }
inline std::uint32_t siegeState(const TownBattle& battle) { return battle.mode(); }
// Only while the phase is at most that of the siege.
inline void setSiegeState(TownBattle& battle, std::uint32_t state) { battle.setMode(state); }

// ---- Attack slots ----

inline TownBattleEntry& slot(TownBattle& battle, std::size_t j) { return battle.ram().entries[j]; }
inline const TownBattleEntry& slot(const TownBattle& battle, std::size_t j) { return battle.ram().entries[j]; }
inline Database::Building* slotTarget(const TownBattleEntry& slot)
{
    return dynamic_cast<Database::Building*>(slot.record.get());
}
inline std::uint16_t slotSoldiers(const TownBattleEntry& slot) { return slot.last; }
// A step that has come, compared without sign: -1 never comes.
inline bool slotDue(const TownBattleEntry& slot, std::uint32_t t) { return slot.time <= t; }

// ---- Soldiers ----

inline bool alive(const TownSoldier& soldier) { return soldier.hitPoints > 0.0f; }
inline std::int32_t nextAction(const TownSoldier& soldier) { return soldier.target; }
inline bool actionDue(const TownSoldier& soldier, std::uint32_t t)
{
    return soldier.target >= 0 && static_cast<std::uint32_t>(soldier.target) <= t;
}
inline void setNextAction(TownSoldier& soldier, std::int64_t step)
{
    soldier.target = static_cast<std::int32_t>(std::clamp<std::int64_t>(step, kNoAction, kNever));
}
inline std::uint8_t slotOf(const TownSoldier& soldier) { return soldier.state; }
inline bool hasSlot(const TownSoldier& soldier) { return soldier.state < kNoSlot; }
inline std::uint8_t walkerState(const TownSoldier& soldier) { return soldier.furtherByte; }
inline std::uint8_t column(const TownSoldier& soldier) { return soldier.byteA; }
inline std::uint8_t rank(const TownSoldier& soldier) { return soldier.byteB; }

inline void setHitPoints(TownBattle& battle, TownSoldier& soldier, float hitPoints)
{
    battle.setSoldierHitPoints(soldier, hitPoints);
}
inline void setSlot(TownBattle& battle, TownSoldier& soldier, std::uint8_t slot) { battle.setSoldierState(soldier, slot); }
// A dead soldier's state stays.
inline void setWalkerState(TownBattle& battle, TownSoldier& soldier, std::uint8_t state)
{
    constexpr std::uint8_t kDead = 8;
    if (soldier.furtherByte != kDead) {
        battle.setSoldierFurtherByte(soldier, state);
    }
}
inline void setColumnAndRank(TownSoldier& soldier, std::uint8_t column, std::uint8_t rank)
{
    soldier.byteA = column;
    soldier.byteB = rank;
}
inline void pathChanged(TownBattle& battle, TownSoldier& soldier) { battle.soldierPathChanged(soldier); }
inline void directionChanged(TownBattle& battle, TownSoldier& soldier) { battle.soldierDirectionsChanged(soldier); }

// ---- The ram ----

// Its hit points, kept whole.
inline float ramHitPoints(const TownBattle& battle) { return static_cast<float>(battle.ram().ramValue); }
inline void setRamHitPoints(TownBattle& battle, float hitPoints)
{
    battle.setRamValue(hitPoints > 0.0f ? static_cast<std::uint32_t>(std::min(hitPoints, 4.0e9f)) : 0u);
}
inline std::uint32_t ramNextAction(const TownBattle& battle) { return battle.ram().ramValue2; }
inline void setRamNextAction(TownBattle& battle, std::uint32_t step) { battle.setRamValue2(step); }
inline void ramPathChanged(TownBattle& battle) { battle.ramPathChanged(); }

// ---- Towers ----

inline void setTowerHitPoints(TownBattle& battle, TowerEntry& tower, float hitPoints)
{
    battle.setTowerRealA(tower, hitPoints);
}
// The next action step and the volley counter go together.
inline void setTowerOrder(TownBattle& battle, TowerEntry& tower, std::uint32_t next, std::uint8_t volley)
{
    battle.setTowerOrder(tower, next, volley);
}
// The last shot's step and the current target go together.
inline void setTowerShot(TownBattle& battle, TowerEntry& tower, std::uint32_t step, std::uint16_t target)
{
    battle.setTowerShot(tower, step, target);
}
inline bool towerLinked(const TowerEntry& tower) { return tower.byteA != kNoLink; }

// The weapon (unit kind) of a tower building: sentry towers (types 42, 43) carry the first three
// by their level, fortified towers (44, 45) the last three; a level above 2 counts as 2. kUnits
// for any other building.
inline std::size_t weaponOf(const Database::Building* tower)
{
    constexpr std::uint32_t kLastLevel = 2;
    constexpr std::size_t kFortifiedWeapons = 3;
    if (tower == nullptr) {
        return Shared::TownBattleData::kUnits;
    }
    const std::uint32_t level = std::min<std::uint32_t>(tower->state(), kLastLevel);
    switch (tower->type) {
    case Database::BuildingType::kDefenseSentryTower:
    case Database::BuildingType::kDefenseSentryTowerWall:
        return level;
    case Database::BuildingType::kDefenseFortifiedTower:
    case Database::BuildingType::kDefenseFortifiedTowerWall:
        return level + kFortifiedWeapons;
    default:
        return Shared::TownBattleData::kUnits;
    }
}

// The steps a troop needs per attack; a rule value of 0 (a frequency above the steps per second)
// counts as 1.
inline std::uint32_t attackSteps(const Shared::TownBattleTroop& troop)
{
    return std::max<std::uint32_t>(troop.attackSteps, 1);
}

// A count of steps from a float: at least 1 and at most `most`, 1 for what is no number.
inline std::uint32_t wholeSteps(float steps, float most)
{
    return steps >= 1.0f ? static_cast<std::uint32_t>(std::min(steps, most)) : 1u;
}

} // namespace Server::TownBattleFields
