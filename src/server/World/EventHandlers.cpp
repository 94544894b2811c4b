// What the scheduled events do when they come due. Most hand the work to the rule of their kind
// and only keep the schedule; the petition, the status and poor-relief events, the daily world
// statistics, the traders' daily update, ship construction, flotsam expiry and the mission timers
// do their work here. The fire has its own file.
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventMissionIdle.h"
#include "database/Events/EventMissionTimer.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventTownStoreKeeper.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldElection.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldPirateClanRespawn.h"
#include "database/Events/EventWorldResearch.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Statistics.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Battles/DbTownBattle.h"
#include "server/Battles/TrekAttacks.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Fleet/ConvoyAiAtSea.h"
#include "server/Fleet/ShipyardRules.h"
#include "server/Missions/MissionManager.h"
#include "server/Pirates/PirateRules.h"
#include "server/Politics/EldermanEvents.h"
#include "server/Politics/Elections.h"
#include "server/Politics/ReputationRules.h"
#include "server/Politics/SovereignRules.h"
#include "server/Towns/BuildingEffects.h"
#include "server/Towns/OfficeFounding.h"
#include "server/Towns/TownDay.h"
#include "server/Towns/TownMenace.h"
#include "server/Towns/TownRules.h"
#include "server/Towns/TownUpgrades.h"
#include "server/Trade/TradeRoutes.h"
#include "server/Trade/TraderRules.h"
#include "server/World/EventRules.h"
#include "server/World/Expeditions.h"
#include "server/World/Research.h"
#include "server/World/WorldEconomy.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/DbAction/Convoy/DbActionConvoyReleaseAi.h"
#include "shared/DbAction/Event/DbActionEventTownDestroy.h"
#include "shared/DbAction/Game/DbActionGameFlotsamRemove.h"
#include "shared/DbAction/Town/DbActionTownSovereignAdd.h"
#include "shared/DbAction/World/DbActionWorldChronicleCheck.h"
#include "shared/DbAction/World/DbActionWorldStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace Server {

using Database::GameDate;

namespace {

constexpr std::uint32_t kTwoDays = 2 * GameDate::kStepsPerDay;

// The town ranks of a petition: a town joins the league at rank 1 and reaches its final rank after.
constexpr std::uint32_t kUnranked = 0;
constexpr std::uint32_t kMember = 1;
constexpr std::uint32_t kHighestPetitioned = 2;
constexpr std::uint8_t kChronicleMembership = 7;

// A trader's reputation drifts 3 a day toward neutral; its standing 0.001 toward 0.
constexpr std::int32_t kReputationDrift = 3;
constexpr float kStandingDrift = 0.001f;
// What the player's daily pirate check hands on.
constexpr std::uint32_t kPirateSpawnValue = 2000;

// The price percentages of the statistics: the factor is nudged by the smallest step above 1.
constexpr float kFactorNudge = 0x1p-23f;
constexpr std::int64_t kPercent = 100;

// The town's event list leaves out the record: the last one takes its place.
void leaveEvents(Database::RecordArray<Database::Event>& events, const Database::Event& event)
{
    const std::size_t index = Database::indexOf(events, &event);
    if (index != events.size()) {
        Database::removeUnordered(events, index);
    }
}

void leaveTownEvents(Database::Town& town, const Database::Event& event)
{
    if (town.dataPart) {
        leaveEvents(town.dataPart->events, event);
    }
}

void destroyTownEvent(ServerData& server, Database::Town& town, Database::Event& event)
{
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventTownDestroy>(server, &town, &event));
}

// Each reputation beyond ±3 drifts 3 toward neutral, and the town's popularity follows.
void driftReputations(ServerData& server, Database::Trader& trader)
{
    const auto& entries = trader.reputations();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::shared_ptr<Database::ReputationEntry> entry = entries[i];
        if (!entry || !entry->town) {
            continue;
        }
        std::int32_t delta = 0;
        if (entry->value > kReputationDrift) {
            delta = -kReputationDrift;
        } else if (entry->value < -kReputationDrift) {
            delta = kReputationDrift;
        } else {
            continue;
        }
        const Core::RefPtr<Database::Town> town = entry->town;
        trader.changeReputation(town.get(), delta);
        DbAccess::updateReputation(server, trader, *town);
    }
}

void driftStanding(Database::Trader& trader)
{
    if (trader.standing() > kStandingDrift) {
        trader.changeStanding(-kStandingDrift);
    }
}

