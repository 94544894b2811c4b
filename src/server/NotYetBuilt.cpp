// What the server calls before it is built: each body does no work and answers "nothing
// happened". The work named beside each comes later and replaces the body.
#include "server/ClientList.h"
#include "server/GameSpeed.h"
#include "server/RuntimeEvents.h"
#include "server/Simulation.h"
#include "server/WorldInfoUpdate.h"
#include "server/WorldRules.h"

namespace Server {

// The client list and its slots come with the change synchronisation.
bool ClientList::linkTrader(std::uint8_t, Database::Trader*)
{
    return false;
}
void ClientList::shareHostAvatar(Database::Trader&) {}
bool ClientList::syncChanges()
{
    return false;
}

// Real-time sea battles come with the sea-battle rules.
bool DbAccess::realtimeSeaBattleRuns(const ServerData&)
{
    return false;
}

// A new world is made by the rules of a new world.
Core::RefPtr<Database::World> DbAccess::createWorld(ServerData&, std::uint32_t, const Shared::NewGameSettings&)
{
    return nullptr;
}
// The missing town sites of an older world come with the rules of a new world.
void DbAccess::addMissingTownSites(ServerData&, Database::World&) {}

// The world's runtime events come with the event queue's world walk.
void createRuntimeEvents(ServerData&, Database::World&) {}

// Sea battles and their steps come with the sea-battle rules.
void DbAccess::stepRealtimeSeaBattle(ServerData&, Database::SeaBattle&) {}
void DbAccess::updateSeaBattle(ServerData&, Database::SeaBattle&) {}
// Trek battles come with the trek rules.
void DbAccess::removeTrekBattle(ServerData&, Database::TrekBattle&) {}
void DbAccess::settleTrekBattle(ServerData&, Database::TrekBattle&) {}
// Convoys move with the sea-map rules.
void DbAccess::moveConvoys(ServerData&) {}

// The history's actions on towns come with the town status, weather, population and elder rules.
void DbAccess::startTownPlague(ServerData&, Database::Town&) {}
void DbAccess::startTownRats(ServerData&, Database::Town&) {}
void DbAccess::startTownFire(ServerData&, Database::Town&) {}
void DbAccess::setTownWeather(ServerData&, Database::Town&, std::uint8_t, std::uint32_t) {}
void DbAccess::letItSnow(ServerData&, Database::Town&, std::uint32_t) {}
std::uint32_t DbAccess::townSeasonEnd(ServerData&, const Database::Town&)
{
    return 0;
}
void DbAccess::prolongFamine(ServerData&, Database::Town&) {}
void DbAccess::setRegionValue(ServerData&, Database::Town&, float) {}
void DbAccess::redistributeCitizensAt70(ServerData&, Database::Town&) {}
void DbAccess::triggerWarEldermanEvent(ServerData&) {}

// The towns' information comes with the market rules.
void DbAccess::refreshTownInfo(ServerData&) {}

} // namespace Server
