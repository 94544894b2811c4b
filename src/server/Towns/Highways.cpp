/*
 * Chooses free sites for new towns, chooses highways that can be opened, and opens one. The
 * pickers gather candidates from the rule tables and the world, then draw one at random. Opening
 * checks the highway and its two ends, founds a town where an end lacks one, flags both towns,
 * records the highway, rebuilds the land routes and tries to place squares and a cart depot in
 * both towns. The world's towns and its set of open highways are the shared state: a highway in
 * that set is neither offered nor opened again.
 */
#include "server/Towns/Highways.h"

#include "core/MT19937.h"
#include "database/GameNumbers.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Pose.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Engine/SyncSet.h"
#include "server/Players/MessageActions.h"
#include "server/Towns/BuildingSites.h"
#include "server/Towns/TownCreateActions.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadPlan.h"
#include "shared/Roads/RoadQueries.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Town;
using Database::World;
using Shared::CountrywayEntry;
namespace BuildingType = Database::BuildingType;

// Doubles as the site pickers' answer when nothing is free and as the bound that keeps real sites
// at 254 or below.
constexpr std::uint8_t kNoSite = 255;
// The site pickers of a region choose among this many sites at most.
constexpr std::size_t kRegionCandidates = 40;
// The highway picker chooses among this many openable highways at most.
constexpr std::size_t kHighwayCandidates = 16;

constexpr std::uint8_t kChronicleHighway = 67;
constexpr std::uint8_t kChronicleHighwayTown = 68;

// The town flag word's bit of a town on an open highway.
constexpr std::uint32_t kOnOpenHighway = 0x40;


// The sites the rule tables define; sites are bytes and 255 is none.
std::uint32_t siteCount(const Shared::DataMgr& rules)
{
    // A table of 300 rows gives 255, so loops over the sites run from 0 to 254 and never reach the
    // value for no site.
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(rules.towns.size()), kNoSite);
}

// Null is an ordinary answer and means that no town stands at the site; the callers use it to
// decide whether a highway can open or a town has to be founded.
Town* townOfSite(const World& world, std::uint32_t site)
{
    for (const auto& town : world.towns()) {
        if (town && town->index == site) {
            return town.get();
        }
    }
    return nullptr;
}

// The sites a new town may not take: towns, research, and the sites highways found.
std::array<bool, 256> takenSites(const Shared::DataMgr& rules, const World& world)
{
    std::array<bool, 256> taken{};
    for (const auto& town : world.towns()) {
        if (town) {
            taken[town->index] = true;
        }
    }
    // The marks set for towns are kept and the other reasons added. A site that a highway founds
    // is held back even while that highway is closed, so that an ordinary new town does not occupy
    // it.
    for (std::uint32_t site = 0; site < siteCount(rules); ++site) {
        const auto s = static_cast<std::uint8_t>(site);
        taken[site] = taken[site] || world.researchSites().containsUnchecked(s) ||
                      world.researchedSites().containsUnchecked(s) ||
                      rules.landRoutes.wayTownBits.containsUnchecked(s);
    }
    return taken;
}

// An empty list takes no random number. Otherwise the remainder selects the entry: a draw of 17
// with 5 candidates gives index 2.
template <class T>
std::optional<T> drawOne(RuleContext& context, const std::vector<T>& candidates)
{
    if (candidates.empty()) {
        return std::nullopt;
    }
    return candidates[context.random().nextUInt32() % candidates.size()];
}

// The way's founded site is the end site given; 255 founds nothing.
bool foundsAt(const CountrywayEntry& way, std::uint8_t site)
{
    return way.wayTown != CountrywayEntry::kNoTown && way.wayTown == site;
}

// Both ends must be real sites that either have a town or are the one site this highway founds. An
// end without a town that the highway does not found rules it out.
bool isOpenable(const Shared::DataMgr& rules, const World& world, const CountrywayEntry& way)
{
    const std::uint32_t sites = siteCount(rules);
    if (way.townA >= sites || way.townB >= sites) {
        return false;
    }
    for (const std::uint8_t end : {way.townA, way.townB}) {
        if (townOfSite(world, end) == nullptr && !foundsAt(way, end)) {
            return false;
        }
    }
    // The range counts only when both bounds are real sites in ascending order. With townC 5 and
    // townD 7, towns must stand at 5, 6 and 7; a bound of 255 drops the condition.
    if (way.townC < sites && way.townD < sites && way.townD >= way.townC) {
        for (std::uint32_t site = way.townC; site <= way.townD; ++site) {
            if (townOfSite(world, site) == nullptr) {
                return false;
            }
        }
    }
    return true;
}