// The town a connected client playing the trader has open; none when no such client looks at one.
Database::Town* openTownOf(ServerData& server, const Database::Trader& trader)
{
    ClientList& clients = server.clients();
    for (std::size_t slot = 0; slot < clients.slotCount(); ++slot) {
        const ClientRecord* client = clients.at(static_cast<std::uint8_t>(slot));
        if (client != nullptr && client->trader.get() == &trader && client->towns[0]) {
            return client->towns[0].get();
        }
    }
    return nullptr;
}

// A town's figures of the day: its people, their mood, and each good's price in percent of its
// standard price.
Database::StatisticsSample townSample(const Shared::DataMgr& rules, const Database::World& world,
                                      const Database::Town& town)
{
    Database::StatisticsSample sample;
    sample.byte = town.actAlq();
    const Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return sample;
    }
    sample.value = Shared::DbAccess::TownValues::citizens(*market);
    for (std::uint32_t good = 0; good < sample.goods.size(); ++good) {
        const std::int64_t standard = rules.goodsPrices.standardPrices[good];
        if (standard == 0) {
            // A good without a standard price has no percentage.
            continue;
        }
        const float factor = Shared::DbAccess::priceFactor(world, good, *market, market->amount(good));
        const float price = (factor + kFactorNudge) * static_cast<float>(standard);
        const std::int64_t whole =
            std::isfinite(price) ? static_cast<std::int64_t>(std::clamp(price, -2.0e9f, 2.0e9f)) : 0;
        sample.goods[good] = static_cast<std::uint16_t>(kPercent * whole / standard);
    }
    return sample;
}

} // namespace

// ---- Town events ----

// A status event sets or clears the town's plague and rats; clearing wins.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownStatus>(ServerData&, Database::Town& town,
                                                                        Database::EventTownStatus& status)
{
    if ((status.clearBits & Database::TownStatus::kPlagueFlag) != 0) {
        town.setStatusFlag2(false);
    } else if ((status.setBits & Database::TownStatus::kPlagueFlag) != 0) {
        town.setStatusFlag2(true);
    }
    if ((status.clearBits & Database::Town::kStatusRats) != 0) {
        town.setStatusFlag4(false);
    } else if ((status.setBits & Database::Town::kStatusRats) != 0) {
        town.setStatusFlag4(true);
    }
    leaveTownEvents(town, status);
    return 0;
}

// The town elects its mayor once a year.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownElection>(ServerData& server, Database::Town& town,
                                                                          Database::EventTownElection& election)
{
    DbAccess::holdMayorElection(server, town);
    // The town's body carries the date of its next election.
    town.setEventDueTime(election, election.dueTime() + GameDate::kStepsPerYear);
    if (Database::World* world = town.getWorld()) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionWorldChronicleCheck>(server, world));
    }
    return election.dueTime();
}

// The town's upgrade planning, at the pace it sets itself.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownUpgrade>(ServerData& server, Database::Town& town,
                                                                         Database::EventTownUpgrade& upgrade)
{
    // The town's body carries the date of its next upgrade step.
    town.setEventDueTime(upgrade, upgrade.dueTime() + DbAccess::runTownUpgrade(town, server));
    return upgrade.dueTime();
}

// The store keeper trades daily while the town alone still holds the event and it has a keeper.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownStoreKeeper>(ServerData& server, Database::Town& town,
                                                                             Database::EventTownStoreKeeper& event)
{
    if (event.storeKeeper && event.referenceCount() == Database::EventTownStoreKeeper::kRunningHolders) {
        DbAccess::storeKeeperTrade(server, town, event);
        event.setDueTime(event.dueTime() + GameDate::kStepsPerDay);
    } else {
        event.setDueTime(0);
    }
    return event.dueTime();
}

