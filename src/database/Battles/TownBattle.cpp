/*
 * Holds the changes to a town battle's state and records which of them have to be passed on.
 * Changes are marked on two levels: a soldier, tower or the ram keeps bits for its own values, and
 * the battle keeps one bit for the list concerned. The setters for battle state, soldiers and ram
 * mark only real changes, while those for towers mark every time. Soldiers and towers are passed
 * by reference and must belong to this battle, since its own bits are set with theirs.
 */
#include "database/Battles/TownBattle.h"

#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"

#include <algorithm>

namespace Database {

TownBattle::TownBattle() = default;
TownBattle::~TownBattle() = default;

void TownBattle::initialize(Town* town, Building* targetBuilding, std::span<Building* const> defenders,
                            std::uint16_t valueA, std::uint16_t ramValue, bool flag)
{
    // State, value and mode are written directly here; kChangeDefenders is the only battle bit
    // this call sets.
    m_state = 0;
    m_town = town;
    m_targetBuilding = targetBuilding;
    m_valueA = valueA;
    m_townIndex = town != nullptr ? town->index : kNoTownIndex;
    for (Building* defender : defenders) {
        m_defenders.emplace_back(defender);
    }
    markChanged(kChangeDefenders);
    m_ram.ramValue = ramValue;
    m_ram.ramValue2 = 0;
    m_ram.ramChangeBits = 0;
    for (TownBattleEntry& entry : m_ram.entries) {
        entry.drop();
        // drop leaves the value alone, so it is cleared separately.
        entry.value = 0.0f;
    }
    m_mode = flag ? 0 : 1;
}

// Replaces the whole list, so references to earlier soldiers become invalid. A count of 0 empties
// it and still marks the rebuild.
void TownBattle::setWalkerCount(std::uint32_t count, std::uint32_t hitPoints)
{
    m_soldiers.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        TownSoldier& soldier = m_soldiers.emplace_back();
        soldier.hitPoints = static_cast<float>(hitPoints);
        soldier.changeBits = TownSoldier::kChangeAll;
    }
    markChanged(kChangeSoldiersRebuilt);
}

void TownBattle::setTowerCount(std::uint32_t count)
{
    m_defenders.clear();
    // Fresh towers start with kChangeAll set, so each counts as wholly changed.
    m_towers.assign(count, TowerEntry{});
}

// Here the byte comes before the order, the reverse of the overload taking a TowerEntry. Both are
// integers, so swapped arguments would still compile.
void TownBattle::setTowerOrder(std::uint32_t index, std::uint8_t orderByte, std::uint32_t order)
{
    if (index >= m_towers.size()) {
        return;
    }
    TowerEntry& tower = m_towers[index];
    tower.changeBits = static_cast<std::uint8_t>(tower.changeBits | TowerEntry::kChangeOrder);
    tower.order = order;
    tower.orderByte = orderByte;
    markChanged(kChangeTowers);
}

// States 0 to 2 accept any value. The mode has no change bit, so nothing is marked.
bool TownBattle::setMode(std::uint32_t value)
{
    if (m_state > kLastModeState) {
        return false;
    }
    m_mode = value;
    return true;
}

// The count is a snapshot: changing a soldier's hit points or state does not update it, so it has
// to be taken again. A soldier with 10 hit points in state 3 is not counted, nor one with 0 in
// state 4.
void TownBattle::countFighters()
{
    m_fighters = static_cast<std::uint32_t>(std::count_if(m_soldiers.begin(), m_soldiers.end(), [](const TownSoldier& soldier) {
        return soldier.hitPoints > 0.0f && soldier.state >= kFightingState;
    }));
}

// Marks no change, and leaves the state, town index and last fighter count as they were.
void TownBattle::releaseAll()
{
    m_town.reset();
    m_targetBuilding.reset();
    for (TownBattleEntry& entry : m_ram.entries) {
        entry.drop();
    }
    m_defenders.clear();
    m_soldiers.clear();
    m_towers.clear();
}

void TownBattle::setState(std::uint32_t state)
{
    if (state != m_state) {
        m_state = state;
        markChanged(kChangeState);
    }
}

void TownBattle::setSoldierHitPoints(TownSoldier& soldier, float hitPoints)
{
    if (hitPoints != soldier.hitPoints) {
        soldier.hitPoints = hitPoints;
        markSoldier(soldier, TownSoldier::kChangeHitPoints);
    }
}

void TownBattle::setSoldierState(TownSoldier& soldier, std::uint8_t state)
{
    if (state != soldier.state) {
        soldier.state = state;
        markSoldier(soldier, TownSoldier::kChangeState);
    }
}

void TownBattle::setSoldierFurtherByte(TownSoldier& soldier, std::uint8_t value)
{
    if (value != soldier.furtherByte) {
        soldier.furtherByte = value;
        markSoldier(soldier, TownSoldier::kChangeFurtherByte);
    }
}

// The walker has already been altered and there is no old value to compare, so each call marks.
void TownBattle::soldierPathChanged(TownSoldier& soldier) { markSoldier(soldier, TownSoldier::kChangePath); }

void TownBattle::soldierDirectionsChanged(TownSoldier& soldier)
{
    markSoldier(soldier, TownSoldier::kChangeDirections);
}

void TownBattle::setRamValue(std::uint32_t value)
{
    if (value != m_ram.ramValue) {
        m_ram.ramValue = value;
        markRam(TownRam::kChangeRamValue);
    }
}

void TownBattle::setRamValue2(std::uint32_t value)
{
    if (value != m_ram.ramValue2) {
        m_ram.ramValue2 = value;
        markRam(TownRam::kChangeRamValue2);
    }
}

void TownBattle::ramPathChanged() { markRam(TownRam::kChangePath); }

void TownBattle::setTowerRealA(TowerEntry& tower, float value)
{
    tower.realA = value;
    markTower(tower, TowerEntry::kChangeRealA);
}

void TownBattle::setTowerOrder(TowerEntry& tower, std::uint32_t next, std::uint8_t volley)
{
    tower.order = next;
    tower.orderByte = volley;
    markTower(tower, TowerEntry::kChangeOrder);
}

// Step and target share one bit, so they are written together before it is marked.
void TownBattle::setTowerShot(TowerEntry& tower, std::uint32_t step, std::uint16_t target)
{
    tower.valueA = step;
    tower.index = target;
    markTower(tower, TowerEntry::kChangeValueA);
}

void TownBattle::setTowerRealAs(std::span<const float> values)
{
    // Stops at the shorter list: with 3 towers and 2 values, the third tower is untouched.
    for (std::size_t i = 0; i < m_towers.size() && i < values.size(); ++i) {
        setTowerRealA(m_towers[i], values[i]);
    }
    // Needed when the loop does not run, since then no tower has set the bit.
    markChanged(kChangeTowers);
}

void TownBattle::markSoldier(TownSoldier& soldier, std::uint8_t bits)
{
    // Bits are added to those already set, so several changes to one soldier accumulate.
    soldier.changeBits = static_cast<std::uint8_t>(soldier.changeBits | bits);
    markChanged(kChangeSoldiers);
}

void TownBattle::markTower(TowerEntry& tower, std::uint8_t bits)
{
    tower.changeBits = static_cast<std::uint8_t>(tower.changeBits | bits);
    markChanged(kChangeTowers);
}

void TownBattle::markRam(std::uint8_t bits)
{
    m_ram.ramChangeBits = static_cast<std::uint8_t>(m_ram.ramChangeBits | bits);
    markChanged(kChangeRam);
}

} // namespace Database
