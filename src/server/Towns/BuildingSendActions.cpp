/*
 * Carries out the server's side of changes to a town's map: buildings put up, torn down, damaged,
 * finished or rebuilt, roads laid, and a siege begun. The building actions wrap the shared
 * database change in their own execute, while creation, roads and battles are followed up in
 * ServerAdditions::after. Around the change they post messages and bring flags, office figures,
 * workers and the occupied area up to date. Costs and build times come from BuildingTable, which
 * reads building types and upgrades through one running index. Order matters: what the shared
 * change may detach is held beforehand, and a site's cost is entered once the site exists.
 */
#include "server/Towns/BuildingSendActions.h"

#include "database/Battles/TownBattle.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/SyncSet.h"
#include "server/Towns/BuildingEffects.h"
#include "server/Towns/BuildingSites.h"
#include "server/Towns/OfficeRules.h"
#include "server/Towns/RoadConnections.h"
#include "server/Towns/TownRules.h"
#include "server/World/AiEvents.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"
#include "shared/DbAction/TownMap/DbActionTownMapPredefAdd.h"
#include "shared/Roads/PathHelpers.h"
#include "shared/Roads/Placement.h"
#include "shared/Roads/RoadPathCommit.h"
#include "shared/Roads/RoadPlan.h"

#include <array>
#include <memory>