// The town's petition for a higher rank: an unranked town joins the league, a member reaches the
// final rank.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownPetition>(ServerData& server, Database::Town& town,
                                                                          Database::EventTownPetition& petition)
{
    Database::World* world = town.getWorld();
    if (world != nullptr) {
        if (town.rankValue() == kUnranked) {
            town.setRankValue(kMember);
            post(server, new ObjectMessage<Database::Town>(MessageCode::TownRankRaised, &town, 0));
            // The region's computer merchant opens an office in its new member town.
            for (const auto& trader : world->traders()) {
                if (trader && trader->kind == Database::Trader::kComputerMerchant &&
                    trader->getHomeRegion() == town.region) {
                    if (trader->findOffice(&town) == nullptr) {
                        DbAccess::queueOfficeCreation(server, *trader, town);
                    }
                    break;
                }
            }
            for (const auto& sovereign : world->sovereigns()) {
                if (sovereign && sovereign->region() == town.region) {
                    queueAction(server, new ServerActionDbUpdate<Shared::DbActionTownSovereignAdd>(server, &town,
                                                                                                   sovereign.get()));
                    break;
                }
            }
            writeChronicle(server.context(), world, kChronicleMembership, 0, 0, town.index);
        } else if (town.rankValue() >= kMember && town.rankValue() <= kHighestPetitioned) {
            DbAccess::raiseTownToRank3(server, town);
        }
        destroyTownEvent(server, town, petition);
    }
    petition.setDueTime(0);
    return 0;
}

// The poor relief runs a month: it starts, and a month later it ends.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownPoorRelief>(ServerData& server, Database::Town& town,
                                                                            Database::EventTownPoorRelief& relief)
{
    if (relief.running == 0) {
        relief.running = 1;
        relief.setDueTime(relief.dueTime() + GameDate::kStepsPerMonth);
    } else {
        destroyTownEvent(server, town, relief);
        relief.setDueTime(0);
    }
    return relief.dueTime();
}

// A menace against the town comes to its end.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownMenace>(ServerData& server, Database::Town& town,
                                                                        Database::EventTownMenace& menace)
{
    DbAccess::runTownMenace(server, town);
    destroyTownEvent(server, town, menace);
    menace.setDueTime(0);
    return 0;
}

// A raid's step, which sets its due step. A raid that is over lets its convoy go: its record
// leaves its town's events on the server and the clients.
template <>
std::uint32_t runStoredEvent<Database::Hideout, Database::EventHideoutRaid>(ServerData& server, Database::Hideout&,
                                                                            Database::EventHideoutRaid& raid)
{
    DbAccess::runRaidStep(raid, server);
    if (raid.dueTime() == 0) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionConvoyReleaseAi>(server, &raid));
    }
    return raid.dueTime();
}

// ---- World events ----

template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldElection>(ServerData& server, Database::World& world,
                                                                            Database::EventWorldElection& election)
{
    election.setDueTime(DbAccess::holdElderElection(server, world));
    return election.dueTime();
}

template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldImport>(ServerData& server, Database::World& world,
                                                                          Database::EventWorldImport& import)
{
    DbAccess::runWorldImport(server.context(), world, import);
    import.setDueTime(import.dueTime() + GameDate::kStepsPerDay);
    return import.dueTime();
}

// An ended pirate clan returns, once.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldPirateClanRespawn>(
    ServerData& server, Database::World& world, Database::EventWorldPirateClanRespawn& respawn)
{
    leaveEvents(world.worldEvents(), respawn);
    if (respawn.pirates) {
        DbAccess::respawnPirateClan(server, *respawn.pirates);
    }
    respawn.setDueTime(0);
    return 0;
}

template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldBunteKuh>(ServerData& server, Database::World& world,
                                                                            Database::EventWorldBunteKuh& hunt)
{
    DbAccess::runBunteKuhEvent(server, world, hunt);
    return hunt.dueTime();
}

template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldShipCreation>(ServerData& server,
                                                                               Database::World& world,
                                                                               Database::EventWorldShipCreation& event)
{
    DbAccess::runShipCreation(server, world, event);
    return event.dueTime();
}

template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldExpedition>(
    ServerData& server, Database::World& world, Database::EventWorldExpedition& expedition)
{
    switch (expedition.stage()) {
    case Database::EventWorldExpedition::kStarted:
        DbAccess::arriveAtExpeditionPort(server, world, expedition);
        break;
    case Database::EventWorldExpedition::kTradeRecorded:
        DbAccess::returnFromExpedition(server, world, expedition);
        break;
    case Database::EventWorldExpedition::kReturned:
        DbAccess::finishExpedition(server, world, expedition);
        break;
    default:
        expedition.setDueTime(0);
        break;
    }
    return expedition.dueTime();
}

template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldDiscovery>(ServerData& server,
                                                                             Database::World& world,
                                                                             Database::EventWorldDiscovery& discovery)
{
    DbAccess::runDiscovery(server, world, discovery);
    return discovery.dueTime();
}

template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldResearch>(ServerData& server, Database::World& world,
                                                                            Database::EventWorldResearch& research)
{
    DbAccess::runResearch(server, world, research);
    return research.dueTime();
}

