/*
 * Runs the construction menu and the placing of a new building on the town map. The menu side
 * lists what a page offers, prices it and stores the chosen type in the placement's input;
 * startBuild() then asks about an upgrade, orders a fixed-site building at once, or swaps the menu
 * for the HUD and starts placing. While placing, the argumentless update() moves the placement,
 * judges it and copies the outcome into the view, and a click on the town queues the order. The
 * placing and wall planning flags decide which mode a cancel or a closing menu has to end.
 */
#include "client/Ui/UiProxyConstruction.h"

#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/ActionUpgrade.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/GuiSignals.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "database/TownMap/Building.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/CostRecord.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/BuildingState.h"
#include "shared/DbAccess/TownValues.h"

#include <algorithm>

namespace Client {

namespace {

namespace Rules = Shared::DbAccess;
namespace Type = Database::BuildingType;

// GUI signal 81's first argument: which of the two screens was shown or hidden.
constexpr std::int32_t kMenuScreen = 0;
constexpr std::int32_t kHudScreen = 1;

// Bits of the town's status and property flag words the menu reads.
constexpr std::uint32_t kRestrictedBuilding = 0x4000;
constexpr std::uint32_t kNoShipyardSite = 0x10;
// Both bits are needed: menuEntries() compares the whole mask, so one bit alone offers no cart
// depot.
constexpr std::uint32_t kCartDepotSites = 0x20 | 0x40;
// The world setting that offers the fortified tower.
constexpr std::uint32_t kFortifiedTowerSetting = 0x1;

// Upgrade cost records in the trade system's order (cost records 50 to 53).
constexpr std::size_t kChurchOddRecord = 0;
constexpr std::size_t kChurchRecord = 1;
constexpr std::size_t kSchoolRecord = 2;
constexpr std::size_t kShipyardRecord = 3;

// For these types an order becomes an upgrade once the town has the building; buildCost() and
// startBuild() test both conditions together.
bool isUpgradable(std::int32_t type)
{
    return type == Type::kTownChurch || type == Type::kTownShipyard || type == Type::kTownSchool;
}

// Types 19..33 and the trading office stand on fixed sites: they are built without placement.
bool isFixedSite(std::int32_t type)
{
    // The range test relies on the type numbers from the market stand to the cart depot staying
    // contiguous.
    return (type >= Type::kTownMarketStand && type <= Type::kTownCartDepot) || type == Type::kTraderOffice;
}

bool hasType(const Database::Town& town, std::int32_t type)
{
    return Rules::findTownBuildingOfType(&town, static_cast<std::uint32_t>(type)) != nullptr;
}

std::int32_t levelOf(const Database::Building* building)
{
    // An absent building and one at level 0 give the same answer, so callers that must tell them
    // apart test the pointer as well.
    return building != nullptr ? Rules::TownValues::level(*building) : 0;
}

} // namespace

// --- the client's parts ---

Database::Town* UiProxyConstruction::town() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().town() : nullptr;
}

Database::Trader* UiProxyConstruction::player() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

const Shared::DataMgr* UiProxyConstruction::rules() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

void UiProxyConstruction::signal(std::uint32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const
{
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(static_cast<GuiSignalId>(id), a, b, c);
    }
}

void UiProxyConstruction::openDialog(std::int32_t kind) const
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kind);
    }
}

// Swaps the menu for the HUD. The caller passes the mode flag as it was before the change: the
// windows are requested either way, but the screen signals go out only when the HUD was not
// already on.
void UiProxyConstruction::enterHud(bool wasOn)
{
    if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
        states->requestWindow(kMenuWindow, false);
        states->requestWindow(kHudWindow, true);
    }
    if (!wasOn) {
        signal(static_cast<std::uint32_t>(GuiSignalId::Construction), kMenuScreen, -1, 0);
        signal(static_cast<std::uint32_t>(GuiSignalId::Construction), kHudScreen, -1, 1);
    }
}

