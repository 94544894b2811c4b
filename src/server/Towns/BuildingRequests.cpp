/*
 * Carries out what players ask of the server about town buildings: building houses and walls,
 * tearing down, selling, buying and placing decorations. Each request first checks that the sender
 * may act for the trader concerned and that the objects it names exist, and ends silently when a
 * check fails. Money is changed directly on the trader, while changes to the town go out as queued
 * actions, whose order matters where one depends on another. Sales and purchases share one trading
 * routine. The two decoration requests share the server's list of placed decorations, which
 * records who owns what.
 */
#include "server/Towns/BuildingRequests.h"

#include "database/GameNumbers.h"
#include "database/Geometry/CollisionBox.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/BuildingTrades.h"
#include "server/Towns/RoadConnections.h"
#include "server/Towns/TownCreateActions.h"
#include "server/Trade/TraderRules.h"
#include "shared/Data/Files/CostRecord.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/BuildingState.h"
#include "shared/DbAction/Road/DbActionRoadRemove.h"
#include "shared/DbAction/Town/DbActionTownCreateShipYard.h"
#include "shared/DbAction/TownMap/DbActionTownMapDecoAdd.h"
#include "shared/DbAction/TownMap/DbActionTownMapDecoRemove.h"
#include "shared/DbAction/TownMap/DbActionTownMapPredefRemove.h"
#include "shared/Roads/Placement.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/TownAreas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Server {

namespace {

using Database::Building;
using Database::Town;
using Database::Trader;
namespace BuildingType = Database::BuildingType;

// Building types by their numbers in the rule tables.

// The kind of the town's own trader, who buys what players sell to the town.
constexpr std::uint32_t kTownsOwnTraderKind = 1;

// Every changeMoney call in these requests is booked under this category, refunds and sales
// included.
constexpr DbAccess::MoneyCategory kPayment = DbAccess::MoneyCategory::Payments;

// The trader's office lies outside the range of predefined types but needs a lot as they do, so it
// is named separately.
bool standsOnPredefinedLot(std::uint8_t type)
{
    return (type >= BuildingType::kTownMarketStand && type <= BuildingType::kLastPredefined) ||
           type == BuildingType::kTraderOffice;
}

// Towers have to join the town wall, which is why the build request treats them apart both before
// and after payment.
bool isTower(std::uint8_t type)
{
    return type == BuildingType::kDefenseSentryTower || type == BuildingType::kDefenseFortifiedTower;
}

// The building (with its production chain) passes from its owner to the buyer, at the server's
// price for the buyer: a player seller receives it, a player buyer pays it. Nothing when the
// buyer may not take the building over, no price applies, or a player buyer cannot pay.
void tradeBuilding(ServerData& server, Building& building, Trader& buyer)
{
    const Shared::DataMgr& rules = server.rules();
    if (!building.town || !building.office || !building.office->owner ||
        Shared::DbAccess::buildingTakeoverCheck(rules, &building, &buyer) != Shared::DbAccess::BuildingTakeover::Allowed) {
        return;
    }
    const std::int32_t price = Shared::DbAccess::buildingTakeoverPrice(rules, &buyer, &building,
                                                                       *Shared::DbAccess::buildingCostRules(rules));
    // A negative price means that none applies. The funds of a buyer who is not a human player are
    // not looked at, since no money is taken from him below.
    if (price < 0 || (Database::isHumanPlayer(&buyer) && buyer.money() < price)) {
        return;
    }
    Trader& seller = *building.office->owner;
    auto* trade = new ServerActionSv2ClPlayerTradeBuilding(server, &seller, &buyer, building.town.get(), false);
    // A production building with at least two distinct links changes hands as a group; otherwise
    // only the building itself is passed on.
    const bool chain = building.type < BuildingType::kProductionCount &&
                       BuildingTable::inProductionChain(rules, building.type) &&
                       Shared::DbAccess::countDistinctLinks(building) >= 2;
    if (chain) {
        trade->addBuildingGroup(&building);
    } else {
        trade->addBuilding(&building);
    }
    // Only human players' money moves. At a price of 5000 between two players the seller gains
    // 5000 and the buyer loses 5000; when the town's trader buys, only the seller's money changes.
    if (Database::isHumanPlayer(&seller)) {
        DbAccess::changeMoney(seller, kPayment, server.context(), price, true);
    }
    if (Database::isHumanPlayer(&buyer)) {
        DbAccess::changeMoney(buyer, kPayment, server.context(), -price, true);
    }
    queueAction(server, trade);
}

} // namespace

// ---- Build a house ----