// A town without player at the site, created at once; null when none stands there afterwards.
Town* foundTown(ServerData& server, World& world, std::uint8_t site)
{
    auto* create = new ServerActionTownCreateTown(server);
    create->fill(&world, site);
    queueAction(server, create);
    // The world is asked again after the action is queued, so the caller learns from the town
    // itself whether the creation worked.
    return townOfSite(world, site);
}

bool hasBuildingOfType(const Town& town, std::uint8_t type)
{
    return std::any_of(town.buildings.begin(), town.buildings.end(),
                       [type](const auto& building) { return building && building->type == type; });
}

// The building on its fixed place of the town map, facing the road in front of it.
void buildAtFixedPlace(ServerData& server, Town& town, std::uint8_t type)
{
    const auto position = server.rules().townMaps.predefPosition(town.index, type);
    // A town map without a fixed place for the type gets no building, and the caller is not told.
    if (!position) {
        return;
    }
    const Database::Pose pose{position->x, position->y, position->z};
    Database::CollisionBox box;
    box.setFromPose(pose, type);
    std::uint16_t edge = Shared::RoadPath::kNone;
    std::uint16_t road = Shared::RoadPath::kNone;
    Shared::DbAccessRoads::roadInFrontOfPlot(box, edge, road, town.map.roads());
    Shared::RoadPlan plan;
    plan.position = {pose.x, pose.y, pose.heading};
    plan.road = road;
    // The plan's edge is signed and uses -1 for no edge, so kNone is translated instead of cast.
    plan.edge = edge == Shared::RoadPath::kNone ? std::int16_t{-1} : static_cast<std::int16_t>(edge);
    createTownBuilding(server, town, plan, type, false);
}

// The building where the site search finds room.
void buildWhereRoomIs(ServerData& server, Town& town, std::uint8_t type, bool underConstruction)
{
    Shared::RoadPlan plan;
    if (findBuildingSite(server.rules(), type, nullptr, &town, plan)) {
        createTownBuilding(server, town, plan, type, underConstruction);
    }
}

} // namespace

// Gathers all free sites before drawing, so each can be chosen. The result is 255 when none is
// left, which callers must test before using it as a site.
std::uint8_t pickUnusedTownIndex(RuleContext& context, const World& world)
{
    const std::array<bool, 256> taken = takenSites(context.rules(), world);
    std::vector<std::uint8_t> candidates;
    for (std::uint32_t site = 0; site < siteCount(context.rules()); ++site) {
        if (!taken[site]) {
            candidates.push_back(static_cast<std::uint8_t>(site));
        }
    }
    return drawOne(context, candidates).value_or(kNoSite);
}

std::uint8_t pickUnusedTownIndexInRegion(RuleContext& context, const World& world, std::uint32_t region)
{
    const Shared::DataMgr& rules = context.rules();
    const std::array<bool, 256> taken = takenSites(rules, world);
    std::vector<std::uint8_t> candidates;
    // The search ends at 40 matches, so in a region with more free sites the draw is among the 40
    // with the lowest numbers.
    for (std::uint32_t site = 0; site < siteCount(rules) && candidates.size() < kRegionCandidates; ++site) {
        if (!taken[site] && rules.towns[site].region == region) {
            candidates.push_back(static_cast<std::uint8_t>(site));
        }
    }
    return drawOne(context, candidates).value_or(kNoSite);
}

std::optional<std::uint8_t> pickOpenableHighway(RuleContext& context, const World& world)
{
    const Shared::DataMgr& rules = context.rules();
    const std::vector<CountrywayEntry>& ways = rules.landRoutes.countryways;
    // The open highways are bits of a 256-bit set.
    const std::size_t count = std::min<std::size_t>(ways.size(), Database::TownSiteSet::kMaxSites);
    std::vector<std::uint8_t> openable;
    // Highways are tried in table order and the search ends at 16 openable ones, so later entries
    // get their turn only when earlier ones are open or cannot be opened yet.
    for (std::size_t k = 0; k < count && openable.size() < kHighwayCandidates; ++k) {
        const auto index = static_cast<std::uint8_t>(k);
        if (!world.thirdSites().containsUnchecked(index) && isOpenable(rules, world, ways[k])) {
            openable.push_back(index);
        }
    }
    return drawOne(context, openable);
}