// The reverse of enterHud(): here the signals need the HUD to have been on, so the flag must be
// read before it is cleared. Each window change is pushed only if the state manager would allow
// it.
void UiProxyConstruction::leaveHud(bool wasOn)
{
    if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
        if (states->canOpenWindow(kHudWindow, false)) {
            states->pushWindowRequest(kHudWindow, false);
        }
        if (states->canOpenWindow(kMenuWindow, true)) {
            states->pushWindowRequest(kMenuWindow, true);
        }
    }
    if (wasOn) {
        signal(static_cast<std::uint32_t>(GuiSignalId::Construction), kHudScreen, -1, 0);
        signal(static_cast<std::uint32_t>(GuiSignalId::Construction), kMenuScreen, -1, 1);
    }
}

// --- the menu ---

void UiProxyConstruction::setOpen(bool open)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr) {
        return;
    }
    if (!m_menuOpen && open) {
        // A refusal returns before the flag, the signal or the reset, so the menu stays as it was
        // and the call can be repeated.
        if (!states->requestWindow(kMenuWindow, true)) {
            return;
        }
        m_menuOpen = true;
        signal(static_cast<std::uint32_t>(GuiSignalId::Construction), kMenuScreen, -1, 1);
        resetState();
    } else if (m_menuOpen && !open) {
        if (!states->requestWindow(kMenuWindow, false)) {
            return;
        }
        m_menuOpen = false;
        // Has to come before resetState(), which clears both mode flags; afterwards nothing would
        // tell that the HUD screen still needs hiding.
        if (m_placing || m_wallPlanning) {
            signal(static_cast<std::uint32_t>(GuiSignalId::Construction), kHudScreen, -1, 0);
        }
        signal(static_cast<std::uint32_t>(GuiSignalId::Construction), kMenuScreen, -1, 0);
        resetState();
    }
}

UiBuildPermission UiProxyConstruction::buildPermission() const
{
    UiBuildPermission permission;
    const Database::Town* current = town();
    const Database::Trader* own = player();
    if (current == nullptr || own == nullptr) {
        return permission;
    }
    permission.restricted = (current->status.flagWord & kRestrictedBuilding) != 0;
    // Each page asks a different rule, so the same code can mean different things on different
    // pages. Reputation and town size are filled in for the town page alone, and reputation only
    // if the player has an entry for this town.
    switch (m_page) {
    case kBusinessPage:
        permission.code = static_cast<std::int32_t>(Rules::productionPrivilegeState(*own, *current));
        break;
    case kSquaresPage: permission.code = static_cast<std::int32_t>(Rules::guildOfficeState(*own, *current)); break;
    case kTownPage:
        permission.code = static_cast<std::int32_t>(Rules::publicBuildingState(*own, *current));
        if (const Database::ReputationEntry* entry = own->findReputationEntry(current)) {
            permission.reputation = entry->factor;
        }
        permission.townSize = static_cast<std::int32_t>(current->wealth());
        break;
    default: break;
    }
    return permission;
}

UiBuildCost UiProxyConstruction::buildCost(std::int32_t type) const
{
    UiBuildCost cost;
    const Database::Town* current = town();
    const Database::Trader* own = player();
    const Shared::DataMgr* data = rules();
    const Database::World* world = current != nullptr ? current->getWorld() : nullptr;
    if (current == nullptr || own == nullptr || data == nullptr || type < 0 || type >= kNoType) {
        return cost;
    }
    // While a wall is planned, the price covers the whole plan: five pieces at 100 give a total of
    // 500, and the goods are multiplied likewise.
    const std::int32_t m = m_wallPlanning ? wallPieceCount() : 1;
    const auto unsignedType = static_cast<std::uint32_t>(type);
    const Shared::CostRecord* record = nullptr;
    std::int32_t total = 0;
    if (isUpgradable(type) && Rules::townHasSpecialBuilding(current, unsignedType)) {
        const auto& upgrades = data->tradeSystem.upgradeCosts;
        if (type == Type::kTownChurch) {
            const std::uint8_t church = Rules::TownValues::churchStage(*current);
            // The lowest bit of the church's stage picks the record: odd stages use the first
            // upgrade record and even ones the second.
            record = &upgrades[(church & 1) != 0 ? kChurchOddRecord : kChurchRecord];
            cost.level = church;
        } else {
            record = &upgrades[type == Type::kTownSchool ? kSchoolRecord : kShipyardRecord];
            cost.level = 1;
        }
        // The total comes from the cost rule, not from the record; the record supplies just the
        // money share and the list of goods.
        total = Rules::upgradeBuildingCost(*data, unsignedType, *current);
        cost.upgrade = true;
    } else {
        record = data->tradeSystem.constructionCost(unsignedType);
        total = Rules::buildingCost(*data, unsignedType, *current);
    }
    // The difficulty indexes the record's money table. Without a world, a record or a matching
    // column the money share keeps its default, while the total is still set.
    if (record != nullptr && world != nullptr && world->difficulty() < record->money.size()) {
        cost.moneyCost = m * record->money[world->difficulty()];
    }
    cost.total = m * total;
    // Whatever the money share doesn't cover is the price of materials: with two wall pieces, a
    // money share of 300 and a total of 1000 each, it is 2000 - 600 = 1400.
    cost.materialsCost = cost.total - cost.moneyCost;
    if (record != nullptr) {
        // Lists at most four goods. Empty slots and zero amounts are passed over without using up
        // one of the four.
        for (std::size_t i = 0; i < record->goods.size() && cost.materials.size() < 4; ++i) {
            if (record->goods[i] < Database::kNoGood && record->amounts[i] != 0) {
                cost.materials.push_back({static_cast<std::int32_t>(record->goods[i]),
                                          m * static_cast<std::int32_t>(record->amounts[i])});
            }
        }
    }
    cost.affordable = own->money() >= cost.total;
    return cost;
}

