/*
 * Turns a newly created town record into a working town. The town action's execute first applies
 * the record, then sets the daily event and a weather status borrowed from a town of the same
 * zone, and branches on the resident: a player's town gets guild membership, office and building
 * sites under construction, while a town without player gets finished buildings, a resident
 * trader, a wall, production and events. The steps are queued as further actions whose records
 * later steps use at once, so their order matters. Hooks for the trader, guild and wall actions
 * add money, privileges and clean-up around the plain record change.
 */
#include "database/GameNumbers.h"
#include "database/World/GameDate.h"
#include "server/Towns/OfficeFounding.h"
#include "server/Towns/TownCreateActions.h"

#include "core/MT19937.h"
#include "database/Geometry/CollisionBox.h"
#include "database/TownMap/Building.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/NameBytes.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/BuildingSites.h"
#include "server/Towns/OfficeRules.h"
#include "server/Towns/RoadConnections.h"
#include "server/Towns/TownDay.h"
#include "server/Trade/TraderRules.h"
#include "server/World/EventRules.h"
#include "server/World/EventSendActions.h"
#include "server/World/ServerSeaMap.h"
#include "server/World/WorldCreation.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Town/DbActionTownSovereignAdd.h"
#include "shared/Roads/RoadPlan.h"
#include "shared/Roads/WallPlanning.h"

#include <array>