namespace Server {

namespace {

using Database::Building;
using Database::BuildingConstruction;
using Database::Town;
namespace BuildingType = Database::BuildingType;

// The second state byte of a building under repair; the first byte, its level, is kept when this
// one is set.
constexpr std::uint8_t kDamagedState = 5;
// The town's flags for a school and a coinage standing in it; a coinage taken down also clears
// the second bit.
constexpr std::uint32_t kSchoolFlag = 0x800;
constexpr std::uint32_t kCoinageFlag = 0x1000;
constexpr std::uint32_t kCoinageClearedFlags = 0x1000 | 0x10;
constexpr std::uint8_t kSchoolOpen = 1;
// A finished business, or a building above this type, has its office reviewed this many steps on.
constexpr std::uint8_t kLastReviewedType = BuildingType::kDefenseWall;
constexpr std::uint32_t kReviewDelay = 2560;
// The slot group of a town map's predefined building sites.
constexpr std::uint32_t kPredefinedSiteKind = 3;
constexpr std::int32_t kOutsideMap = 5;
constexpr std::uint8_t kUnlocked = 0;
// A row of buildings: the two sides a neighbour joins at (link slots 0 and 1), one row width
// apart.
constexpr std::uint8_t kRowSides = 2;
constexpr float kRowWidth = 12.025f;
constexpr std::uint8_t kChronicleSiege = 11;

// What taking a building down means for its town and office.
enum class BuildingClass { Other, Housing, Production, ChainProduction };

// Decides how much is worked out again after a teardown. Production is tested first because a
// business type also serves as the index of its good in the chain lookup.
BuildingClass classOf(const Shared::DataMgr& rules, std::uint8_t type)
{
    if (type < BuildingType::kProductionCount) {
        return BuildingTable::inProductionChain(rules, type) ? BuildingClass::ChainProduction
                                                             : BuildingClass::Production;
    }
    return type == BuildingType::kTraderHousing ? BuildingClass::Housing : BuildingClass::Other;
}

// A missing office, or an office without an owner, counts as the town's own trader, so callers can
// compare the result without testing for null first.
std::uint32_t ownerKind(const Database::Office* office)
{
    return office != nullptr && office->owner ? office->owner->kind : Database::Trader::kTownTrader;
}

// The build days and materials of the entry go to the construction, all four slots as stored.
void takeEntry(BuildingConstruction& site, const Shared::CostRecord& entry)
{
    site.start(entry.duration, entry.goods, entry.amounts);
}

// A building that stood on one of the town map's predefined sites gives it back: the map's sites
// from the last to the first, the first of exactly the building's place and rotation.
void giveBackPredefinedSite(RuleContext& context, const Building& building)
{
    Town* town = building.town.get();
    if (town == nullptr || Shared::DbAccessRoads::townMapBounds(building.plot) == kOutsideMap) {
        return;
    }
    const auto& maps = context.rules().townMaps;
    // The lists of all towns lie in one flat array, kSiteKinds lists to a town. The town with
    // index 2 finds its predefined sites at 2 * kSiteKinds + 3; a town the data does not reach
    // fails the range test below.
    const std::size_t list = std::size_t{town->index} * Shared::TownMapData::kSiteKinds + kPredefinedSiteKind;
    if (list >= maps.siteObjects.size()) {
        return;
    }
    const auto& sites = maps.siteObjects[list];
    for (auto site = sites.rbegin(); site != sites.rend(); ++site) {
        // The pose has to match, so a building standing elsewhere on the map gives nothing back.
        // The return after the first match keeps a site listed twice from being given back twice.
        if (building.plot.matchesPose(Database::Pose{site->x, site->y, site->z})) {
            queueAction(context, new Shared::DbActionTownMapPredefAdd(town, site->x, site->y, site->z,
                                                                     building.byteC() == kUnlocked));
            return;
        }
    }
}

// A town whose school was taken down before it opened keeps the mark of it, once.
void markSchoolLost(Town& town)
{
    // Any value other than zero stays as it is, so a second loss changes nothing.
    if (town.status.byteA != 0) {
        return;
    }
    town.setStatusByteA(1);
}

} // namespace

// ---- The building table ----

const Shared::CostRecord* BuildingTable::entry(const Shared::DataMgr& rules, std::uint32_t index)
{
    // One index runs over two tables: first the businesses and town buildings, then the upgrades.
    // An index past both gives null, which callers have to test.
    const Shared::TradeSystemData& trade = rules.tradeSystem;
    constexpr std::uint32_t kTypes = Shared::TradeSystemData::kBusinesses + Shared::TradeSystemData::kTownBuildings;
    if (index < kTypes) {
        return trade.constructionCost(index);
    }
    // The subtraction cannot wrap, since smaller indexes have already returned. Index kTypes reads
    // upgrade 0, and kTypes + kUpgrades is the first that gives null.
    if (index - kTypes < Shared::TradeSystemData::kUpgrades) {
        return &trade.upgradeCosts[index - kTypes];
    }
    return nullptr;
}

// Gives an index for entry(), not a cost. A church alternates on the low bit of its level, so
// levels 0 and 2 give 50 and levels 1 and 3 give 51. Towers have entries for levels 1 and 2 alone;
// for kNoEntry the rebuild falls back on the building type's own cost.
std::uint8_t BuildingTable::upgradedEntry(std::uint8_t type, std::uint8_t level)
{
    switch (type) {
    case BuildingType::kTownChurch:
        return (level & 1) == 0 ? 50 : 51;
    case BuildingType::kTownSchool:
        return 52;
    case BuildingType::kTownShipyard:
        return 53;
    case BuildingType::kDefenseSentryTower:
    case BuildingType::kDefenseSentryTowerWall:
        return level == 1 ? 54 : level == 2 ? 55 : kNoEntry;
    case BuildingType::kDefenseFortifiedTower:
    case BuildingType::kDefenseFortifiedTowerWall:
        return level == 1 ? 56 : level == 2 ? 57 : kNoEntry;
    default:
        return kNoEntry;
    }
}

// The type is used directly as a good's index. The range test must stay in front, as it keeps the
// flag lookup inside the table for types that are not goods.
bool BuildingTable::inProductionChain(const Shared::DataMgr& rules, std::uint8_t type)
{
    return type < Database::kGoodCount &&
           (rules.tradeSystem.goodsFlags[type] & Shared::TradeSystemData::kGoodFarm) != 0;
}

// ---- Create building ----

ServerActionTownCreateBuilding::ServerActionTownCreateBuilding(ServerData& server, Town* town,
                                                               Database::Office* office, const Database::Pose& site,
                                                               std::uint8_t type, bool underConstruction,
                                                               std::int32_t stamp)
    : ServerActionDbUpdate(server, town, office, underConstruction, site, type, Building::kNoIndex, Building::kNoIndex,
                           stamp)
{
}

ServerActionTownCreateBuilding* DbAccess::fillCreateBuilding(ServerData& server, Town& town, Database::Office* office,
                                                             const Database::Pose& site, std::uint8_t type,
                                                             bool underConstruction)
{
    std::uint32_t stamp = stepsFromNow(server.context(), 0);
    // With the stamp at 1003 and a mayor id of 6, the low bits are cleared to 1000 and 6 & 3 = 2
    // is added, giving 1002. Such a stamp can therefore differ from the true step by up to three,
    // and its low bits must not be read as time.
    if (office == nullptr) {
        // A town's own building carries the town's residence in the stamp's two low bits.
        stamp = (stamp & ~3u) | (town.getElectionMayorId() & 3u);
    }
    return new ServerActionTownCreateBuilding(server, &town, office, site, type, underConstruction,
                                              static_cast<std::int32_t>(stamp));
}

// Copies the planned pose, road and edge into the action and sets both neighbour entries. Entry 1
// is left empty here, and linkNeighbourBuilding can fill it afterwards; calling the two the other
// way round would wipe the link it found.
void DbAccess::fillCreateBuildingSite(ServerActionTownCreateBuilding& action, const Shared::RoadPlan& plan)
{
    using Neighbour = Shared::DbActionTownCreateBuilding;
    action.setSite(Database::Pose{plan.position[0], plan.position[1], plan.position[2]}, plan.road,
                   static_cast<std::uint16_t>(plan.edge));
    // The plan's record may be null or something other than a building, and the cast gives null
    // for both. The two counts are read as link slots only when it is a building.
    if (auto* neighbour = dynamic_cast<Building*>(plan.record.get())) {
        action.setNeighbour(0, neighbour, static_cast<std::uint8_t>(plan.countA), static_cast<std::uint8_t>(plan.countB));
    } else {
        action.setNeighbour(0, nullptr, Neighbour::kNoSlot, Neighbour::kNoSlot);
    }
    action.setNeighbour(1, nullptr, Neighbour::kNoSlot, Neighbour::kNoSlot);
}

// Looks for a building on the same road whose row the new plot continues, and links it in the
// first free neighbour entry. Returns true when a link was made; at most one is made per call.
bool DbAccess::linkNeighbourBuilding(const Shared::RoadPlan& site, ServerActionTownCreateBuilding& action)
{
    using Shared::DbActionTownCreateBuilding;
    Town* town = action.town();
    if (town == nullptr || site.road == Building::kNoIndex) {
        return false;
    }
    // The entry of the action still free.
    std::size_t entry = 0;
    // Entry 0 is free when the plan named no neighbour, so the building found here may land in
    // either entry. With both taken there is nothing to do.
    while (entry < 2 && action.neighbour(entry).building) {
        ++entry;
    }
    if (entry == 2) {
        return false;
    }
    Database::CollisionBox plot;
    // The new building does not exist yet, so its plot is built from the planned pose and the
    // action's type, just to get its centre.
    plot.setFromPose(Database::Pose{site.position[0], site.position[1], site.position[2]}, action.type());
    const Database::Vector2 centre = plot.getCentre();
    for (const auto& candidate : town->buildings) {
        // The candidate must stand on the planned road, and the neighbour already in entry 0 is
        // passed over so that the same building is not linked twice.
        if (!candidate || candidate->road != static_cast<std::int16_t>(site.road) ||
            candidate.get() == action.neighbour(0).building.get()) {
            continue;
        }
        for (std::uint8_t side = 0; side < kRowSides; ++side) {
            // A side that already has a link has its row continued there, so only open sides are
            // tried.
            if (candidate->links[side]) {
                continue;
            }
            // The plot a row continues with on that side: the building's own, one row width over.
            Database::CollisionBox beside = candidate->plot;
            // Link slots and box sides are numbered differently: slot 0 lies along normal 1 and
            // slot 1 along normal 3. The step is one row width, 12.025, along that normal.
            const Database::Vector2 across = kRowWidth * Shared::DbAccessRoads::normal(beside, side == 0 ? 1 : 3);
            beside.translate(across.x, across.y);
            // Only the centre has to fall inside the shifted plot, so a small offset between the
            // planned pose and the exact row position still links.
            if (beside.containsPoint(centre)) {
                // The two buildings meet at opposite sides: a candidate joined at its slot 0 is
                // held by the new building at slot 1 - 0 = 1, and the reverse.
                const auto own = static_cast<std::uint8_t>(1 - side);
                action.setNeighbour(entry, candidate.get(), side, own);
                return true;
            }
        }
    }
    return false;
}

// Follows the shared creation. Without a building, or with one that has no town, nothing is
// counted or posted. A building with a construction gets its cost entered; one without is treated
// as finished at once.
void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionTownCreateBuilding>& action)
{
    Building* building = action.building();
    if (building == nullptr || !building->town) {
        return;
    }
    ServerData& server = action.server();
    Town& town = *building->town;
    if (building->type < BuildingType::kProductionCount) {
        ++server.tally().businessesFounded;
    }
    if (building->type == BuildingType::kTownSchool) {
        town.addFlags(kSchoolFlag);
    } else if (building->type == BuildingType::kTownCoinage) {
        town.addFlags(kCoinageFlag);
    }
    // Posted for every building that gets this far, so one created without a construction sends
    // BuildingStarted here and BuildingFinished further down.
    post(server, new ObjectMessage<Building>(MessageCode::BuildingStarted, building));
    if (Database::Office* office = building->office.get()) {
        DbAccess::refreshOfficeStatistics(server.context(), *office);
        DbAccess::recountTownTotals(server.rules(), town);
        // The input goods the office keeps, and the building value that a player's office pays its
        // upkeep by (only a player's office keeps a balance).
        DbAccess::updateOfficeInputNeeds(server.context(), *office);
        DbAccess::updateOfficeBuildingValue(server.context(), *office);
        // ownerKind gives the town's trader when the owner is missing, so passing this test also
        // means the owner can be dereferenced.
        if (ownerKind(office) == Database::Trader::kComputerMerchant) {
            DbAccess::raiseDynamicTraderRank(server, *office->owner);
        }
    }
    if (BuildingConstruction* site = building->construction.get()) {
        // The demands are entered before the loop below hands out goods, so that the new site can
        // already ask for its materials there.
        if (const Shared::CostRecord* entry = BuildingTable::entry(server.rules(), building->type)) {
            takeEntry(*site, *entry);
        }
        if (ownerKind(building->office.get()) == Database::Trader::kHumanPlayer) {
            // The sites take their goods in order until one stays short.
            const Database::RecordArray<BuildingConstruction> sites = town.constructions;
            // The loop walks the copy made above, not the town's own list. Stopping at the first
            // short site keeps the order: if the second of three stays short, the third is not
            // tried, even if its goods are there.
            for (const auto& each : sites) {
                if (!DbAccess::takeSiteGoods(server.context(), *each)) {
                    break;
                }
            }
        }
    } else {
        // A building that skips construction never passes through the finish action, so its effect
        // is applied here.
        DbAccess::applyBuildingEffect(server, *building);
        post(server, new ObjectMessage<Building>(MessageCode::BuildingFinished, building));
    }
    DbAccess::updateOccupiedArea(server.context(), town);
    DbAccess::connectBuildingRoads(*building, &server);
}

