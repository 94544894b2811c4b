// The game layer: what the engine's server calls on to run the game's domains (GameLayer.h). It
// keeps the server's sea map and missions and hands the engine the request table, the step's
// rules, the events a world is rebuilt with and the history's rows, each in the order the engine
// has always run them.
#include "core/RefPtr.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/Fleet/Trek.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Battles/TrekBattles.h"
#include "server/Engine/GameLayer.h"
#include "server/Engine/ServerData.h"
#include "server/Game/Chronicle.h"
#include "server/Game/RuntimeEvents.h"
#include "server/Game/ServerRequests.h"
#include "server/Missions/MissionManager.h"
#include "server/World/EventRules.h"
#include "server/World/ServerSeaMap.h"
#include "server/World/WorldCreation.h"
#include "server/World/WorldInfoUpdate.h"
#include "server/World/WorldRules.h"
#include "shared/SeaBattle/SeaBattleStep.h"

#include <memory>
#include <vector>

namespace Server {

namespace {

using Database::GameDate;

// Most calls are handed on to the domain functions with the kept server. The class itself holds
// only the sea map and the missions, and does the stepping of battles. The server is kept by
// reference, so it must outlive this object.
class ServerGame final : public GameLayer {
public:
    // Made while its server is being built: it keeps the server and reads only its rule tables.
    explicit ServerGame(ServerData& server) : m_server(server), m_seaMap(server.rules()) {}

    ServerSeaMap& seaMap() override { return m_seaMap; }
    Shared::SeaMap& actionSeaMap() override { return m_seaMap; }
    MissionManager& missions() override { return m_missions; }
    const RequestTable& requests() const override { return kServerRequestTable; }

    void indexWorld(Database::World* world) override { m_seaMap.initialize(m_server, world); }
    void clearSeaMap() override { m_seaMap.clear(); }
    void attachMissions() override
    {
        // The missions' server pointer doubles as the mark that this was done, so a second call
        // does not register the scripts again.
        if (m_missions.server() == nullptr) {
            m_missions.setServer(&m_server);
            m_missions.registerScripts();
        }
    }
    void updateMissions() override { m_missions.update(); }
    void stopMissions() override { m_missions.stopAll(); }
    void clearMissions() override { m_missions.clear(); }
    void worldShown() override { RtEventWorldInfoUpdate::schedule(m_server); }
    void worldLoaded(std::uint32_t step) override
    {
        // The rebuilt daily tasks are due at the start of the current day and the statistics at
        // its last step, so both kinds are handed to the queue again with the loaded step and the
        // length of a day.
        m_server.eventQueue().postpone(kWorldDailyTasks, step, GameDate::kStepsPerDay);
        m_server.eventQueue().postpone(kWorldStatistics, step, GameDate::kStepsPerDay);
    }

    Database::WorldOwner createWorld(std::uint32_t step, const Shared::NewGameSettings& settings) override
    {
        return Database::WorldOwner(DbAccess::createWorld(m_server.context(), step, settings));
    }
    bool createRuntimeEvents(Database::World& world, StoredEventCheck check) override
    {
        // The qualification is needed: inside the class the plain name finds this member and hides
        // the free function.
        return Server::createRuntimeEvents(m_server, world, check);
    }
    void createHideoutEvents(Database::World& world, Database::Hideout& hideout) override
    {
        Server::createHideoutEvents(m_server, world, hideout);
    }
    void upgradeWorld(Database::World& world) override { DbAccess::addMissingTownSites(m_server.context(), world); }

    bool stepRealtimeBattle(Database::World& world) override;
    void stepBattles(Database::World& world) override;
    void moveConvoys() override { DbAccess::moveConvoys(m_server); }
    void runChronicleEntry(std::int32_t row) override { DbAccess::runChronicleEntry(m_server, row); }

private:
    ServerData& m_server;
    ServerSeaMap m_seaMap;
    MissionManager m_missions;
};

// Steps the first real-time battle found and leaves any further one alone. The result tells
// whether there was one.
bool ServerGame::stepRealtimeBattle(Database::World& world)
{
    ServerData& server = m_server;
    for (const auto& battle : world.seaBattles()) {
        if (battle && battle->realTime()) {
            // The extra reference keeps the battle alive through the calls below, even if the
            // world's list lets go of it. Returning straight afterwards means the loop never goes
            // on over a list that may have changed.
            const Core::RefPtr<Database::SeaBattle> held = battle;
            DbAccess::stepRealtimeSeaBattle(server.context(), *held);
            Shared::ShotList launched;
            Shared::ShotList finished;
            Shared::ShotList cleared;
            // Of the three shot lists only the finished one is used further. Its shots are applied
            // before updateSeaBattle, so that the update sees their effect.
            Shared::seaBattleStep(server.rules(), *held, true, launched, finished, cleared, server.random());
            Shared::seaBattleApplyFinishedShots(server.rules(), finished);
            DbAccess::updateSeaBattle(server, *held);
            return true;
        }
    }
    return false;
}

void ServerGame::stepBattles(Database::World& world)
{
    ServerData& server = m_server;
    // The loops run over copies, so a battle can leave the world's list during its update without
    // upsetting the iteration, and the copied references keep it alive until the end.
    const std::vector<Core::RefPtr<Database::SeaBattle>> battles(world.seaBattles().begin(), world.seaBattles().end());
    for (const auto& battle : battles) {
        DbAccess::updateSeaBattle(server, *battle);
    }
    const std::vector<Core::RefPtr<Database::TrekBattle>> trekBattles(world.trekBattles().begin(),
                                                                      world.trekBattles().end());
    for (const auto& battle : trekBattles) {
        Database::Trek* trek = battle->trek();
        // With its trek gone, a battle is removed without any plunder.
        if (trek == nullptr) {
            DbAccess::removeTrekBattle(*battle, server);
        } else if (battle->world() == nullptr || world.worldTime() > battle->dueStep()) {
            // Reached when the battle has no world or its due step has passed: one due at step 500
            // is settled at 501, not at 500. The guards are dealt with before the cargo, and the
            // battle's factor is read while the battle is still in place.
            DbAccess::shakeTrekGuards(server.context(), *trek);
            DbAccess::plunderTrek(*trek, server.context(), battle->factor());
            // The count is kept in 16 bits, so after 65535 it starts again at 0.
            trek->setBattleCount(static_cast<std::uint16_t>(trek->battleCount() + 1));
            DbAccess::removeTrekBattle(*battle, server);
        }
    }
}

} // namespace

// The caller owns the layer, which refers back to the server and must not be used after it.
std::unique_ptr<GameLayer> makeGameLayer(ServerData& server) { return std::make_unique<ServerGame>(server); }

} // namespace Server