std::vector<UiBuildMenuEntry> UiProxyConstruction::menuEntries() const
{
    // The order of the entries matters: they fill the page cell by cell, and an entry of kNoType
    // stands for an empty cell.
    std::vector<UiBuildMenuEntry> entries;
    const Database::Town* current = town();
    const Database::Trader* own = player();
    if (current == nullptr || own == nullptr) {
        return entries;
    }
    const auto add = [&entries](std::int32_t type, bool enabled, bool existing = false) {
        entries.push_back({type, enabled, existing});
    };
    const auto allowed = [&](std::int32_t type) {
        return Rules::canTraderBuild(static_cast<std::uint32_t>(type), *current, *own);
    };
    const std::uint32_t properties = current->stickyFlags();

    if (m_page == kBusinessPage) {
        const bool office = own->findOffice(current) != nullptr;
        const std::uint32_t business = Rules::productionPrivilegeState(*own, *current);
        if (!office) {
            // The office is offered while the player has none in this town, and is enabled only
            // for a member of the town's guild.
            const bool member = current->guild && current->guild->findMember(own) != nullptr;
            add(Type::kTraderOffice, member);
        }
        add(Type::kTraderHousing, allowed(Type::kTraderHousing));
        add(Type::kTraderDepot, (business & (Rules::kStateNoMember | Rules::kStateNoOffice)) == 0);
        // Takes the place of the office entry, so the productions start after three cells either
        // way: office, housing and depot, or housing, depot and a blank.
        if (office) {
            add(kNoType, false);
        }
        for (std::int32_t type = 0; type < Type::kProductionCount; ++type) {
            // A production the town doesn't allow is left out, while one the trader may not build
            // is listed but disabled.
            if (Rules::buildingTypeAllowed(static_cast<std::uint32_t>(type), *current)) {
                add(type, allowed(type));
            }
        }
        return entries;
    }
    if (m_page == kSquaresPage) {
        // One answer from the guild office rule enables or disables everything on this page.
        const bool e = Rules::guildOfficeState(*own, *current) == Rules::kStateAllowed;
        add(Type::kTownFountainSmall, e);
        add(Type::kTownFountainBig, e);
        add(Type::kTownSquare, e);
        if ((properties & kCartDepotSites) == kCartDepotSites && !hasType(*current, Type::kTownCartDepot)) {
            add(Type::kTownCartDepot, e);
        }
        return entries;
    }
    if (m_page != kTownPage) {
        return entries;
    }

    const std::uint32_t permission = Rules::publicBuildingState(*own, *current);
    const bool a = (permission & Rules::kStateNotResident) == 0;
    const std::int32_t townLevel = Rules::TownValues::level(*current);
    // Each entry added below, blanks included, must lower this count, since the row filling and
    // the defence buildings depend on it. The fortified tower comes last and needs no count after
    // it.
    std::int32_t n = 9; // the cells left on the page
    const Database::Building* church = Rules::findTownBuildingOfType(current, Type::kTownChurch);
    // The church is offered when absent, at level 0 once the town's level is above 0, and at level
    // 1 once it is above 2. A level 1 church in a level 2 town is therefore not listed.
    if (church == nullptr || (levelOf(church) == 0 && townLevel > 0) || (levelOf(church) == 1 && townLevel > 2)) {
        add(Type::kTownChurch, a, church != nullptr);
        n = 8;
    }
    bool publicBuildings = true; // false: go straight to the tavern
    const Database::Building* shipyard = Rules::findTownBuildingOfType(current, Type::kTownShipyard);
    if (shipyard == nullptr) {
        // A missing shipyard is offered unless the town's flag rules out a site. One that stands
        // at level 0 comes back as an upgrade when the town reaches level 3.
        if ((properties & kNoShipyardSite) == 0) {
            add(Type::kTownShipyard, a);
            --n;
        }
    } else if (levelOf(shipyard) == 0 && townLevel == 3) {
        add(Type::kTownShipyard, a, true);
        --n;
    } else if (levelOf(shipyard) == 0) {
        publicBuildings = false;
    }
    // Filling the row up to the defence buildings; false when the page is full enough already.
    const auto publicRow = [&]() {
        // The stops at three cells hold the last row for the defence buildings. With 7 left and
        // nothing built, chapel, school, coinage and hospital bring it to 3 and the monument is
        // dropped; with 8 left the monument still fits.
        if (n > 3) {
            add(Type::kTownChapel, a);
            --n;
        }
        const Database::Building* school = Rules::findTownBuildingOfType(current, Type::kTownSchool);
        if (school == nullptr || Rules::buildingStateType39(school)) {
            add(Type::kTownSchool, a, school != nullptr);
            --n;
        }
        if (n <= 3) {
            return false;
        }
        if (!hasType(*current, Type::kTownCoinage)) {
            add(Type::kTownCoinage, a);
            --n;
        }
        if (n <= 3) {
            return false;
        }
        add(Type::kTownHospital, a);
        --n;
        if (n <= 3) {
            return false;
        }
        // A monument that already stands leaves a blank in its cell, so the count falls by one in
        // both cases.
        if ((permission & Rules::kStateMonumentStands) != 0) {
            add(kNoType, false);
        } else {
            // The monument asks for esteem on top of the residence that the other public buildings
            // need.
            add(Type::kTownMonument, a && (permission & Rules::kStateNotEsteemed) == 0);
        }
        --n;
        return true;
    };
    bool fill = true;
    if (publicBuildings && townLevel == 3) {
        fill = publicRow();
    } else if (!hasType(*current, Type::kTownTavern)) {
        if (n <= 3) {
            fill = false;
        } else {
            add(Type::kTownTavern, a);
            --n;
        }
    }
    // Pads with blanks to a multiple of three so that the defence buildings begin a new row: 7
    // cells left get one blank, 6 get none. It is skipped when the filling stopped early because
    // the page was full enough.
    while (fill && n > 3 && n % 3 != 0) {
        add(kNoType, false);
        --n;
    }
    if (n > 0) {
        add(Type::kDefenseWall, a);
        --n;
        if (n > 0) {
            add(Type::kDefenseSentryTower, a);
            --n;
        }
    }
    const Database::World* world = current->getWorld();
    // The fortified tower needs the world's setting as well as a free cell, and a town without a
    // world never offers it.
    if (world != nullptr && (world->settingsFlags() & kFortifiedTowerSetting) != 0 && n > 0) {
        add(Type::kDefenseFortifiedTower, a);
    }
    return entries;
}