// ---- Destroy building ----

ServerActionSendBuildingDestroy::ServerActionSendBuildingDestroy(ServerData& server, Building* building)
    : ServerActionDbUpdate(server, building, building != nullptr ? building->construction.get() : nullptr),
      m_building(building)
{
}

// Works in three stages: what needs the building still in place, then the shared change, then the
// figures that must be counted without it. With no building, the shared change runs alone.
void ServerActionSendBuildingDestroy::execute(Shared::ActionContext& context)
{
    if (!m_building) {
        ServerActionDbUpdate::execute(context);
        return;
    }
    ServerData& server = this->server();
    const Shared::DataMgr& rules = server.rules();
    Building& building = *m_building;
    // What the shared change takes away is held for the work after it.
    const Core::RefPtr<Town> town = building.town;
    const Core::RefPtr<Database::Office> office = building.office;
    const std::uint8_t type = building.type;
    const std::array<Core::RefPtr<Building>, Building::kLinkCount> links = building.links;
    if (town) {
        if (type == BuildingType::kTownSchool && town->status.universityState == kSchoolOpen) {
            town->setUniversityState(0);
            markSchoolLost(*town);
        } else if (type == BuildingType::kTownCoinage) {
            // Flags of 0x1810 become 0x0800: both coinage bits go and the school's bit stays.
            town->setStickyFlags(town->stickyFlags() & ~kCoinageClearedFlags);
        }
    }
    // Id and owner are read while the building is still attached; this and the return of the site,
    // which needs its town and plot, have to come before the shared change.
    post(server, new MsgBuildingRemoved(building.id(), type, office ? office->owner.get() : nullptr));
    giveBackPredefinedSite(server.context(), building);

    ServerActionDbUpdate::execute(context);
    if (type < BuildingType::kProductionCount) {
        ++server.tally().businessesClosed;
    }

    if (!town) {
        return;
    }
    // These types bear on the town's fire protection, and the recount comes after the shared
    // change so that it reflects the teardown.
    if (type == BuildingType::kTownFountainSmall || type == BuildingType::kTownFountainBig ||
        type == BuildingType::kTownHospital) {
        DbAccess::countFireProtection(*town);
    }
    DbAccess::updateOccupiedArea(server.context(), *town);
    if (office) {
        DbAccess::updateOfficeBuildingValue(server.context(), *office);
    }
    // Uses the type saved earlier. Other buildings are done at this point, housing may shrink the
    // town and ends there, and businesses go on to the workers and the town totals.
    const BuildingClass kind = classOf(rules, type);
    if (kind == BuildingClass::Other) {
        return;
    }
    if (office) {
        DbAccess::refreshOfficeStatistics(server.context(), *office);
        if (SyncSet* sync = server.clients().syncSet()) {
            sync->addOffice(office.get());
        }
    }
    if (kind == BuildingClass::Housing) {
        DbAccess::shrinkTownToHousing(server.context(), *town);
        return;
    }
    DbAccess::assignTownWorkers(server.context(), *town, true);
    if (kind == BuildingClass::ChainProduction) {
        // The blocks the building held together count their members again.
        for (const auto& linked : links) {
            if (linked) {
                DbAccess::updateFarmBlock(*linked);
            }
        }
    }
    DbAccess::recountTownTotals(rules, *town);
}

