/*
 * Serves the screen of a town's tower: it holds the building whose window is open, fills records
 * with its fighting values, repair state and upgrade choices, and pushes the player's orders to
 * the send queue. openWindow must have been granted before the methods working on the held
 * building do anything, and closeWindow lets go of it, so orders read the building before closing.
 * Three siege methods work without the held building and find their tower by id or through the
 * observation. Stage figures come from the rule tables, while condition and pending orders come
 * from the town's battle record.
 */
#include "client/Ui/UiProxyTower.h"

#include "client/Action/Send/ActionSeaBattle.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/ActionUpgrade.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "database/Battles/TownBattle.h"
#include "database/GameNumbers.h"
#include "database/Geometry/Vector4.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/BuildingState.h"

#include <algorithm>
#include <limits>

namespace Client {

namespace {

namespace Rules = Shared::DbAccess;

// upgradeOptions gives targets from this stage up no unit figures and kNoWeapon as their weapon.
constexpr std::uint32_t kNoStage = 6;
constexpr std::int32_t kNoWeapon = 4;
// The world's flag that lets towers be raised once.
constexpr std::uint16_t kTowerResearch = 0x2;
// The town's flag word bit that keeps its towers as they are.
constexpr std::uint32_t kTowersFixed = 1u << 14;
// Siege states of the town's battle record.
constexpr std::uint32_t kFirstSiegeState = 3;
constexpr std::uint32_t kLastSiegeState = 4;
// The tower cost records among the rule tables' upgrade costs.
constexpr std::size_t kFirstTowerCost = 4;

bool isTower(const Database::Building& building)
{
    return building.type >= Database::BuildingType::kFirstTower && building.type <= Database::BuildingType::kLastTower;
}

// Null without rule tables or for a stage past the end of the table, so callers can pass a
// computed stage unchecked.
const Shared::TownBattleUnit* unitOf(const Shared::DataMgr* rules, std::uint32_t stage)
{
    return rules != nullptr && stage < rules->townBattle.units.size() ? &rules->townBattle.units[stage] : nullptr;
}

bool underSiege(const Database::TownBattle& battle)
{
    return battle.state() >= kFirstSiegeState && battle.state() <= kLastSiegeState;
}

// The tower's entry in its town's battle record, null when the record does not list it.
const Database::TowerEntry* entryOf(const Database::Town& town, const Database::Building& tower)
{
    const Database::TownBattle* battle = town.townBattle.get();
    if (battle == nullptr) {
        return nullptr;
    }
    // The two lists run in parallel: the entry at an index belongs to the defender at the same
    // index. The loop stops at the end of the shorter one, and the tower is matched by its
    // address, not its id.
    const auto& defenders = battle->defenders();
    for (std::size_t i = 0; i < defenders.size() && i < battle->towers().size(); ++i) {
        if (defenders[i].get() == &tower) {
            return &battle->towers()[i];
        }
    }
    return nullptr;
}

// The centre of the plot at height 0. The plot's y axis becomes the third component: x from 2 to 6
// and y from 10 to 14 give (4, 0, 12, 0).
Database::Vector4 groundPosition(const Database::Building& building)
{
    const Database::CollisionBox& plot = building.plot;
    return {(plot.minX() + plot.maxX()) / 2.0f, 0.0f, (plot.minY() + plot.maxY()) / 2.0f, 0.0f};
}

void copyStage(const Shared::TownBattleUnit& unit, float& strength, float& frequency, std::int32_t& hitPoints,
               float& minimum, float& maximum)
{
    strength = static_cast<float>(unit.strength);
    frequency = unit.fireRate;
    hitPoints = unit.hitpoints;
    minimum = unit.rangeMin;
    maximum = unit.rangeMax;
}

} // namespace

// Takes a tower only while none is held, so a second call can't swap the building under an open
// window. It is stored only once the window is granted.
void UiProxyTower::openWindow(Database::Building* tower)
{
    StateMgr* manager = states();
    if (!m_building && manager != nullptr && manager->requestWindow(kWindow, true)) {
        m_building = tower;
    }
}

// A refused request keeps the building, so the held tower and the open window stay in step.
void UiProxyTower::closeWindow()
{
    StateMgr* manager = states();
    if (m_building && manager != nullptr && manager->requestWindow(kWindow, false)) {
        m_building.reset();
    }
}

bool UiProxyTower::towerInfo(TowerInfo& info) const
{
    info = TowerInfo{};
    const Database::Trader* own = player();
    if (!m_building || own == nullptr) {
        return false;
    }
    const Database::Building& tower = *m_building;
    info.stage = static_cast<std::int32_t>(Rules::buildingStage(&tower));
    // The table's figures go in first; the battle entry further down may replace the hit points.
    if (const Shared::TownBattleUnit* unit = unitOf(rules(), static_cast<std::uint32_t>(info.stage))) {
        info.weapon = unit->weapon;
        copyStage(*unit, info.strength, info.frequency, info.hitPoints, info.minimumRange, info.maximumRange);
    }
    const Database::Town* home = tower.town.get();
    // Still a success: the stage's figures are filled, while the rights and the repair state keep
    // their defaults.
    if (home == nullptr) {
        return true;
    }
    const Database::World* shown = world();
    // Both rights need the player to be the town's resident trader and the towers not to be fixed.
    // Upgrading also needs a building in state 0 and the world's research flag; building needs a
    // town without a battle record.
    if (home->getResidentTrader() == own && (home->status.flagWord & kTowersFixed) == 0) {
        info.mayUpgrade = tower.state() == 0 && shown != nullptr && (shown->stateFlags() & kTowerResearch) != 0;
        info.mayBuild = !home->townBattle;
    }
    if (const Database::TowerEntry* entry = entryOf(*home, tower)) {
        if (entry->realA > 0.0f) {
            // Adding 0.9 before the fraction is cut off rounds up from about a tenth: 12.2 shows
            // as 13, 12.05 as 12.
            info.hitPoints = static_cast<std::int32_t>(entry->realA + 0.9f);
            info.underRepair = entry->orderByte != 0;
            info.ready = entry->orderByte == 0;
        } else {
            info.hitPoints = 0;
        }
    }
    return true;
}

bool UiProxyTower::upgradeOptions(std::vector<TowerUpgradeRow>& rows) const
{
    rows.clear();
    const Database::Trader* own = player();
    const Database::Town* current = town();
    const Database::World* shown = world();
    const Shared::DataMgr* data = rules();
    // The tower must stand in the current town, because the material costs below are taken from
    // that town's market.
    if (!m_building || own == nullptr || current == nullptr || current->market() == nullptr || shown == nullptr ||
        data == nullptr || (shown->stateFlags() & kTowerResearch) == 0 || m_building->town.get() != current ||
        m_building->state() != 0) {
        return false;
    }
    const std::uint32_t stage = Rules::buildingStage(m_building.get());
    const auto& costs = data->tradeSystem.upgradeCosts;
    // Gives two rows whatever the stage: a tower of stage 2 gets targets 3 and 4. Stage 5 gets 6
    // and 7, which have no unit figures but still carry costs.
    for (std::uint8_t i = 0; i < 2; ++i) {
        TowerUpgradeRow row;
        const std::uint32_t target = stage + i + 1;
        row.stage = static_cast<std::int32_t>(target);
        if (const Shared::TownBattleUnit* unit = target < kNoStage ? unitOf(data, target) : nullptr) {
            row.weapon = unit->weapon;
            copyStage(*unit, row.strength, row.frequency, row.hitPoints, row.minimumRange, row.maximumRange);
        } else {
            row.weapon = kNoWeapon;
        }
        row.buildingType = m_building->type;
        // Targets up to 1 use the first tower cost record, 2 the second, 3 and 4 the third, higher
        // ones the fourth. Target 4 thus reads upgrade cost 4 + 2 = 6.
        const std::size_t which = target <= 1 ? 0 : target == 2 ? 1 : target <= 4 ? 2 : 3;
        const Shared::CostRecord& record = costs[kFirstTowerCost + which];
        row.totalCost = Rules::materialCost(*data, record, *current->market(), *shown);
        const std::uint32_t difficulty = shown->difficulty();
        // A difficulty beyond the money list counts as no money, and the whole total then falls to
        // the materials.
        row.moneyCost = difficulty < record.money.size() ? record.money[difficulty] : 0;
        row.materialCost = row.totalCost - row.moneyCost;
        for (std::size_t slot = 0; slot < record.goods.size(); ++slot) {
            // Slots holding kNoGood or more name no good and are left out.
            if (record.goods[slot] < Database::kNoGood) {
                row.materials.emplace_back(record.goods[slot], record.amounts[slot]);
            }
        }
        row.option = i;
        row.affordable = own->money() >= row.totalCost;
        row.valid = true;
        rows.push_back(std::move(row));
    }
    return true;
}

// Yields an entry only during siege states 3 and 4 and only while the tower has hit points left,
// so callers can take null as nothing to show.
const Database::TowerEntry* UiProxyTower::siegeEntry(const Database::Building& tower) const
{
    const Database::Town* home = tower.town.get();
    if (home == nullptr || !home->townBattle || !underSiege(*home->townBattle)) {
        return nullptr;
    }
    const Database::TowerEntry* entry = entryOf(*home, tower);
    return entry != nullptr && entry->realA > 0.0f ? entry : nullptr;
}

// One number carries two phases. 0 means no such tower or nothing pending; values up to 1 are the
// share of time left under order byte 1; higher order bytes use the range from 1 to 2.
float UiProxyTower::siegeProgress(std::uint32_t towerId) const
{
    const Database::Town* current = town();
    if (current == nullptr) {
        return 0.0f;
    }
    for (const auto& building : current->buildings) {
        if (!building || building->id() != towerId) {
            continue;
        }
        const Database::TowerEntry* entry = siegeEntry(*building);
        const Shared::TownBattleUnit* unit = unitOf(rules(), Rules::buildingStage(building.get()));
        // The long reload is a divisor below, so a unit with none ends here.
        if (entry == nullptr || unit == nullptr || unit->longReloadSteps == 0) {
            return 0.0f;
        }
        const float reload = unit->longReloadSteps;
        const std::uint32_t now = worldTime();
        const std::uint32_t due = entry->order;
        if (entry->orderByte == 0) {
            return 0.0f;
        }
        if (entry->orderByte == 1) {
            // Both steps are unsigned, so due is compared before subtracting. 25 steps left of a
            // reload of 100 give 0.25.
            return due > now ? std::min(1.0f, static_cast<float>(due - now) / reload) : 0.0f;
        }
        std::uint32_t c = unit->reloadSteps / 2u;
        if (c == 0) {
            c = 1;
        }
        const std::uint32_t rest = due > now ? std::min(c, due - now) : 0;
        // Order bytes 0 and 1 have already returned, so the subtraction can't wrap. Each count
        // above 2 adds a full c to the rest of the running one, measured against 80 percent of the
        // long reload. With 20 reload steps, a long reload of 100, order byte 4 and 6 steps left,
        // c is 10 and v is (20 + 6) / 80 = 0.325, returned as 1.325.
        const float v = static_cast<float>((entry->orderByte - 2u) * c + rest) / (reload * 0.8f);
        return v > 1.0f ? 2.0f : 1.0f + v;
    }
    return 0.0f;
}

// Gives an id only when the observed building is a tower in a town whose resident trader is the
// player, is under siege with hit points left, and has no order pending; 0 means none.
std::uint32_t UiProxyTower::selectedSiegeTower() const
{
    const StateMgr* manager = states();
    const Database::Building* selected = manager != nullptr ? manager->observation().building() : nullptr;
    if (selected == nullptr || !isTower(*selected) || !selected->town ||
        selected->town->getResidentTrader() != player()) {
        return 0;
    }
    const Database::TowerEntry* entry = siegeEntry(*selected);
    return entry != nullptr && entry->orderByte == 0 ? selected->id() : 0;
}

void UiProxyTower::askDemolish()
{
    const Database::Trader* own = player();
    if (m_building && own != nullptr && Rules::buildingBelongsTo(*m_building, *own)) {
        openDialog(kDemolishDialog);
    }
}

void UiProxyTower::demolish()
{
    Database::Trader* own = player();
    SendActionQueue* queue = sendQueue();
    // Ownership is tested here again, so the order doesn't depend on askDemolish having been
    // called before.
    if (!m_building || own == nullptr || queue == nullptr || !Rules::buildingBelongsTo(*m_building, *own)) {
        return;
    }
    queue->push(new ActionPlayerTownRemoveBuilding(m_building.get(), own));
    if (Sound* sound = m_client->getSound()) {
        sound->playEvent3d(kTakeDownSound, groundPosition(*m_building));
    }
    // Comes last, because the request and the sound both read the building that closing lets go
    // of.
    closeWindow();
}

// The tower's own window isn't closed here and the building stays held, since upgrade needs it
// when the choice is made.
void UiProxyTower::openUpgrade()
{
    const Database::Town* current = town();
    StateMgr* manager = states();
    if (m_building && current != nullptr && playerIsMayor() && m_building->town.get() == current) {
        manager->requestWindow(kUpgradeWindow, true);
    }
}

// Closes the upgrade window first and the tower's window last, also when the player declines or
// the choice doesn't fit. The request must be pushed before closeWindow, which drops the building
// it names.
void UiProxyTower::upgrade(bool confirm, std::int32_t choice)
{
    StateMgr* manager = states();
    if (manager != nullptr && manager->isWindowOpen(kUpgradeWindow)) {
        manager->requestWindow(kUpgradeWindow, false);
    }
    SendActionQueue* queue = sendQueue();
    // The request carries the stage in a byte: a choice beyond it would arrive as another stage.
    const bool fits = choice >= 0 && choice <= std::numeric_limits<std::uint8_t>::max();
    if (confirm && fits && m_building && queue != nullptr) {
        queue->push(new ActionUpgradeTower(m_building.get(), player(), static_cast<std::uint8_t>(choice)));
    }
    closeWindow();
}

// Searches the current town's defenders instead of using the held building, so it needs no open
// tower window. Empty places are skipped, and an unknown id sends nothing.
void UiProxyTower::hasteTowerById(std::uint32_t id)
{
    const Database::Town* current = town();
    SendActionQueue* queue = sendQueue();
    if (current == nullptr || !current->townBattle || queue == nullptr) {
        return;
    }
    for (const auto& defender : current->townBattle->defenders()) {
        if (defender && defender->id() == id) {
            queue->push(new ActionTownBattleTowerHaste(defender.get()));
            return;
        }
    }
}

// Sends the same order as hasteTowerById, but for the held tower and without a search.
void UiProxyTower::hasteTower()
{
    SendActionQueue* queue = sendQueue();
    if (m_building && queue != nullptr) {
        queue->push(new ActionTownBattleTowerHaste(m_building.get()));
    }
}

} // namespace Client
