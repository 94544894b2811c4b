/*
 * Starts a siege in two phases. set picks the gate and towers, takes whole soldiers out of one
 * sovereign's entry and makes the battle; apply later ties battle, town and sovereign together
 * from the held fields. prepareBattle runs in both, because a battle that arrived through fields
 * may not have its walkers and towers yet. When set finds no gate or no soldiers it makes no
 * battle, and apply without a battle does nothing.
 */
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"

#include "database/Battles/TownBattle.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingState.h"
#include "shared/Truncate.h"

#include <vector>

namespace Shared {

namespace {

// The road type of the segment the building stands on; none for no segment in use.
const Database::RoadSegment* roadOf(const Database::Town& town, const Database::Building& building)
{
    // The sign is tested before the cast to 16 bits, since -1 would otherwise turn into segment
    // 65535.
    return building.road >= 0 ? town.map.roads().presentSegment(static_cast<std::uint16_t>(building.road)) : nullptr;
}

} // namespace

DbActionTownBattleCreate::~DbActionTownBattleCreate() = default;

void DbActionTownBattleCreate::set(Database::Town* town, std::uint32_t ringType, bool flag, const DataMgr& rules)
{
    m_soldiers = 0;
    m_town = town;
    m_flag = flag;
    if (town == nullptr || town->getWorld() == nullptr || ringType < kFirstRing || ringType > kLastRing) {
        return;
    }
    Core::RefPtr<Database::Building> outerGate;
    for (const auto& building : town->buildings) {
        // A building whose construction counter is not 0 counts neither as gate nor as tower; one
        // without a construction record does count.
        if (!building || (building->construction && building->construction->counter() != 0)) {
            continue;
        }
        if (building->type == Database::BuildingType::kDefenseGate) {
            const Database::RoadSegment* road = roadOf(*town, *building);
            if (road == nullptr) {
                continue;
            }
            // For ringType 2 a gate on road type 2 is wanted, and one on type 18 is kept as the
            // fallback. The first match on the inner ring stays, while on the outer ring the last
            // match does.
            if (!m_gate && road->type() == ringType) {
                m_gate = building;
            } else if (road->type() == ringType + kOuterRing) {
                outerGate = building;
            }
        } else if (building->type >= Database::BuildingType::kFirstTower &&
                   building->type <= Database::BuildingType::kLastTower) {
            // The building type alone decides here; the tower's road is not looked at.
            m_towers.push_back(building);
        }
    }
    if (!m_gate) {
        m_gate = outerGate;
    }
    // This test comes before the soldiers are taken, so a siege that finds no gate leaves the
    // sovereign's entry as it was.
    if (!m_gate) {
        return;
    }
    // The first sovereign with an entry for this town supplies all the soldiers; later ones are
    // not asked.
    for (const auto& sovereign : town->getWorld()->sovereigns()) {
        const std::uint8_t entry = sovereign ? sovereign->findEntry(town->index) : Database::Sovereign::kNoEntry;
        if (entry == Database::Sovereign::kNoEntry) {
            continue;
        }
        // The whole soldiers march; the fraction stays with the sovereign.
        const float ready = sovereign->getEntryTarget(entry);
        // With 12.75 ready, 12 march and 0.75 stays in the entry; with 0.75 ready none march, and
        // no battle is made.
        const std::int32_t whole = truncateToInt(ready);
        m_soldiers = static_cast<std::uint16_t>(whole);
        sovereign->setEntryTarget(entry, ready - static_cast<float>(whole));
        break;
    }
    if (m_soldiers == 0) {
        return;
    }
    m_battle = Core::makeRef<Database::TownBattle>();
    prepareBattle(rules.townBattle);
}

// The two checks for empty lists let apply call this again after set without resetting walkers or
// towers that are already there.
void DbActionTownBattleCreate::prepareBattle(const TownBattleData& rules)
{
    if (m_battle->soldiers().empty()) {
        m_battle->setWalkerCount(m_soldiers, static_cast<std::uint32_t>(rules.troops[TownBattleData::kSoldiers].hp));
    }
    if (m_battle->towers().empty()) {
        m_battle->setTowerCount(static_cast<std::uint32_t>(m_towers.size()));
        for (std::size_t i = 0; i < m_towers.size(); ++i) {
            Database::TowerEntry& tower = m_battle->towers()[i];
            const std::uint32_t stage = DbAccess::buildingStage(m_towers[i].get());
            // A missing tower or a stage beyond the units table gets 0 hitpoints instead of a read
            // past the table's end. Its row stays, so row i still belongs to m_towers[i].
            const bool known = m_towers[i] && stage < TownBattleData::kUnits;
            tower.setRealA(known ? static_cast<float>(rules.units[stage].hitpoints) : 0.0f);
        }
    }
}

void DbActionTownBattleCreate::apply(const DataMgr& rules)
{
    if (!m_town || !m_battle) {
        return;
    }
    const TownBattleData& battleRules = rules.townBattle;
    prepareBattle(battleRules);
    std::vector<Database::Building*> towers;
    towers.reserve(m_towers.size());
    for (const auto& tower : m_towers) {
        towers.push_back(tower.get());
    }
    m_battle->initialize(m_town.get(), m_gate.get(), towers, battleRules.gateHp,
                         static_cast<std::uint16_t>(battleRules.troops[TownBattleData::kRams].hp), m_flag);
    m_town->setTownBattle(m_battle.get());
    Database::World* world = m_town->getWorld();
    if (world == nullptr) {
        return;
    }
    const auto& sovereigns = world->sovereigns();
    // Searches from the back and stops at the first sovereign of the town's region, even if that
    // one already has a battle, which it then keeps.
    for (auto sovereign = sovereigns.rbegin(); sovereign != sovereigns.rend(); ++sovereign) {
        if (*sovereign && (*sovereign)->region() == m_town->region) {
            if ((*sovereign)->townBattle() == nullptr) {
                (*sovereign)->setTownBattle(m_battle.get(), world->worldTime());
            }
            break;
        }
    }
}

} // namespace Shared