// ---- Damage building ----

ServerActionSendBuildingDamaged::ServerActionSendBuildingDamaged(ServerData& server, Building* building)
    : ServerActionDbUpdate(server, building), m_building(building)
{
}

// Leaves m_building empty, so execute returns at its first test and the shared change is not run
// either.
ServerActionSendBuildingDamaged::ServerActionSendBuildingDamaged(ServerData& server) : ServerActionDbUpdate(server) {}

Shared::Sv2ClAction* ServerActionSendBuildingDamaged::create(ServerData& server, Building& building)
{
    if (building.construction) {
        // A building under construction has nothing more to lose: the action holds nothing.
        return new ServerActionSendBuildingDamaged(server);
    }
    return new ServerActionSendBuildingDamaged(server, &building);
}

void ServerActionSendBuildingDamaged::execute(Shared::ActionContext& context)
{
    // Needs the building, its town and the construction that the repair will use. If one is
    // missing, nothing happens at all.
    if (!m_building || !m_building->town || construction() == nullptr) {
        return;
    }
    ServerData& server = this->server();
    Building& building = *m_building;
    if (Database::Office* office = building.office.get()) {
        DbAccess::refreshOfficeStatistics(server.context(), *office);
        DbAccess::updateOfficeBuildingValue(server.context(), *office);
        if (building.type < BuildingType::kProductionCount) {
            DbAccess::assignTownWorkers(server.context(), *building.town, false);
        } else if (building.type == BuildingType::kTraderHousing) {
            DbAccess::shrinkTownToHousing(server.context(), *building.town);
        }
    }
    ServerActionDbUpdate::execute(context);
    BuildingConstruction* site = construction();
    // If the building does not hold this action's construction after the shared change, the damage
    // did not take, and neither state nor site is touched.
    if (building.construction.get() != site) {
        return;
    }
    building.setStateBytes(building.state(), kDamagedState);
    const Shared::CostRecord* entry = BuildingTable::entry(server.rules(), building.type);
    if (entry == nullptr) {
        return;
    }
    // A repair takes half as long again as the building did.
    site->restart(static_cast<std::uint16_t>(entry->duration + entry->duration / 2));
    // Unlike takeEntry, which passes the four slots on as stored, this adds demands one by one, so
    // slots without a valid good or with a zero amount are left out.
    for (std::size_t slot = 0; slot < BuildingConstruction::kSlotCount; ++slot) {
        if (entry->goods[slot] < Database::kGoodCount && entry->amounts[slot] != 0) {
            site->addDemand(entry->amounts[slot], entry->goods[slot]);
        }
    }
}

