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
        entry.value = 0.0f;
    }
    m_mode = flag ? 0 : 1;
}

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
    m_towers.assign(count, TowerEntry{});
}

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

bool TownBattle::setMode(std::uint32_t value)
{
    if (m_state > kLastModeState) {
        return false;
    }
    m_mode = value;
    return true;
}

void TownBattle::countFighters()
{
    m_fighters = static_cast<std::uint32_t>(std::count_if(m_soldiers.begin(), m_soldiers.end(), [](const TownSoldier& soldier) {
        return soldier.hitPoints > 0.0f && soldier.state >= kFightingState;
    }));
}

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

} // namespace Database
