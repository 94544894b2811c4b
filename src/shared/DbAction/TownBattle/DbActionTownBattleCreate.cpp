#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"

#include "database/Building.h"
#include "database/BuildingConstruction.h"
#include "database/Sovereign.h"
#include "database/Town.h"
#include "database/TownBattle.h"
#include "database/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingState.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Truncate.h"

#include <vector>

namespace Shared {

namespace {

constexpr std::uint32_t kIdBytes = 4;

const TownBattleData& battleRules()
{
    static const TownBattleData defaults;
    const DataMgr* data = DataMgr::instance();
    return data != nullptr ? data->townBattle : defaults;
}

// The road type of the segment the building stands on; none for no segment in use.
const Database::RoadSegment* roadOf(const Database::Town& town, const Database::Building& building)
{
    return building.road >= 0 ? town.map.roads().presentSegment(static_cast<std::uint16_t>(building.road)) : nullptr;
}

} // namespace

DbActionTownBattleCreate::DbActionTownBattleCreate() : Sv2ClAction(kType) {}

DbActionTownBattleCreate::~DbActionTownBattleCreate() = default;

void DbActionTownBattleCreate::set(Database::Town* town, std::uint32_t ringType, bool flag)
{
    m_soldiers = 0;
    m_town = town;
    m_flag = flag;
    if (town == nullptr || town->getWorld() == nullptr || ringType < kFirstRing || ringType > kLastRing) {
        return;
    }
    Core::RefPtr<Database::Building> outerGate;
    for (const auto& building : town->buildings) {
        if (!building || (building->construction && building->construction->counter != 0)) {
            continue;
        }
        if (building->type == kGate) {
            const Database::RoadSegment* road = roadOf(*town, *building);
            if (road == nullptr) {
                continue;
            }
            if (!m_gate && road->type() == ringType) {
                m_gate = building;
            } else if (road->type() == ringType + kOuterRing) {
                outerGate = building;
            }
        } else if (building->type >= kFirstTower && building->type <= kLastTower) {
            m_towers.push_back(building);
        }
    }
    if (!m_gate) {
        m_gate = outerGate;
    }
    if (!m_gate) {
        return;
    }
    for (const auto& sovereign : town->getWorld()->sovereigns()) {
        const std::uint8_t entry = sovereign ? sovereign->findEntry(town->index) : Database::Sovereign::kNoEntry;
        if (entry == Database::Sovereign::kNoEntry) {
            continue;
        }
        // The whole soldiers march; the fraction stays with the sovereign.
        const float ready = sovereign->getEntryTarget(entry);
        const std::int32_t whole = truncateToInt(ready);
        m_soldiers = static_cast<std::uint16_t>(whole);
        sovereign->setEntryTarget(entry, ready - static_cast<float>(whole));
        break;
    }
    if (m_soldiers == 0) {
        return;
    }
    m_battle = Core::makeRef<Database::TownBattle>();
    prepareBattle();
}

void DbActionTownBattleCreate::prepareBattle()
{
    const TownBattleData& rules = battleRules();
    if (m_battle->soldiers().empty()) {
        m_battle->setWalkerCount(m_soldiers, static_cast<std::uint32_t>(rules.troops[TownBattleData::kSoldiers].hp));
    }
    if (m_battle->towers().empty()) {
        m_battle->setTowerCount(static_cast<std::uint32_t>(m_towers.size()));
        for (std::size_t i = 0; i < m_towers.size(); ++i) {
            Database::TowerEntry& tower = m_battle->towers()[i];
            tower.changeBits = static_cast<std::uint8_t>(tower.changeBits | Database::TowerEntry::kChangeRealA);
            tower.realA = 0.0f;
            const std::uint32_t stage = DbAccess::buildingStage(m_towers[i].get());
            if (m_towers[i] && stage < TownBattleData::kUnits) {
                tower.realA = static_cast<float>(rules.units[stage].hitpoints);
            }
        }
    }
}

void DbActionTownBattleCreate::apply()
{
    if (!m_town || !m_battle) {
        return;
    }
    prepareBattle();
    const TownBattleData& rules = battleRules();
    std::vector<Database::Building*> towers;
    towers.reserve(m_towers.size());
    for (const auto& tower : m_towers) {
        towers.push_back(tower.get());
    }
    m_battle->initialize(m_town.get(), m_gate.get(), towers, rules.gateHp,
                         static_cast<std::uint16_t>(rules.troops[TownBattleData::kRams].hp), m_flag);
    m_town->setTownBattle(m_battle.get());
    Database::World* world = m_town->getWorld();
    if (world == nullptr) {
        return;
    }
    const auto& sovereigns = world->sovereigns();
    for (auto sovereign = sovereigns.rbegin(); sovereign != sovereigns.rend(); ++sovereign) {
        if (*sovereign && (*sovereign)->region() == m_town->region) {
            if ((*sovereign)->townBattle() == nullptr) {
                (*sovereign)->setTownBattle(m_battle.get(), world->worldTime());
            }
            break;
        }
    }
}

// town ref Town; battle new TownBattle; gate ref Building; soldiers u16; flag bool;
// tower count s32; towers ref Building each
void DbActionTownBattleCreate::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_town.get());
    if (m_battle) {
        out.created(translation, *m_battle);
    } else {
        out.u32(0);
    }
    out.ref(translation, m_gate.get());
    out.u16(m_soldiers);
    out.boolean(m_flag);
    out.s32(static_cast<std::int32_t>(m_towers.size()));
    for (const auto& tower : m_towers) {
        out.ref(translation, tower.get());
    }
}

void DbActionTownBattleCreate::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_town);
    if (const std::uint32_t battle = in.u32(); battle != 0) {
        in.created(translation, battle, m_battle);
    }
    in.ref(translation, m_gate);
    m_soldiers = in.u16();
    m_flag = in.boolean();
    m_towers.clear();
    const std::uint32_t count = in.archive().readCount(kIdBytes);
    m_towers.reserve(in.archive().capacityFor(count, kIdBytes));
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        Core::RefPtr<Database::Building> tower;
        in.ref(translation, tower);
        m_towers.push_back(std::move(tower));
    }
}

} // namespace Shared