// Opens the highway and returns true, even if some building finds no room. An unknown or already
// open highway, or a missing world, gives false. The trader appears only in the chronicle entries.
bool discoverRegion(ServerData& server, Database::Trader& trader, std::uint32_t highway)
{
    const std::vector<CountrywayEntry>& ways = server.rules().landRoutes.countryways;
    World* world = server.simulation().world();
    if (highway >= ways.size() || highway >= Database::TownSiteSet::kMaxSites || world == nullptr) {
        return false;
    }
    const auto bit = static_cast<std::uint8_t>(highway);
    if (world->thirdSites().containsUnchecked(bit)) {
        return false;
    }
    const CountrywayEntry& way = ways[highway];
    std::array<std::uint8_t, 2> sites = {way.townA, way.townB};
    std::array<Core::RefPtr<Town>, 2> towns = {townOfSite(*world, way.townA), townOfSite(*world, way.townB)};
    for (std::size_t end = 0; end < towns.size(); ++end) {
        // Both ends are checked before anything is created, so a highway refused here leaves the
        // world as it was.
        if (!towns[end] && !foundsAt(way, sites[end])) {
            return false;
        }
    }

    bool founded = false;
    for (std::size_t end = 0; end < towns.size(); ++end) {
        if (towns[end]) {
            continue;
        }
        // A way whose two ends are one site finds the town its first end founded.
        towns[end] = townOfSite(*world, sites[end]);
        if (towns[end]) {
            continue;
        }
        towns[end] = foundTown(server, *world, sites[end]);
        if (!towns[end]) {
            return false;
        }
        sendVideo(server.context(), nullptr, Video::HighwayTown, sites[end]);
        writeChronicle(server.context(), world, kChronicleHighwayTown, trader.id(), trader.rank(), sites[end]);
        founded = true;
    }

    for (const auto& town : towns) {
        // A town that already lies on another open highway has the bit and is not sent to the
        // clients again.
        if ((town->stickyFlags() & kOnOpenHighway) == 0) {
            town->addFlags(kOnOpenHighway);
            if (SyncSet* sync = server.clients().syncSet()) {
                sync->addTown(town.get());
            }
        }
    }

    // The set must hold the new highway before the rebuild, which takes its routes from that set;
    // the sea map message is queued once both are done.
    world->addThirdSite(bit);
    server.seaMap().landRoutes().rebuild(world->thirdSites());
    queueAction(server, new ServerActionMessageSeaMapUpdate());

    // A founded town was already announced with its own video and chronicle entry, so this pair is
    // for highways between existing towns. The video's number packs both ends: sites 12 and 30
    // give 12 * 256 + 30 = 3102.
    if (!founded) {
        sendVideo(server.context(), nullptr, Video::HighwayOpened, std::uint32_t{way.townA} * 256 + way.townB);
        writeChronicle(server.context(), world, kChronicleHighway, trader.id(), trader.rank(), bit);
    }

    // The first end gets a square only if it has none of that type, on the map's fixed place. Its
    // depot goes wherever the search finds room and starts as a construction site.
    Town& a = *towns[0];
    if (!hasBuildingOfType(a, BuildingType::kTownCartSquare)) {
        buildAtFixedPlace(server, a, BuildingType::kTownCartSquare);
    }
    if (!hasBuildingOfType(a, BuildingType::kTownTrekSquare)) {
        buildAtFixedPlace(server, a, BuildingType::kTownTrekSquare);
    }
    buildWhereRoomIs(server, a, BuildingType::kTownCartDepot, true);

    // The far town is not asked what it has: the search alone decides.
    Town& b = *towns[1];
    // Each search runs after the previous building was placed, so the order decides which one gets
    // the room when space is short.
    buildWhereRoomIs(server, b, BuildingType::kTownCartSquare, false);
    buildWhereRoomIs(server, b, BuildingType::kTownTrekSquare, false);
    buildWhereRoomIs(server, b, BuildingType::kTownCartDepot, true);
    return true;
}

} // namespace Server::DbAccess
