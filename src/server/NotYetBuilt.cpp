// Stand-ins for the event rules that are still to be written. Each does no work and answers that
// nothing happened: 0, so the event finishes. The comment of each names the rule that replaces it;
// a rule that is written moves out of this file into its own.
#include "server/AiEvents.h"
#include "server/ClientList.h"
#include "server/ConvoyMovement.h"
#include "server/ConvoyOrders.h"
#include "server/EldermanEvents.h"
#include "server/EventRules.h"
#include "server/GameSpeed.h"
#include "server/OfficeRules.h"
#include "server/ShipyardRules.h"
#include "server/Simulation.h"
#include "server/WorldRules.h"

namespace Server {

// The convoy trade AI: trading in port, choosing the next port and sending the convoy on.
std::uint32_t runConvoyTradeAi(ServerData&, EventConvoyTradeAi&)
{
    return 0;
}

// The trek AI: selling, buying and sending a land trek on along its land routes.
std::uint32_t runTrekAi(ServerData&, EventTrekAi&)
{
    return 0;
}

// The town's daily update.
template <>
std::uint32_t runLogicEvent<Database::Town, kTownDaily>(ServerData&, Database::Town&, std::uint32_t)
{
    return 0;
}

// The step of a town battle.
template <>
std::uint32_t runLogicEvent<Database::Town, kTownBattle>(ServerData&, Database::Town&, std::uint32_t)
{
    return 0;
}

// A convoy's pursuit of the convoy it follows.
template <>
std::uint32_t runLogicEvent<Database::Convoy, kConvoyPursuit>(ServerData&, Database::Convoy&, std::uint32_t)
{
    return 0;
}

// A convoy's escort and watch duty.
template <>
std::uint32_t runLogicEvent<Database::Convoy, kConvoyEscort>(ServerData&, Database::Convoy&, std::uint32_t)
{
    return 0;
}

// A convoy's repair stop at sea.
template <>
std::uint32_t runLogicEvent<Database::Convoy, kConvoyRepairAtSea>(ServerData&, Database::Convoy&, std::uint32_t)
{
    return 0;
}

// The construction of a ship laid up at a shipyard.
template <>
std::uint32_t runLogicEvent<Database::Ship, kShipConstruction>(ServerData&, Database::Ship&, std::uint32_t)
{
    return 0;
}

// The monthly ship demand of the world.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldShipDemand>(ServerData&, Database::World&, std::uint32_t)
{
    return 0;
}

// The founding of computer businesses.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldBusinessFounding>(ServerData&, Database::World&, std::uint32_t)
{
    return 0;
}

// The daily update of the sovereigns.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldSovereigns>(ServerData&, Database::World&, std::uint32_t)
{
    return 0;
}

// The weekly decay of the world's goods.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldGoodsDecay>(ServerData&, Database::World&, std::uint32_t)
{
    return 0;
}

// The daily world statistics.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldStatistics>(ServerData&, Database::World&, std::uint32_t)
{
    return 0;
}

// The world's daily tasks.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldDailyTasks>(ServerData&, Database::World&, std::uint32_t)
{
    return 0;
}

// The trigger of elderman events.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldEldermanTrigger>(ServerData&, Database::World&, std::uint32_t)
{
    return 0;
}

// The expiry of flotsam.
template <>
std::uint32_t runLogicEvent<Database::Flotsam, kFlotsamExpiry>(ServerData&, Database::Flotsam&, std::uint32_t)
{
    return 0;
}

// The daily update of a pirate hideout.
template <>
std::uint32_t runLogicEvent<Database::Hideout, kHideoutUpdate>(ServerData&, Database::Hideout&, std::uint32_t)
{
    return 0;
}

// The daily update of a player trader.
template <>
std::uint32_t runLogicEvent<Database::Trader, kTraderDaily>(ServerData&, Database::Trader&, std::uint32_t)
{
    return 0;
}

// A town status event: setting and clearing status bits.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownStatus>(ServerData&, Database::Town&,
                                                                        Database::EventTownStatus&)
{
    return 0;
}

// The town's mayor election.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownElection>(ServerData&, Database::Town&,
                                                                          Database::EventTownElection&)
{
    return 0;
}

// A town upgrade project's step.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownUpgrade>(ServerData&, Database::Town&,
                                                                         Database::EventTownUpgrade&)
{
    return 0;
}

// A store keeper's daily trade.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownStoreKeeper>(ServerData&, Database::Town&,
                                                                             Database::EventTownStoreKeeper&)
{
    return 0;
}

// A town petition.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownPetition>(ServerData&, Database::Town&,
                                                                          Database::EventTownPetition&)
{
    return 0;
}

// The town's poor relief.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownPoorRelief>(ServerData&, Database::Town&,
                                                                            Database::EventTownPoorRelief&)
{
    return 0;
}

// The fire of a town.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownFire>(ServerData&, Database::Town&,
                                                                      Database::EventTownFire&)
{
    return 0;
}