void UiProxyConstruction::selectType(std::int32_t type)
{
    // The choice is locked while placing, so the type can't change under a placement that is
    // already being judged.
    if (m_placing) {
        return;
    }
    UiPlacementInput& input = m_placement.input();
    input.type = static_cast<std::uint32_t>(type);
    // Starts at 0 and is raised just for buildings with stages: the church passes its stage, the
    // shipyard is reduced to 0 or 1, and the school passes its level.
    input.level = 0;
    if (const Database::Town* current = town()) {
        if (type == Type::kTownChurch) {
            input.level = Rules::TownValues::churchStage(*current);
        } else if (type == Type::kTownShipyard) {
            input.level = levelOf(Rules::findTownBuildingOfType(current, Type::kTownShipyard)) != 0 ? 1 : 0;
        } else if (type == Type::kTownSchool) {
            input.level = static_cast<std::uint8_t>(levelOf(Rules::findTownBuildingOfType(current, Type::kTownSchool)));
        }
    }
    // Types from the sentry tower to the fortified tower wall also serve as the tower type; any
    // other choice clears it, so no earlier tower choice lingers.
    input.towerType = type >= Type::kDefenseSentryTower && type <= Type::kDefenseFortifiedTowerWall
                          ? static_cast<std::uint32_t>(type)
                          : UiPlacementInput::kNoType;
    input.rotation = 0.0f;
    input.productionGood = UiPlacementInput::kNoGood;
    const Shared::DataMgr* data = rules();
    // The range is tested before the type is used as an index into the goods flags: a production
    // type has the same number as its good. Only farm goods are passed on to the placement.
    if (data != nullptr && type >= 0 && type < Type::kProductionCount &&
        (data->tradeSystem.goodsFlags[static_cast<std::size_t>(type)] & Shared::TradeSystemData::kGoodFarm) != 0) {
        input.productionGood = static_cast<std::uint32_t>(type);
    }
}