template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldEldermanEvent>(
    ServerData& server, Database::World& world, Database::EventWorldEldermanEvent& task)
{
    DbAccess::runEldermanEvent(world, task, server);
    return task.dueTime();
}

template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldTrekAttack>(ServerData& server,
                                                                              Database::World& world,
                                                                              Database::EventWorldTrekAttack& attack)
{
    DbAccess::runTrekAttack(server, world, attack);
    return attack.dueTime();
}

// ---- Mission events ----

// A mission logic's timer runs out: the logic hears of it by a message for it alone, once.
template <>
std::uint32_t runStoredEvent<Database::Mission, Database::EventMissionTimer>(ServerData& server,
                                                                             Database::Mission& mission,
                                                                             Database::EventMissionTimer& timer)
{
    if (Database::World* world = server.simulation().world()) {
        leaveEvents(world->missionBlock().events, timer);
    }
    if (const auto logic = server.missions().logicIndex(mission)) {
        post(server, new ObjectMessage<Database::Mission>(MessageCode::MissionTimer, &mission,
                                                          static_cast<std::int32_t>(timer.timerValue), *logic));
    }
    timer.setDueTime(0);
    return 0;
}

// The pause after a mission of a kind is over.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventMissionIdle>(ServerData&, Database::World& world,
                                                                          Database::EventMissionIdle& idle)
{
    leaveEvents(world.missionBlock().events, idle);
    idle.setDueTime(0);
    return 0;
}

// ---- Logic events ----

// The town's day.
template <>
std::uint32_t runLogicEvent<Database::Town, kTownDaily>(ServerData& server, Database::Town& town, std::uint32_t due)
{
    DbAccess::updateTownDaily(town, server);
    DbAccess::checkTownEldermanEvents(server, town);
    DbAccess::decayTownFactorOffsets(town);
    return due + GameDate::kStepsPerDay;
}

template <>
std::uint32_t runLogicEvent<Database::Town, kTownBattle>(ServerData& server, Database::Town& town, std::uint32_t due)
{
    return DbTownBattle::step(town, server, due);
}

namespace {

// A delay of 0 or less ends the event.
std::uint32_t afterDelay(std::uint32_t due, std::int32_t delay)
{
    return delay <= 0 ? 0 : due + static_cast<std::uint32_t>(delay);
}

} // namespace

template <>
std::uint32_t runLogicEvent<Database::Convoy, kConvoyPursuit>(ServerData& server, Database::Convoy& convoy,
                                                              std::uint32_t due)
{
    return afterDelay(due, DbAccess::pursueConvoy(server, convoy));
}

template <>
std::uint32_t runLogicEvent<Database::Convoy, kConvoyEscort>(ServerData& server, Database::Convoy& convoy,
                                                             std::uint32_t)
{
    return DbAccess::escortStep(convoy, server);
}

template <>
std::uint32_t runLogicEvent<Database::Convoy, kConvoyRepairAtSea>(ServerData& server, Database::Convoy& convoy,
                                                                  std::uint32_t due)
{
    return afterDelay(due, DbAccess::repairAtSea(server, convoy));
}

// The office's businesses are reviewed once.
template <>
std::uint32_t runLogicEvent<Database::Office, kOfficeReview>(ServerData& server, Database::Office& office,
                                                             std::uint32_t)
{
    DbAccess::reviewSurplusBusinesses(server, office);
    return 0;
}

// A ship laid up at a yard grows toward its full hull until its completion step; the player hears
// when it is finished.
template <>
std::uint32_t runLogicEvent<Database::Ship, kShipConstruction>(ServerData& server, Database::Ship& ship,
                                                               std::uint32_t due)
{
    DbAccess::advanceShipWork(ship, due);
    if (ship.valueQ() != 0) {
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{due} + DbAccess::kShipWorkStep, ship.valueQ()));
    }
    const Database::Trader* owner = ship.owner();
    if (owner != nullptr && owner->kind == Database::Trader::kHumanPlayer) {
        post(server, new ObjectMessage<Database::Ship>(MessageCode::ShipBuilt, &ship, 0));
    }
    return 0;
}

// The computer merchants' ships of the month; the month's kind alternates.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldShipDemand>(ServerData& server, Database::World& world,
                                                               std::uint32_t due)
{
    DbAccess::monthlyShipDemand(server);
    const std::uint32_t next = due + GameDate::kStepsPerMonth;
    world.setValueE(next);
    world.setFlagF(static_cast<std::uint8_t>(world.flagF() ^ 1u));
    return next;
}