// A menace to a town.
template <>
std::uint32_t runStoredEvent<Database::Town, Database::EventTownMenace>(ServerData&, Database::Town&,
                                                                        Database::EventTownMenace&)
{
    return 0;
}

// A raid's step at a town or hideout.
template <>
std::uint32_t runStoredEvent<Database::Hideout, Database::EventHideoutRaid>(ServerData&, Database::Hideout&,
                                                                            Database::EventHideoutRaid&)
{
    return 0;
}

// The league elder election.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldElection>(ServerData&, Database::World&,
                                                                            Database::EventWorldElection&)
{
    return 0;
}

// The world's daily import of goods.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldImport>(ServerData&, Database::World&,
                                                                          Database::EventWorldImport&)
{
    return 0;
}

// The return of an ended pirate clan.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldPirateClanRespawn>(
    ServerData&, Database::World&, Database::EventWorldPirateClanRespawn&)
{
    return 0;
}

// The hunt for the named pirate.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldBunteKuh>(ServerData&, Database::World&,
                                                                            Database::EventWorldBunteKuh&)
{
    return 0;
}

// The world's creation of computer ships.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldShipCreation>(ServerData&, Database::World&,
                                                                               Database::EventWorldShipCreation&)
{
    return 0;
}

// An expedition's stages.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldExpedition>(ServerData&, Database::World&,
                                                                              Database::EventWorldExpedition&)
{
    return 0;
}

// A discovery.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldDiscovery>(ServerData&, Database::World&,
                                                                             Database::EventWorldDiscovery&)
{
    return 0;
}

// The progress of research.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldResearch>(ServerData&, Database::World&,
                                                                            Database::EventWorldResearch&)
{
    return 0;
}

// An elderman event's stages.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldEldermanEvent>(
    ServerData&, Database::World&, Database::EventWorldEldermanEvent&)
{
    return 0;
}

// An attack on a land trek.
template <>
std::uint32_t runStoredEvent<Database::World, Database::EventWorldTrekAttack>(ServerData&, Database::World&,
                                                                              Database::EventWorldTrekAttack&)
{
    return 0;
}

// Sea battles and their steps come with the sea-battle rules.
void DbAccess::stepRealtimeSeaBattle(ServerData&, Database::SeaBattle&) {}
void DbAccess::updateSeaBattle(ServerData&, Database::SeaBattle&) {}
// Trek battles come with the trek rules.
void DbAccess::resolveTrekBattle(ServerData&, Database::TrekBattle&) {}
// A trek's arrival action comes with the trek send actions.
void DbAccess::queueTrekArrival(ServerData&, Database::Trek&) {}
// The battle at a blockaded town comes with the sea-battle starts.
bool DbAccess::startBlockadeBattle(Database::Town&, ServerData&, Database::Convoy&, bool)
{
    return false;
}
// A computer convoy turned away at a port is re-targeted by the computer trade planning.
void DbAccess::retargetComputerConvoy(ServerData&, Database::Convoy&) {}

// The history's other actions on towns come with the weather, town day, population and elder rules.
void DbAccess::letItSnow(ServerData&, Database::Town&, std::uint32_t) {}
std::uint32_t DbAccess::townSeasonEnd(ServerData&, const Database::Town&)
{
    return 0;
}
void DbAccess::prolongFamine(ServerData&, Database::Town&) {}
void DbAccess::setRegionValue(ServerData&, Database::Town&, float) {}
void DbAccess::redistributeCitizensAt70(ServerData&, Database::Town&) {}
void DbAccess::triggerWarEldermanEvent(ServerData&) {}

// The offices' upkeep, production figures and review come with the office rules.
void DbAccess::recomputeOfficeUpkeep(ServerData&, Database::Office&) {}
void DbAccess::recomputeProductionFigures(ServerData&, Database::Office&) {}
void DbAccess::setOfficeReviewStep(ServerData&, Database::Office&, std::uint32_t) {}
// The shipyards' ship types after research come with the research rules.
void DbAccess::refreshShipyardTypes(ServerData&, Database::World&) {}
// The town's housing and workers come with the population rules.
void DbAccess::shrinkTownToHousing(ServerData&, Database::Town&) {}
void DbAccess::assignTownWorkers(ServerData&, Database::Town&) {}

// The elderman's tasks resolve with the elderman events.
void DbAccess::completeEldermanEvent(ServerData&, Database::EventWorldEldermanEvent&) {}
void DbAccess::chronicleEldermanOutcome(ServerData&, Database::EventWorldEldermanEvent&, std::uint32_t) {}
// A destroyed pirate convoy's elderman tasks come with the elderman events.
void DbAccess::checkPirateEldermanEvents(ServerData&, Database::Convoy&) {}
// A trading convoy's AI set-up comes with the convoy trade AI.
void DbAccess::setUpConvoyAi(ServerData&, Database::Convoy&) {}
// The port-exit battle comes with the sea-battle starts.
bool DbAccess::startPortExitBattle(Database::Convoy&, ServerData&, bool)
{
    return false;
}

} // namespace Server