void UiProxyConstruction::startBuild()
{
    Database::Town* current = town();
    const Database::Trader* own = player();
    const Shared::DataMgr* data = rules();
    if (current == nullptr || own == nullptr || data == nullptr) {
        return;
    }
    const std::int32_t chosen = type();
    // An upgrade leaves here, so it never enters placing mode; askUpgrade() makes its own checks
    // of readiness and price.
    if (isUpgradable(chosen) && Rules::townHasSpecialBuilding(current, static_cast<std::uint32_t>(chosen))) {
        askUpgrade();
        return;
    }
    // For a fixed site this is the price check that counts, because build() skips canBuildHere()
    // for those types.
    if (own->money() < Rules::buildingCost(*data, static_cast<std::uint32_t>(chosen), *current)) {
        return;
    }
    if (isFixedSite(chosen)) {
        build();
        return;
    }
    // Passes the flag before setting it. In the other order enterHud() would take the HUD for
    // already shown and send no screen signals.
    enterHud(m_placing);
    m_placing = true;
    refreshView();
}

bool UiProxyConstruction::askUpgrade()
{
    Database::Town* current = town();
    const Database::Trader* own = player();
    const Shared::DataMgr* data = rules();
    if (current == nullptr || own == nullptr || data == nullptr) {
        return false;
    }
    const std::int32_t chosen = type();
    Database::Building* building = Rules::findTownBuildingOfType(current, static_cast<std::uint32_t>(chosen));
    bool ready = false;
    switch (chosen) {
    case Type::kTownChurch: ready = Rules::buildingStateType24(building); break;
    case Type::kTownShipyard: ready = Rules::buildingStateType25(building); break;
    case Type::kTownSchool: ready = Rules::buildingStateType39(building); break;
    default: break;
    }
    const std::int32_t cost = Rules::upgradeBuildingCost(*data, static_cast<std::uint32_t>(chosen), *current);
    if (building == nullptr || !ready || own->money() < cost) {
        return false;
    }
    // Building and price are kept until upgradeAnswer(), so the order carries the price worked out
    // when the question was asked.
    m_upgradeBuilding = building;
    m_upgradeCost = cost;
    openDialog(kUpgradeDialog);
    return true;
}

void UiProxyConstruction::upgradeAnswer(bool confirmed)
{
    Database::Trader* own = player();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    if (confirmed && m_upgradeBuilding && own != nullptr && queue != nullptr) {
        // The target level is read when the answer comes: a building at level 1 is ordered to
        // level 2.
        const auto next = static_cast<std::uint8_t>(Rules::TownValues::level(*m_upgradeBuilding) + 1);
        queue->push(new ActionUpgradeBuilding(m_upgradeBuilding.get(), own, m_upgradeCost, next));
    }
    // Cleared on a refusal too, so a second answer finds no building and orders nothing.
    m_upgradeBuilding.reset();
    m_upgradeCost = 0;
}