namespace Server {

namespace {

using Database::GameDate;
using Database::Town;
using Database::Trader;
using Database::kNoGood;
namespace BuildingType = Database::BuildingType;

// A town's daily events are spread over the day by 8 steps per town index.
constexpr std::uint32_t kDailyStepsPerTown = 8;
// The number of eight-step slots in a day. A town index below this keeps its slot within one day's
// length, before the fixed offset is added.
constexpr std::uint32_t kTownsPerDay = GameDate::kStepsPerDay / kDailyStepsPerTown;

// Building types of the set-up.
constexpr std::array<std::uint8_t, 6> kPlayerTownBuildings = {
    BuildingType::kTownMarketHall, BuildingType::kTraderOffice, BuildingType::kTownGuild,
    BuildingType::kTownChurch,     BuildingType::kTownHall,     BuildingType::kTownBuilder};
// A town without player has no office to hand to the site search, so this list leaves out the
// trader's office of the list above and has a tavern instead.
constexpr std::array<std::uint8_t, 6> kOwnTownBuildings = {BuildingType::kTownMarketHall, BuildingType::kTownGuild,
                                                           BuildingType::kTownChurch,     BuildingType::kTownHall,
                                                           BuildingType::kTownBuilder,    BuildingType::kTownTavern};
// Per production good of a new town: houses, then businesses; more of each in a large town.
constexpr std::uint32_t kHouses = 4;
constexpr std::uint32_t kLargeTownHouses = 6;
constexpr std::uint32_t kBusinesses = 2;
constexpr std::uint32_t kLargeTownBusinesses = 3;
// The wall outline keeps this margin from the town.
constexpr float kWallMargin = 25.0f;
// A player's mayor balance runs over 4 to 7 percent.
constexpr std::uint8_t kBalancePeriodBase = 4;
// Keeps the two low bits of a random number, so 0 to 3 is added to the base of 4. A random 13
// gives 13 & 3 = 1 and thus a period of 5.
constexpr std::uint32_t kBalancePeriodMask = 3;

// Mirrors the eight bits, bit 0 going to bit 7 and so on: 1 becomes 128, 2 becomes 64, 3 becomes
// 192. Different values stay different, and neighbouring values end up far apart within 0 to 255.
std::uint8_t reversedBits(std::uint8_t value)
{
    std::uint8_t reversed = 0;
    for (std::uint32_t bit = 0; bit < 8; ++bit) {
        if ((value & (1u << bit)) != 0) {
            reversed = static_cast<std::uint8_t>(reversed | (1u << (7 - bit)));
        }
    }
    return reversed;
}

// An offset of zero steps from now is the current step, in the same count that the event steps
// below use.
std::uint32_t nowOf(RuleContext& context)
{
    return stepsFromNow(context, 0);
}

// The new town's buildings of the list, each where a site is found.
void buildTownBuildings(ServerData& server, Town& town, std::span<const std::uint8_t> types, Database::Office* office,
                        bool underConstruction)
{
    // The list order is a priority: each building is created before the next type looks for its
    // site, so earlier types choose first. A type without a site is skipped and the rest still get
    // their turn.
    for (const std::uint8_t type : types) {
        Shared::RoadPlan plan;
        if (!DbAccess::findBuildingSite(server.rules(), type, office, &town, plan)) {
            continue;
        }
        // With an office the building is created through that office; without one it is created
        // for the town itself.
        if (office != nullptr) {
            DbAccess::createOfficeBuilding(server, *office, plan, type, underConstruction);
        } else {
            DbAccess::createTownBuilding(server, town, plan, type, underConstruction);
        }
    }
}

// A wall road's points cross the building's plot.
bool overlapsRoad(const Database::Building& building, const Database::RoadSegment& road)
{
    // Tests the road piece by piece, each pair of neighbouring points forming one collision box:
    // three points give two boxes. The loop starts at 1 because it looks back one point, so a road
    // with fewer than two points never overlaps.
    const auto& points = road.points();
    for (std::size_t i = 1; i < points.size(); ++i) {
        Database::CollisionBox piece;
        piece.setFromSegment(points[i - 1], points[i]);
        if (building.plot.intersects(piece)) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---- Town ----

ServerActionTownCreateTown::ServerActionTownCreateTown(ServerData& server) : ServerActionDbUpdate(server) {}

// The arguments must be set before createRecords runs. The player given here comes back as the
// resident in execute and selects the player's set-up.
void ServerActionTownCreateTown::fill(Database::World* world, Trader* player, std::uint8_t townIndex)
{
    set(world, player, townIndex);
    createRecords();
}

// The null player is what later sends execute into the set-up of a town without player.
void ServerActionTownCreateTown::fill(Database::World* world, std::uint8_t townIndex)
{
    set(world, nullptr, townIndex);
    createRecords();
}

// Dividing and multiplying by whole days drops the time of day, so the result depends only on the
// day and the index. On day 0 the town with index 5 gets (5 + 0) * 8 + 260 = 300, and the next
// index follows 8 steps later.
std::uint32_t ServerActionTownCreateTown::dailyEventStep(std::uint32_t now, std::uint8_t townIndex)
{
    return (townIndex + (now / GameDate::kStepsPerDay) * kTownsPerDay) * kDailyStepsPerTown + kDailyOffset;
}

// Always falls on the day after now, 0 to 255 steps after its start. Reversing the index scatters
// the towns: index 1 comes 128 steps into the day, index 2 comes 64 and index 3 comes 192.
std::uint32_t ServerActionTownCreateTown::upgradeEventStep(std::uint32_t now, std::uint8_t townIndex)
{
    return (now / GameDate::kStepsPerDay + 1) * GameDate::kStepsPerDay + reversedBits(townIndex);
}

void ServerActionTownCreateTown::execute(Shared::ActionContext& context)
{
    // The base applies the town record first; everything below works on that finished record.
    ServerActionDbUpdate::execute(context);
    // The reference keeps the town alive while the set-up queues further actions. A missing town,
    // or an index beyond the rule table, ends here before anything is counted or scheduled.
    const Core::RefPtr<Town> held(town());
    if (!held || townIndex() >= server().rules().towns.size()) {
        return;
    }
    Town& created = *held;
    ++server().tally().townsFounded;
    Database::World* world = this->world();
    // Without a world there is neither a daily event nor a neighbour to take the status from; the
    // rest of the set-up still runs.
    if (world != nullptr) {
        const std::uint32_t due = dailyEventStep(nowOf(server().context()), created.index);
        server().eventQueue().insert(std::make_unique<LogicEvent<Town, kTownDaily>>(&created, due));
        for (const auto& other : world->towns()) {
            if (other && other.get() != &created && other->zone == created.zone) {
                // The new town's type may be the lender's already while its weather's factor is
                // not: the clients are sent the status whole.
                created.copyStatusType(*other);
                break;
            }
        }
    }
    // The areas are brought up to date before either set-up starts looking for building sites.
    DbAccess::updateTownAreas(created);
    if (Trader* player = resident()) {
        setUpPlayerTown(created, *player);
    } else {
        setUpOwnTown(created, world);
    }
    ServerSeaMap& seaMap = server().seaMap();
    // A town already linked on the sea map is left alone, so it is not added a second time nor its
    // incoming entry reset.
    if (!created.mapNode.isLinked()) {
        seaMap.addTown(created);
        seaMap.resetIncomingEntry(created.index);
    }
}

void ServerActionTownCreateTown::setUpPlayerTown(Town& town, Trader& player)
{
    ServerData& server = this->server();
    // The guild comes first, and its hook below grants the founder's production privileges.
    queueAction(server, new ServerAvtionTownCreateJoinGuild(server, &player, town.guild.get()));
    auto* office = new ServerActionTownCreateOffice(server, false);
    DbAccess::fillCreateOffice(*office, &town, &player);
    // The new office is taken from the action before queueAction takes that action over;
    // afterwards only this reference may be used, not the action pointer.
    const Core::RefPtr<Database::Office> made(office->office());
    queueAction(server, office);
    buildTownBuildings(server, town, kPlayerTownBuildings, made.get(), true);
    auto* balance = new ServerActionTownCreateBalance(server);
    balance->set(&town,
                 static_cast<std::uint8_t>(kBalancePeriodBase + (server.random().nextUInt32() & kBalancePeriodMask)));
    queueAction(server, balance);
}

void ServerActionTownCreateTown::setUpOwnTown(Town& town, Database::World* world)
{
    ServerData& server = this->server();
    buildTownBuildings(server, town, kOwnTownBuildings, nullptr, false);

    // Held by reference because the fill can fail, in which case the action is simply dropped. On
    // success release() hands it to the queue, so the trader has to be read out before that.
    auto resident = Core::makeRef<ServerActionTownCreateStaticTrader>(server);
    if (DbAccess::fillCreateStaticTrader(town, *resident, server.context())) {
        const Core::RefPtr<Trader> trader(resident->trader());
        queueAction(server, resident.release());
        if (trader) {
            // The carts need the trader's record, so they are queued only after the action that
            // creates him.
            queueAction(server, new ServerActionSv2ClTrekCreate(server, &town, trader.get(), kResidentCarts));
        }
    }

    Shared::DbAccessRoads::GatePoints gates{};
    std::int32_t cost = 0;
    // The wall is built only if all its gate points can be placed. When that works, the finishing
    // action is queued right away, so the town starts with a complete wall. The cost is only
    // received here and charged to nobody.
    if (Shared::DbAccessRoads::wallGatePositions(town, server.rules().townMaps, kWallMargin, gates) &&
        DbAccess::buildTownWall(gates, cost, server, town)) {
        queueAction(server, new ServerActionTownConstructWall(server, &town));
    }

    // Without a world the set-up ends here: no merchant's office, market stock, events or
    // sovereign.
    if (world == nullptr) {
        return;
    }
    // The first computer merchant whose home town lies in the same region becomes the owner of the
    // town's production. If there is none, no houses or businesses are built and the workforce
    // stays 0.
    Trader* merchant = nullptr;
    for (const auto& trader : world->traders()) {
        if (trader && trader->kind == Trader::kComputerMerchant && trader->homeTown &&
            trader->homeTown->region == town.region) {
            merchant = trader.get();
            break;
        }
    }
    std::uint32_t workforce = 0;
    if (merchant != nullptr) {
        auto* create = new ServerActionTownCreateOffice(server, false);
        DbAccess::fillCreateOffice(*create, &town, merchant);
        const Core::RefPtr<Database::Office> office(create->office());
        queueAction(server, create);
        const auto& rows = world->markerIndex().townKeys().rows;
        const bool large = town.index < server.rules().towns.size() &&
                           (server.rules().towns[town.index].townFlags & kLargeTownFlag) != 0;
        if (office && town.index < rows.size()) {
            // At most five production goods are used, and fewer if the town's row is shorter. The
            // first slot holding no good ends the list, so goods behind a gap are not reached.
            for (std::size_t slot = 0; slot < 5 && slot < rows[town.index].keys.size(); ++slot) {
                const auto good = static_cast<std::uint32_t>(rows[town.index].keys[slot]);
                if (good >= kNoGood) {
                    break;
                }
                // Houses are placed before the businesses of the same good, so they get the
                // earlier choice of sites. With five goods, an ordinary town tries for 20 houses
                // and 10 businesses, a large one for 30 and 15.
                for (std::uint32_t k = 0; k < (large ? kLargeTownHouses : kHouses); ++k) {
                    Shared::RoadPlan plan;
                    if (DbAccess::findBuildingSite(server.rules(), BuildingType::kTraderHousing, office.get(), &town,
                                                   plan)) {
                        DbAccess::createOfficeBuilding(server, *office, plan, BuildingType::kTraderHousing, false);
                    }
                }
                for (std::uint32_t k = 0; k < (large ? kLargeTownBusinesses : kBusinesses); ++k) {
                    Shared::RoadPlan plan;
                    // The good's number serves directly as the type of the building that produces
                    // it.
                    const auto type = static_cast<std::uint8_t>(good);
                    if (DbAccess::findBuildingSite(server.rules(), type, office.get(), &town, plan) &&
                        DbAccess::createOfficeBuilding(server, *office, plan, type, false) != nullptr) {
                        // Only businesses really created count, not those without a site. Ten of
                        // them give 990 workers, fifteen give 1485.
                        workforce += kWorkersPerBusiness;
                    }
                }
            }
        }
    }
    if (Database::TradeContainer* market = town.market()) {
        // The order matters: the workforce is set first, then the workers are assigned and the
        // stock thresholds refreshed, and only then are the thresholds read to fill the market.
        // Each good starts at its second threshold.
        market->setCountValue(workforce);
        DbAccess::assignTownWorkers(server.context(), town, true);
        DbAccess::refreshStockThresholds(server.context(), town);
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            market->setGoods(good, market->stockThresholds(good)[1], 0.0f);
        }
    }

    const std::uint32_t now = nowOf(server.context());
    queueAction(server, new ServerActionEventTownCreate(server, &town, kUpgradeEvent, upgradeEventStep(now, town.index)));
    // The election falls on a random day from today up to one day less than a year ahead, at a
    // fixed step within that day.
    const std::uint32_t day = now / GameDate::kStepsPerDay + server.random().nextUInt32() % GameDate::kDaysPerYear;
    queueAction(server, new ServerActionEventTownCreate(server, &town, kElectionEvent,
                                                        day * GameDate::kStepsPerDay + kElectionOffset));

    // Only the first sovereign of the town's region is added; the loop stops there.
    for (const auto& sovereign : world->sovereigns()) {
        if (sovereign && sovereign->region() == town.region) {
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionTownSovereignAdd>(server, &town,
                                                                                           sovereign.get()));
            break;
        }
    }
}

// ---- Office ----

void DbAccess::queueOfficeCreation(ServerData& server, Database::Trader& trader, Database::Town& town)
{
    // Queued without announcement, so no message goes out even when the trader is a human player.
    auto* office = new ServerActionTownCreateOffice(server, false);
    fillCreateOffice(*office, &town, &trader);
    queueAction(server, office);
}

ServerActionTownCreateOffice::ServerActionTownCreateOffice(ServerData& server, bool announce)
    : ServerActionDbUpdate(server), m_announce(announce)
{
}

void ServerActionTownCreateOffice::execute(Shared::ActionContext& context)
{
    // The record change runs first, so that the office named in the message exists. The message
    // goes out only for an announcing action whose trader is a human player.
    ServerActionDbUpdate::execute(context);
    const Trader* owner = trader();
    if (m_announce && office() != nullptr && owner != nullptr && owner->kind == Trader::kHumanPlayer) {
        post(server(), new ObjectMessage<Database::Office>(MessageCode::OfficeAnnounced, office()));
    }
}

// ---- Resident trader ----

ServerActionTownCreateStaticTrader::ServerActionTownCreateStaticTrader(ServerData& server)
    : ServerActionDbUpdate(server)
{
}

// Completes the resident once his record exists: first the money, then his office, which is left
// out when the action has no town.
void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionTownCreateStaticTrader>& action)
{
    Trader* trader = action.trader();
    if (trader == nullptr) {
        return;
    }
    ServerData& server = action.server();
    // The change is the difference to the target, so he ends with exactly the start sum whatever
    // he held before: with 5000 in hand, 999995000 is added.
    DbAccess::changeMoney(*trader, DbAccess::MoneyCategory::Unbooked, server.context(),
                ServerActionTownCreateStaticTrader::kStartMoney - trader->money(), false);
    if (Town* town = action.town()) {
        auto* office = new ServerActionTownCreateOffice(server, true);
        DbAccess::fillCreateOffice(*office, town, trader);
        queueAction(server, office);
    }
}

// ---- Guild ----

ServerAvtionTownCreateJoinGuild::ServerAvtionTownCreateJoinGuild(ServerData& server, Trader* trader,
                                                                 Database::Guild* guild)
    : ServerActionDbUpdate(server, trader, guild)
{
}

// Both privileges belong to a guild member, so they are set after the joining. An action without
// guild or trader changes nothing.
void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionJoinGuild>& action)
{
    Database::Guild* guild = action.guild();
    const Trader* trader = action.trader();
    if (guild == nullptr || trader == nullptr) {
        return;
    }
    guild->setMemberPrivilege(trader, Database::Guild::kPrivilegeBaseProduction);
    guild->setMemberPrivilege(trader, Database::Guild::kPrivilegeRegionalProduction);
}