void ServerActionPlayerBuildHouse::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Trader* trader = m_payload.trader.get();
    Town* town = m_payload.town.get();
    const std::uint8_t type = m_payload.type;
    // A town in battle accepts no new building, whoever asks.
    if (!sendersOwn(s.clients(), trader) || town == nullptr || (town->status.flagWord & Town::kStatusBattle) != 0) {
        return;
    }
    // A road laid in a way no client knows would be refused by every client that reads it.
    if (m_payload.road.state > Shared::RoadPath::Gate) {
        return;
    }
    ServerData& server = s;
    if (!Shared::DbAccess::canTraderBuild(type, *town, *trader) ||
        !Shared::DbAccess::buildingTypeAllowed(type, *town)) {
        return;
    }
    const std::int32_t cost = Shared::DbAccess::buildingCost(server.rules(), type, *town);
    // A negative cost means the type has no price in this town. The cost must be covered here even
    // by a trader from whom nothing is taken later.
    if (cost < 0 || trader->money() < cost) {
        return;
    }
    // Any building but the office itself needs an office of the trader in this town; the office
    // building is the one type that may found it.
    if (type != BuildingType::kTraderOffice && trader->findOffice(town) == nullptr) {
        return;
    }
    // A copy, because placementAllowed takes the pose by reference and may change it. Everything
    // after that check uses this copy and not the pose in the request.
    Database::Pose pose = m_payload.pose;
    if (!placementAllowed(server.context(), *trader, *town, pose)) {
        return;
    }
    // A tower the wall cannot reach is refused here, before the player pays for it.
    if (isTower(type) && !DbAccess::towerFitsWall(type, pose, *town)) {
        return;
    }
    const bool pays = Database::isHumanPlayer(trader);
    if (pays) {
        DbAccess::changeMoney(*trader, kPayment, server.context(), -cost, true);
    }
    // The office comes first because the new building is filled in with it. The request's own road
    // is laid next, before the search for the road in front of the plot, so that it can be the one
    // found.
    Database::Office* office = findOrCreateOffice(server, *trader, *town);
    layPlannedRoad(server, *town);

    Database::CollisionBox box;
    box.setFromPose(pose, type);
    std::uint16_t edge = Shared::RoadPath::kNone;
    std::uint16_t road = Shared::RoadPath::kNone;
    Shared::DbAccessRoads::roadInFrontOfPlot(box, edge, road, town->map.roads());
    // Without a road in front, both numbers stay at kNone and the building is created all the
    // same.
    if (road != Shared::RoadPath::kNone) {
        DbAccess::activateRoadChain(&server, *town, road);
    }

    // A small fountain stands complete at once; everything else starts as a construction site.
    auto action = Core::RefPtr<ServerActionTownCreateBuilding>::adopt(
        DbAccess::fillCreateBuilding(server, *town, office, pose, type, type != BuildingType::kTownFountainSmall));
    action->setSite(pose, road, edge);
    using Attachment = Shared::PlayerBuildHouseRequest::Attachment;
    // The position in the request is also the neighbour slot, so an entry that is passed over
    // leaves its own slot unset and does not shift the ones after it.
    for (std::size_t k = 0; k < m_payload.attachments.size(); ++k) {
        const Attachment& entry = m_payload.attachments[k];
        // Only a neighbour of the same town is joined.
        if (entry.kind < Attachment::kNone && entry.building && entry.building->town.get() == town) {
            action->setNeighbour(k, entry.building.get(), entry.kind, entry.value);
        }
    }

    // The yard record is queued ahead of the shipyard building.
    if (type == BuildingType::kTownShipyard) {
        auto* yard = new ServerActionDbUpdate<Shared::DbActionTownCreateShipYard>(server);
        yard->set(town);
        queueAction(server, yard);
    } else if (isTower(type) && !DbAccess::attachTowerToWall(type, pose, &server, *town)) {
        // The request's own road came between the tower and the wall: nothing is built, and the
        // player has his money back.
        if (pays) {
            DbAccess::changeMoney(*trader, kPayment, server.context(), cost, true);
        }
        return;
    }
    // The queue takes over the action here. Until this point the smart pointer owns it, so the
    // early return for a tower drops the unused action.
    queueAction(server, action.release());
}