bool UiProxyConstruction::canBuildHere()
{
    const Database::Town* current = town();
    const Database::Trader* own = player();
    const Shared::DataMgr* data = rules();
    const bool affordable =
        current != nullptr && own != nullptr && data != nullptr && type() >= 0 && type() < kNoType &&
        Rules::buildingCost(*data, static_cast<std::uint32_t>(type()), *current) <= own->money();
    // Passes when no road is needed, or when one is needed and the link has at least one point.
    const bool roadOk = !(m_placement.roadNeeded() && m_placement.roadLink().points.empty());
    const std::int32_t result = m_placement.result();
    // Price comes first: a building the player can't pay for reports that even on a valid spot.
    // Placement results 1 and 2 map crosswise to statuses 2 and 1, and the rest, including a valid
    // spot without its road, become 3.
    if (!affordable) {
        m_buildStatus = kTooExpensive;
    } else if (result == UiPlacement::kValid && roadOk) {
        m_buildStatus = kBuildable;
    } else if (result == 1) {
        m_buildStatus = 2;
    } else if (result == 2) {
        m_buildStatus = 1;
    } else {
        m_buildStatus = 3;
    }
    return m_buildStatus == kBuildable;
}

bool UiProxyConstruction::build()
{
    Database::Town* current = town();
    Database::Trader* own = player();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    const std::int32_t chosen = type();
    // Walls are refused here because a click hands them to confirmHandle() instead. Other types
    // need placing mode, except fixed-site ones, which startBuild() orders directly.
    if (current == nullptr || own == nullptr || queue == nullptr || chosen == Type::kDefenseWall || chosen < 0 ||
        chosen >= kNoType || (!m_placing && !isFixedSite(chosen))) {
        return false;
    }
    if (!isFixedSite(chosen) && !canBuildHere()) {
        // The status just set by canBuildHere() goes out as the reason, and nothing is queued.
        signal(static_cast<std::uint32_t>(GuiSignalId::BuildStatus), m_buildStatus, -1, 0);
        return false;
    }
    const Database::Vector2 at = m_placement.position();
    auto* request = new ActionPlayerBuildHouse(own, current, at.x, at.y, m_placement.heading(),
                                               static_cast<std::uint8_t>(chosen));
    if (m_placement.roadLink().startRoad != Shared::RoadPath::kNone) {
        request->setRoadPath(m_placement.roadLink());
    }
    const auto& slots = m_placement.neighbours();
    // Both neighbour slots are tried. The slot number and the side go into the request, and a
    // neighbour not found among the town's buildings is left out without stopping the order.
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const Database::Building* neighbour = slots[slot].building;
        if (neighbour == nullptr) {
            continue;
        }
        // The request holds the town's own record of the neighbour.
        for (const auto& building : current->buildings) {
            if (building.get() == neighbour) {
                request->addConnection(slots[slot].side, static_cast<std::uint8_t>(slot), building.get());
                break;
            }
        }
    }
    // Placing mode stays on after the order, so the player can put down another building of the
    // same type until the mode is cancelled.
    queue->push(request);
    if (Sound* sound = m_client->getSound()) {
        // The map's second coordinate becomes the sound's third, with the height at zero.
        sound->playEvent3d(kBuildSound, Database::Vector4{at.x, 0.0f, at.y, 1.0f});
    }
    return true;
}

void UiProxyConstruction::cancelPlacement()
{
    // Saved before the flag is cleared, as leaveHud() signals the screens only if placing was on.
    // The view is refreshed last so that it shows the emptied placement.
    const bool wasPlacing = m_placing;
    m_placing = false;
    m_placement.clear();
    leaveHud(wasPlacing);
    refreshView();
}

void UiProxyConstruction::onTownClick(bool primary)
{
    if (primary) {
        // The primary button sets a wall handle or orders the chosen building; the other button
        // ends the current mode, placing before wall planning.
        if (type() == Type::kDefenseWall) {
            confirmHandle();
        } else if (type() >= 0 && type() < kNoType) {
            build();
        }
        return;
    }
    if (m_placing) {
        cancelPlacement();
    } else if (m_wallPlanning) {
        finishWall();
    }
}