// ---- Finish building ----

ServerActionSendBuildingFinished::ServerActionSendBuildingFinished(ServerData& server, BuildingConstruction* site)
    : ServerActionDbUpdate(server, site, site != nullptr ? site->building.get() : nullptr,
                           site != nullptr ? site->town.get() : nullptr,
                           static_cast<std::int32_t>(stepsFromNow(server.context(), 0)),
                           site != nullptr && site->building ? site->building->state() : std::uint8_t{0}),
      m_site(site), m_building(site != nullptr ? site->building.get() : nullptr)
{
}

// The building was read from the site when the action was made, so the work after the shared
// change does not depend on the site still pointing to it. A site without a building still gets
// the shared change, but no message or effect.
void ServerActionSendBuildingFinished::execute(Shared::ActionContext& context)
{
    if (!m_site) {
        return;
    }
    ServerData& server = this->server();
    if (m_building) {
        post(server, new ObjectMessage<Building>(MessageCode::BuildingFinished, m_building.get()));
    }
    ServerActionDbUpdate::execute(context);
    if (!m_building) {
        return;
    }
    Building& building = *m_building;
    DbAccess::applyBuildingEffect(server, building);
    Database::Office* office = building.office.get();
    // A building without an office, such as the town's own, has its effect applied but no office
    // figures to refresh.
    if (office == nullptr) {
        return;
    }
    DbAccess::updateOfficeInputNeeds(server.context(), *office);
    // Types from kProductionCount up to and including kLastReviewedType skip this step. For the
    // others the review moves 2560 steps on, so at step 10000 valueA becomes 12560.
    if (building.type < BuildingType::kProductionCount || building.type > kLastReviewedType) {
        DbAccess::refreshOfficeStatistics(server.context(), *office);
        // The new places are not reported short of workers before the review.
        office->valueA = stepsFromNow(server.context(), 0) + kReviewDelay;
    }
}

