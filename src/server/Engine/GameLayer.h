#pragma once
// What the engine asks of the game above it. The engine (this folder) runs the frame, the clock,
// the event, send and receive queues, the clients and the world's life cycle, and names no domain;
// the game layer (src/server/Game) wires the domains in: the request table, the rules of a step,
// the events a world's records are turned into, its sea map and its missions. Every server holds
// the game layer that makeGameLayer makes for it and calls it at the moments named here, in the
// order the engine always called those rules.
#include "database/World/WorldOwner.h"
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/Cl2SvActionType.h"

#include <cstdint>
#include <memory>

namespace Database {
class Hideout;
class World;
} // namespace Database

namespace Shared {
struct NewGameSettings;
class SeaMap;
} // namespace Shared

namespace Server {

class MissionManager;
class ServerData;
class ServerSeaMap;

// How a stored event of a kind its owner cannot have is met: fatal in a world the server made
// itself, a refusal of a saved world (outside input), which then leaves the queue empty.
enum class StoredEventCheck { Fatal, Refuse };

// The request classes by number: the game's request table, which the receive queue creates from.
struct RequestTable {
    // A new request of the number's class; null for a number without one.
    Shared::ActionBase<Shared::Cl2SvActionType>* (*create)(std::uint32_t number) = nullptr;
    // False for the numbers a peer's stream may not carry.
    bool (*peerMaySend)(std::uint32_t number) = nullptr;
};

class GameLayer {
public:
    GameLayer() = default;
    GameLayer(const GameLayer&) = delete;
    GameLayer& operator=(const GameLayer&) = delete;
    virtual ~GameLayer() = default;

    // ---- What the game keeps for its server

    // The server's index of what moves on the sea map, and the same as the actions see it.
    virtual ServerSeaMap& seaMap() = 0;
    virtual Shared::SeaMap& actionSeaMap() = 0;
    // The missions of the running game.
    virtual MissionManager& missions() = 0;
    // The request classes by number.
    virtual const RequestTable& requests() const = 0;

    // ---- The server's life cycle

    // The sea map indexes the world (none: it is emptied and knows its server).
    virtual void indexWorld(Database::World* world) = 0;
    // The sea map forgets the world.
    virtual void clearSeaMap() = 0;
    // The missions take the server, and their scripts, unless they have them already.
    virtual void attachMissions() = 0;
    // One step's finished missions go.
    virtual void updateMissions() = 0;
    // The running missions' logics stop.
    virtual void stopMissions() = 0;
    // The missions forget their scripts and the server.
    virtual void clearMissions() = 0;
    // The clients have the whole world: the game's work by real time starts.
    virtual void worldShown() = 0;
    // A saved world was loaded at the step: the events that ran at the saved step (the day's
    // world tasks and statistics) are moved on to their next time.
    virtual void worldLoaded(std::uint32_t step) = 0;

    // ---- The world

    // The world of a new game at the step, made by the rules of a new world.
    virtual Database::WorldOwner createWorld(std::uint32_t step, const Shared::NewGameSettings& settings) = 0;
    // The events of a world just created or loaded, built from its records into the server's event
    // queue; false when a saved world was refused.
    virtual bool createRuntimeEvents(Database::World& world, StoredEventCheck check) = 0;
    // The events of a hideout that has just joined the world's hideouts.
    virtual void createHideoutEvents(Database::World& world, Database::Hideout& hideout) = 0;
    // What an older saved world lacks is added after its load.
    virtual void upgradeWorld(Database::World& world) = 0;

    // ---- The step, in this order

    // A real-time sea battle, when one is on, takes the whole step: true when one did (the world
    // clock then stands).
    virtual bool stepRealtimeBattle(Database::World& world) = 0;
    // The sea battles' updates and the trek battles that are fought out.
    virtual void stepBattles(Database::World& world) = 0;
    // Everything on the sea map moves one step (after the clients have heard of the step).
    virtual void moveConvoys() = 0;
    // One row of the world's history: its line in the chronicle and its action on the towns.
    virtual void runChronicleEntry(std::int32_t row) = 0;
};

// The game layer of a new server. The engine declares it; the game layer defines it
// (src/server/Game/ServerGame.cpp), so every server the program, a test or a benchmark makes runs
// the one game.
std::unique_ptr<GameLayer> makeGameLayer(ServerData& server);

} // namespace Server