// Each group of types has its own test: predefined lots, the small fountain, and free placement
// for the rest. Call it once per request, because it can queue a change to the map.
bool ServerActionPlayerBuildHouse::placementAllowed(RuleContext& context, Trader& trader, Town& town,
                                                    Database::Pose& pose) const
{
    const Shared::DbAccessRoads::PlacementRules rules{context.rules().townMaps, context.rules().tradeSystem};
    if (standsOnPredefinedLot(m_payload.type)) {
        return Shared::DbAccessRoads::checkPredefinedSite(town, &trader, m_payload.type, pose, rules) ==
               Shared::DbAccessRoads::PlacementFree;
    }
    if (m_payload.type == BuildingType::kTownFountainSmall) {
        return Shared::DbAccessRoads::checkSmallFountainAtPose(pose, town) == Shared::DbAccessRoads::PlacementFree;
    }
    Database::CollisionBox lot;
    lot.setFromPoseDefault(pose);
    // A building set on a free lot uses that lot up: the lot is removed from the map and the
    // general placement test is skipped.
    if (!town.map.collectLotsHit(lot).empty()) {
        queueAction(context, new Shared::DbActionTownMapPredefRemove(&town, pose.x, pose.y, pose.heading));
        return true;
    }
    return Shared::DbAccessRoads::checkPlacementAtPose(pose, town, m_payload.type, rules) ==
           Shared::DbAccessRoads::PlacementFree;
}

Database::Office* ServerActionPlayerBuildHouse::findOrCreateOffice(ServerData& server, Trader& trader,
                                                                   Town& town) const
{
    if (Database::Office* office = trader.findOffice(&town)) {
        return office;
    }
    // execute has already turned away other types without an office, so only the office building
    // goes on to create one.
    if (m_payload.type != BuildingType::kTraderOffice) {
        return nullptr;
    }
    auto* create = new ServerActionTownCreateOffice(server, true);
    DbAccess::fillCreateOffice(*create, &town, &trader);
    // The reference is taken before the action goes to the queue, since the action must not be
    // touched after that.
    const Core::RefPtr<Database::Office> office(create->office());
    queueAction(server, create);
    return office.get();
}

void ServerActionPlayerBuildHouse::layPlannedRoad(ServerData& server, Town& town) const
{
    const Shared::RoadPath& path = m_payload.road;
    // A request without a start road or without points brings no road of its own, which is normal
    // for a plot beside an existing one.
    if (path.startRoad == Shared::RoadPath::kNone || path.points.empty()) {
        return;
    }
    // The roads at both ends are activated before the new one is queued; the end road is optional,
    // as a planned road may simply stop.
    DbAccess::activateRoadChain(&server, town, path.startRoad);
    if (path.endRoad != Shared::RoadPath::kNone) {
        DbAccess::activateRoadChain(&server, town, path.endRoad);
    }
    queueAction(server, new ServerActionRoadCreate(server, &town, path));
}

// ---- Build the wall ----

void ServerActionPlayerBuildWall::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    RuleContext& context = server.context();
    Trader* mayor = m_payload.trader.get();
    Town* town = m_payload.town.get();
    // Only the town's resident trader may build the wall, and the request must bring exactly one
    // point for each gate.
    if (!sendersOwn(server.clients(), mayor) || town == nullptr || m_payload.points.size() != kGatePoints ||
        town->getResidentTrader() != mayor) {
        return;
    }
    std::int32_t cost = 0;
    if (!DbAccess::buildTownWall(m_payload.points, cost, server, *town)) {
        return;
    }
    // The cost is known only after buildTownWall has returned, so payment comes second. At a cost
    // of 8000 a mayor with 9000 keeps 1000, one with 5000 ends at 0, and one at -200 stays at
    // -200.
    if (mayor->money() >= cost) {
        DbAccess::changeMoney(*mayor, kPayment, context, -cost, true);
    } else if (mayor->money() > 0) {
        // The wall is built all the same; the mayor pays what he holds. A debt stays a debt.
        mayor->addMoney(-mayor->money(), 0);
    }
}

// ---- Tear a building down ----

void ServerActionPlayerTownRemoveBuilding::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    RuleContext& context = server.context();
    Trader* trader = m_payload.trader.get();
    Building* building = m_payload.building.get();
    if (!sendersOwn(server.clients(), trader) || building == nullptr ||
        !Shared::DbAccess::buildingBelongsTo(*building, *trader)) {
        return;
    }
    // Worked out before the building is queued for destruction. The money goes to the owner of the
    // building's office, and an amount above 0 implies that the building has an office.
    const std::int32_t money = refund(context, *building);
    if (money > 0) {
        DbAccess::changeMoney(*building->office->owner, kPayment, context, money, true);
    }
    queueAction(server, new ServerActionSendBuildingDestroy(server, building));
    removePlotRoad(server, *building);
}