// ---- Wall ----

void ServerAdditions::before(ServerActionDbUpdate<Shared::DbActionTownConstructWall>& action)
{
    // Clears wall towers out of the way of the wall's roads. A sentry or fortified wall tower
    // whose plot is crossed by a road from the slot table is destroyed; other building types are
    // left standing.
    Town* town = action.town();
    if (town == nullptr) {
        return;
    }
    const Database::TownMap& roads = town->map.roads();
    // The loop runs over its own copy of the list, because a destroy action queued inside it may
    // change the town's list.
    const Database::RecordArray<Database::Building> buildings = town->buildings;
    for (const auto& building : buildings) {
        if (!building || (building->type != BuildingType::kDefenseSentryTowerWall &&
                          building->type != BuildingType::kDefenseFortifiedTowerWall)) {
            continue;
        }
        for (const auto& slot : roads.slotTableA()) {
            const Database::RoadSegment* road = roads.presentSegment(slot[0]);
            // Slots without a present road are passed over. The first crossing is enough, and the
            // break keeps a tower crossed by several roads from being destroyed twice.
            if (road != nullptr && overlapsRoad(*building, *road)) {
                queueAction(action.server(), new ServerActionSendBuildingDestroy(action.server(), building.get()));
                break;
            }
        }
    }
}