// ---- Rebuild building ----

ServerActionSendBuildingRebuild::ServerActionSendBuildingRebuild(ServerData& server, Building* building, bool upgrade)
    : ServerActionDbUpdate(server, building, static_cast<std::uint8_t>(upgrade ? 1 : 0),
                           building != nullptr ? building->state() : std::uint8_t{0}),
      m_building(building), m_upgrade(upgrade), m_level(building != nullptr ? building->state() : std::uint8_t{0})
{
}

void ServerActionSendBuildingRebuild::execute(Shared::ActionContext& context)
{
    if (!m_building || !m_building->town || construction() == nullptr) {
        return;
    }
    ServerActionDbUpdate::execute(context);
    BuildingConstruction* site = construction();
    // As with damage, the cost is entered only if the building now holds this action's
    // construction.
    if (m_building->construction.get() != site) {
        return;
    }
    std::uint32_t index = m_building->type;
    // The upgrade is chosen by the level noted when the action was made, since the shared change
    // has already run. A sentry tower noted at level 1 takes entry 54; one at level 3 has no entry
    // and pays by its own type.
    if (m_upgrade) {
        const std::uint8_t upgraded = BuildingTable::upgradedEntry(m_building->type, m_level);
        if (upgraded != BuildingTable::kNoEntry) {
            index = upgraded;
        }
    }
    if (const Shared::CostRecord* entry = BuildingTable::entry(server().rules(), index)) {
        takeEntry(*site, *entry);
    }
}