std::int32_t ServerActionPlayerTownRemoveBuilding::refund(RuleContext& context, const Building& building)
{
    // Only a human player's building still under construction gives money back, and the last step
    // of the counter is no longer refunded.
    if (!building.construction || building.construction->counter() <= 1 || !building.town || !building.office ||
        !Database::isHumanPlayer(building.office->owner.get())) {
        return 0;
    }
    const Shared::CostRecord* entry = BuildingTable::entry(context.rules(), building.type);
    const std::int32_t cost = Shared::DbAccess::buildingCost(context.rules(), building.type, *building.town);
    // Rules without build days for the type, or a town without a price, give nothing back.
    if (entry == nullptr || entry->duration == 0 || cost <= 0) {
        return 0;
    }
    // The refund is the share of the build time still ahead: at a cost of 6000, 10 build days and
    // a counter of 6, that is 6000 * 5 / 10 = 3000. The product is formed in 64 bits before it is
    // clamped to the money range.
    const std::int64_t daysAhead = std::int64_t{building.construction->counter()} - 1;
    return DbAccess::clampMoney(std::int64_t{cost} * daysAhead / entry->duration);
}

void ServerActionPlayerTownRemoveBuilding::removePlotRoad(ServerData& server, Building& building)
{
    Town* town = building.town.get();
    if (town == nullptr || building.road < 0) {
        return;
    }
    const auto road = static_cast<std::uint16_t>(building.road);
    Database::TownMap& roads = town->map.roads();
    const Database::RoadSegment* segment = roads.presentSegment(road);
    // Only a dead end may go or be shortened; any other road may still connect other parts of the
    // town.
    if (segment == nullptr || !roads.isDeadEnd(road)) {
        return;
    }
    std::vector<Building*> others;
    for (const auto& other : town->buildings) {
        // The building itself is left out by its address, so the result is the same whether or not
        // it has already gone from the town's list.
        if (other && other.get() != &building && other->road == building.road) {
            others.push_back(other.get());
        }
    }
    if (others.empty()) {
        queueAction(server, new Shared::DbActionRoadRemove(town, road));
        return;
    }
    RoadCut cut;
    if (findRoadCut(*segment, others, cut)) {
        // The new length counts the points up to the start of the cut edge plus the cut point: a
        // cut on edge 3 keeps points 0 to 3 and adds one, which makes 5. When no crossing is found
        // the road stays as it is.
        queueAction(server, new ServerActionRoadExpand(server, town, road, static_cast<std::uint16_t>(cut.edge + 2),
                                                       cut.point));
    }
}

bool ServerActionPlayerTownRemoveBuilding::findRoadCut(const Database::RoadSegment& road,
                                                       std::span<Building* const> buildings, RoadCut& cut)
{
    // Looks for the crossing furthest along the road, so that the shortened road still reaches
    // every remaining building for which one was found.
    const std::vector<Database::Vector2>& points = road.points();
    bool found = false;
    float bestFraction = 0.0f;
    for (const Building* building : buildings) {
        const Database::CollisionBox& box = building->plot;
        const Database::Vector2 reach = box.corner(0).normal * kFrontReach;
        // From both ends of the plot's front a line runs kFrontReach along the front's normal and
        // is tested against each edge of the road.
        for (const std::size_t corner : {std::size_t{0}, std::size_t{1}}) {
            const Database::Vector2 start = box.corner(corner).point;
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                float t = 0.0f;
                if (!Shared::DbAccessRoads::crossPathEdge(points, t, i, start, reach)) {
                    continue;
                }
                const auto edge = static_cast<std::uint16_t>(i);
                // A later edge wins, and on the same edge the larger fraction: of crossings at
                // edge 2 with 0.7, edge 3 with 0.1 and edge 3 with 0.4, the last is kept. The
                // found flag is tested first because the cut holds no result before that.
                if (!found || edge > cut.edge || (edge == cut.edge && t > bestFraction)) {
                    found = true;
                    cut.edge = edge;
                    bestFraction = t;
                    cut.point = points[i] + (points[i + 1] - points[i]) * t;
                }
            }
        }
    }
    return found;
}

// ---- Sell and buy ----

void ServerActionPlayerTownSellBuilding::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    Building* building = m_payload.building.get();
    if (building == nullptr || !building->town || !building->office ||
        !sendersOwn(server.clients(), building->office->owner.get())) {
        return;
    }
    // The town's own trader buys: the owner of the first office of the town held by one.
    for (const auto& office : building->town->offices) {
        // The first match ends the search even if the trade is then refused, so no second trader
        // is tried. A town without such an office buys nothing.
        if (office && office->owner && office->owner->kind == kTownsOwnTraderKind) {
            tradeBuilding(server, *building, *office->owner);
            return;
        }
    }
}