void ServerAdditions::after(ServerActionDbUpdate<Shared::DbActionTownConstructWall>& action)
{
    Town* town = action.town();
    if (town == nullptr) {
        return;
    }
    // With the wall standing, no work or material is left open. The areas are then worked out anew
    // before the gates are finished.
    town->setWallWork(0);
    town->setWallMaterial(0);
    DbAccess::updateTownAreas(*town);
    // Again a copy, since finishing a building may change the town's list during the loop.
    const Database::RecordArray<Database::Building> buildings = town->buildings;
    for (const auto& building : buildings) {
        // Only gates that still have a construction are finished; one already complete has none
        // and is skipped.
        if (building && building->type == BuildingType::kDefenseGate && building->construction) {
            queueAction(action.server(),
                        new ServerActionSendBuildingFinished(action.server(), building->construction.get()));
        }
    }
}

// ---- Fills ----

namespace DbAccess {

void fillCreateOffice(ServerActionTownCreateOffice& action, Town* town, Trader* trader)
{
    // The last argument asks for a balance and is true only for a trader with player data; a null
    // trader is passed on without one.
    action.set(town, trader, trader != nullptr && trader->playerData);
}

// Lets a caller add the balance after the fill, for a trader whose fill did not ask for one.
void ensureOfficeBalance(ServerActionTownCreateOffice& action)
{
    action.ensureBalance();
}

// A town without world returns false before a name is drawn or the action is set, so the caller
// must not queue the action then.
bool fillCreateStaticTrader(Town& town, ServerActionTownCreateStaticTrader& action, RuleContext& context)
{
    Database::World* world = town.getWorld();
    if (world == nullptr) {
        return false;
    }
    Database::NameBytes name;
    // The name is drawn for the town's region with the world's record of names in use, and it
    // draws on the context's random numbers, so moving this call shifts the random draws that
    // follow.
    pickPersonName(world->nameUsage(), context.random(), name, town.region);
    action.set(&town, name);
    return true;
}

} // namespace DbAccess

} // namespace Server