// ---- Roads ----

Shared::RoadPath ServerActionRoadCreate::prepared(Town* town, Shared::RoadPath plan)
{
    // Runs while the base class is being initialised, so it must not rely on the action's own
    // state. It works on its own copy of the plan: the start is snapped to the town's map, then
    // the end extended. A gate's path, or one without a town, passes unchanged.
    if (town != nullptr && plan.state != Shared::RoadPath::Gate) {
        Shared::DbAccessRoads::snapPathStart(town->map, plan);
        Shared::DbAccessRoads::extendPathEnd(plan, town->map);
    }
    return plan;
}

ServerActionRoadCreate::ServerActionRoadCreate(ServerData& server, Town* town, const Shared::RoadPath& plan)
    : ServerActionDbUpdate(server, town, prepared(town, plan))
{
}

namespace {

// The town plans its roads again, unless its planning is already under way.
void planTownRoads(ServerData& server, Town* town)
{
    if (town != nullptr && (town->stickyFlags() & EventTownRoads::kTownFlag) == 0) {
        server.eventQueue().insert(std::make_unique<EventTownRoads>(town));
    }
}

} // namespace

// Laying and extending a road end in the same replanning; an action without a town queues nothing.
void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionRoadCreate>& action)
{
    planTownRoads(action.server(), action.town());
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionRoadExpand>& action)
{
    planTownRoads(action.server(), action.town());
}

// ---- Town battle ----

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionTownBattleCreate>& action)
{
    Database::TownBattle* battle = action.battle();
    Town* town = battle != nullptr ? battle->town() : nullptr;
    // The battle must be the one the town now holds; otherwise no event is started and no
    // chronicle entry written.
    if (town == nullptr || town->townBattle.get() != battle) {
        return;
    }
    ServerData& server = action.server();
    insertEventIn<LogicEvent<Town, kTownBattle>>(server, 1, town);
    // The clients take the first tower's figure again with the battle.
    auto& towers = battle->towers();
    // The value written is the one already there, so it is the call that counts. The test for an
    // empty list must stay, because front() on an empty container is undefined.
    if (!towers.empty()) {
        battle->setTowerRealA(towers.front(), towers.front().realA);
    }
    writeChronicle(server.context(), town->getWorld(), kChronicleSiege, 0, town->region, town->index);
}

} // namespace Server