void UiProxyConstruction::finishMode()
{
    if (m_placing) {
        cancelPlacement();
    } else if (m_wallPlanning) {
        finishWall();
    }
}

void UiProxyConstruction::update(float time)
{
    if (m_placing) {
        float rate = 0.0f;
        // Both directions held together cancel out and the building stays still.
        if (m_rotateLeft && !m_rotateRight) {
            rate = -kRotationRate;
        } else if (m_rotateRight && !m_rotateLeft) {
            rate = kRotationRate;
        }
        if (rate != 0.0f) {
            rotate((time - m_lastTime) * rate);
        }
    }
    // Stored on frames without placing too; otherwise the first turn after a pause would cover the
    // whole time since the last placement.
    m_lastTime = time;
}

void UiProxyConstruction::resetState()
{
    // Runs after the menu has opened and after it has closed, so each opening starts on the
    // business page with nothing chosen. The client is kept, and the view is refreshed last to
    // copy the cleared values.
    m_page = kBusinessPage;
    m_placing = false;
    m_wallPlanning = false;
    UiPlacementInput& input = m_placement.input();
    input.type = UiPlacementInput::kNoType;
    input.level = 0;
    input.towerType = UiPlacementInput::kNoType;
    input.productionGood = UiPlacementInput::kNoGood;
    input.rotation = 0.0f;
    m_placement.clear();
    resetPlanner();
    m_upgradeBuilding.reset();
    m_upgradeCost = 0;
    m_rotateLeft = false;
    m_rotateRight = false;
    refreshView();
}

void UiProxyConstruction::reset()
{
    resetPlanner();
    m_placement.clear();
    // A fresh input also drops the town, player and rules pointers that updatePlacement() stored
    // there, so none outlives the client.
    m_placement.input() = UiPlacementInput{};
    m_client = nullptr;
    m_upgradeBuilding.reset();
    m_upgradeCost = 0;
    m_view = Placement{};
}

// --- the placement ---

void UiProxyConstruction::updatePlacement()
{
    Database::Town* current = town();
    if (current == nullptr) {
        return;
    }
    UiPlacementInput& input = m_placement.input();
    // Set anew each time, since the observed town and player can change between frames.
    input.town = current;
    input.player = player();
    input.rules = rules();
    Database::Vector2 cursor;
    // Off the map the input keeps its former cursor, so the placement is worked out from the last
    // point found on it.
    if (m_client != nullptr && UiPlacement::cursorOnMap(*m_client, cursor)) {
        input.cursor = cursor;
    }
    m_placement.updatePlacement();
}

void UiProxyConstruction::update()
{
    if (!m_placing) {
        return;
    }
    // The order matters: the placement yields the result, canBuildHere() turns it into the build
    // status, and the view copies both. Refreshing earlier would show the previous frame's
    // verdict. The return value isn't needed, just the stored status.
    updatePlacement();
    canBuildHere();
    refreshView();
}

void UiProxyConstruction::refreshView()
{
    // Either mode makes the view active, but a building type and a valid spot are reported for
    // placing alone.
    m_view.active = m_placing || m_wallPlanning;
    m_view.hasBuildingType = m_placing && type() >= 0 && type() < kNoType;
    m_view.buildingType = type();
    m_view.x = m_placement.position().x;
    // Map positions are two-dimensional: their y is the view's z.
    m_view.z = m_placement.position().y;
    m_view.angle = m_placement.heading();
    m_view.mode = m_placement.result();
    m_view.snap = m_placement.snapTarget() != nullptr ? 1 : 0;
    // Uses the status from the last canBuildHere() call and doesn't judge the spot again.
    m_view.valid = m_placing && m_buildStatus == kBuildable;
    m_view.wallPlanning = m_wallPlanning;
    m_view.streetPoints = m_placement.roadLink().points;
}

void UiProxyConstruction::rotate(float delta) { m_placement.rotate(delta); }

void UiProxyConstruction::resetSnap() { m_placement.resetSnap(); }

} // namespace Client