void ServerActionPlayerTownBuyBuilding::execute(Shared::ActionContext& received)
{
    ServerData& server = ServerData::of(received);
    Trader* buyer = m_payload.buyer.get();
    // Only the buyer has to belong to the sender; whether the building may be taken over is left
    // to tradeBuilding.
    if (sendersOwn(server.clients(), buyer) && m_payload.building) {
        tradeBuilding(server, *m_payload.building, *buyer);
    }
}

// ---- Decorations ----

namespace {

// Checks all rows, because onTownMap looks only at the translation and would let a broken rotation
// or scale through.
bool finiteTransform(const Database::DecoObject::Transform& transform)
{
    for (const auto& row : transform) {
        for (const float value : row) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    return true;
}

// The translation (row 3: x, height, map y) lies on the town-map square, no higher or deeper
// than the square is wide.
bool onTownMap(const Database::DecoObject::Transform& transform)
{
    // Map y runs from -kSize to 0 while x runs from 0 to kSize; the borders themselves count as on
    // the map.
    constexpr float kSize = Shared::DbAccessRoads::kTownMapSize;
    const auto& at = transform[3];
    return at[0] >= 0.0f && at[0] <= kSize && at[2] >= -kSize && at[2] <= 0.0f && std::fabs(at[1]) <= kSize;
}

// A decoration type the building table lists a variant for.
bool knownDecoration(const Shared::DataMgr& rules, std::uint8_t type)
{
    // The decorations' variants fill the range from first up to but not including end: from 40 to
    // 52 the types 0 to 11 are known. Testing the order first keeps the unsigned difference from
    // wrapping.
    const auto& starts = rules.buildings.variantStart;
    const std::uint32_t first = starts[Shared::BuildingData::kDecoration];
    const std::uint32_t end = starts[Shared::BuildingData::kTypes];
    return first <= end && type < end - first;
}

// The decorations of the town's map and those placed this frame that are not on it yet.
std::size_t decorationsOf(ServerData& s, const Town& town)
{
    // A placed decoration that already has a town is in the map's own count, so only those without
    // one are added and none counts twice.
    std::size_t count = town.map.decorations().size();
    for (const ServerData::PlacedDecoration& placed : s.placedDecorations()) {
        count += placed.town.get() == &town && placed.decoration->town() == nullptr ? 1 : 0;
    }
    return count;
}

} // namespace

void ServerActionPlayerTownCreateDeco::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Town* town = m_payload.town.get();
    Trader* placer = senderTrader(s.clients());
    // The finite test comes before the position test, and the limit counts waiting decorations
    // too, so many requests in one frame cannot exceed it.
    if (town == nullptr || placer == nullptr || !finiteTransform(m_payload.transform) ||
        !onTownMap(m_payload.transform) || !knownDecoration(s.rules(), m_payload.type) ||
        decorationsOf(s, *town) >= kMaxDecorationsPerTown) {
        return;
    }
    auto* add = new Shared::DbActionTownMapDecoAdd(town, m_payload.transform, m_payload.type);
    // The entry is made before the action is queued. It lets decorationsOf count the decoration at
    // once and later tells the removal request who placed it.
    s.placedDecorations().push_back({Core::RefPtr<Database::DecoObject>(add->decoration()), m_payload.town,
                                     Core::RefPtr<Trader>(placer)});
    queueAction(s, add);
}

void ServerActionPlayerTownRemoveDeco::execute(Shared::ActionContext& received)
{
    ServerData& s = ServerData::of(received);
    Database::DecoObject* decoration = m_payload.decoration.get();
    const Trader* remover = senderTrader(s.clients());
    if (decoration == nullptr || remover == nullptr) {
        return;
    }
    // Only the trader who placed a decoration takes it away.
    auto& placed = s.placedDecorations();
    // Decoration and owner must both match one entry, so a decoration that is not in the list
    // cannot be removed by any player.
    const auto own = std::find_if(placed.begin(), placed.end(), [&](const ServerData::PlacedDecoration& entry) {
        return entry.decoration.get() == decoration && entry.owner.get() == remover;
    });
    if (own == placed.end()) {
        return;
    }
    // With the entry gone, a repeated request for the same decoration finds nothing and queues no
    // second removal.
    placed.erase(own);
    queueAction(s, new Shared::DbActionTownMapDecoRemove(decoration));
}

} // namespace Server