template <>
std::uint32_t runLogicEvent<Database::World, kWorldBusinessFounding>(ServerData& server, Database::World& world,
                                                                     std::uint32_t due)
{
    const std::uint32_t next = due + DbAccess::foundComputerBusiness(server);
    world.setValueG(next);
    return next;
}

template <>
std::uint32_t runLogicEvent<Database::World, kWorldSovereigns>(ServerData& server, Database::World& world,
                                                               std::uint32_t due)
{
    DbAccess::updateSovereigns(server, world);
    DbAccess::checkSovereignEldermanEvents(server);
    return due + GameDate::kStepsPerDay;
}

template <>
std::uint32_t runLogicEvent<Database::World, kWorldGoodsDecay>(ServerData&, Database::World& world, std::uint32_t due)
{
    DbAccess::decayWorldGoods(world);
    return due + GameDate::kStepsPerWeek;
}

// The day's statistics of every town of the world, in one action.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldStatistics>(ServerData& server, Database::World& world,
                                                               std::uint32_t due)
{
    auto* statistics = new ServerActionDbUpdate<Shared::DbActionWorldStatistics>(server, &world);
    for (const auto& town : world.towns()) {
        if (town) {
            statistics->addSample(town->index, townSample(server.rules(), world, *town));
        }
    }
    queueAction(server, statistics);
    return due + GameDate::kStepsPerDay;
}

template <>
std::uint32_t runLogicEvent<Database::World, kWorldDailyTasks>(ServerData& server, Database::World&,
                                                               std::uint32_t due)
{
    DbAccess::runWorldDailyTasks(server);
    return due + GameDate::kStepsPerDay;
}

template <>
std::uint32_t runLogicEvent<Database::World, kWorldEldermanTrigger>(ServerData& server, Database::World&,
                                                                    std::uint32_t due)
{
    DbAccess::triggerEldermanEvent(server);
    return due + kTwoDays;
}

// Flotsam drifts until its timer runs out, then it is gone. Flotsam that has left the world
// already (collected) is left alone. Flotsam made and expired in the run ahead has no network id
// yet: its removal is applied on the server and dropped with the run ahead's other actions, as
// no client ever knew it.
template <>
std::uint32_t runLogicEvent<Database::Flotsam, kFlotsamExpiry>(ServerData& server, Database::Flotsam& flotsam,
                                                               std::uint32_t due)
{
    if (flotsam.world() == nullptr) {
        return 0;
    }
    if (due < flotsam.timerStep()) {
        return flotsam.timerStep();
    }
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionGameFlotsamRemove>(server, &flotsam));
    return 0;
}

template <>
std::uint32_t runLogicEvent<Database::Hideout, kHideoutUpdate>(ServerData& server, Database::Hideout& hideout,
                                                               std::uint32_t due)
{
    return DbAccess::updatePirateHideout(hideout, server) ? due + GameDate::kStepsPerDay : 0;
}

// A player's day: reputations and standing drift, the rank, the overall reputation, the ships'
// upkeep, the pirates, the statistics and the family; a player looking at a town hears its offers.
template <>
std::uint32_t runLogicEvent<Database::Trader, kTraderDaily>(ServerData& server, Database::Trader& trader,
                                                            std::uint32_t due)
{
    driftReputations(server, trader);
    DbAccess::updateTraderRank(nullptr, server, trader);
    driftStanding(trader);
    DbAccess::updateOverallReputation(trader, server);
    DbAccess::payDailyWages(server.context(), trader);
    DbAccess::spawnPirates(server, trader, true, kPirateSpawnValue);
    DbAccess::sendPlayerStatistics(server, trader);
    DbAccess::updateFamily(server, trader);
    if (Database::Town* town = openTownOf(server, trader)) {
        DbAccess::offerTownMissions(server, *town, trader);
    }
    return due + GameDate::kStepsPerDay;
}

// Two steps after a player joins: the reputations and the standing it starts with settle once.
template <>
std::uint32_t runLogicEvent<Database::Trader, kTraderStartUp>(ServerData& server, Database::Trader& trader,
                                                              std::uint32_t)
{
    if (trader.kind != Database::Trader::kHumanPlayer) {
        return 0;
    }
    driftReputations(server, trader);
    driftStanding(trader);
    DbAccess::updateOverallReputation(trader, server);
    return 0;
}

} // namespace Server
