#pragma once
// The authoritative simulation server of one game: it owns the world and everything that changes
// it, runs the world forward one frame at a time on the server thread, executes the clients'
// requests and writes the actions that tell the clients what changed.
#include "core/MT19937.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/Vfs/FsNode.h"
#include "database/TownMap/DecoObject.h"
#include "server/Engine/ChatLimit.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/EventQueue.h"
#include "server/Engine/GameLayer.h"
#include "server/Engine/ReceiveActionQueue.h"
#include "server/Engine/RuleContext.h"
#include "server/Engine/SendActionQueue.h"
#include "server/Engine/Simulation.h"
#include "shared/NewGameSettings.h"
#include "shared/Sync/RtEventList.h"
#include "shared/Sync/TimeInfo.h"
#include "shared/Sync/Translation.h"

#include <array>
#include <memory>
#include <vector>
#include <cstdint>

namespace Shared {
class DataMgr;
class NameMgr;
class NavMap;
} // namespace Shared

namespace Server {

class MissionManager;
class ServerSeaMap;

// What the world has done since its game was started or loaded (the run ahead of a new game
// included): the businesses founded and closed, the sea battles begun and the towns founded,
// counted where the server does them. For reports on the running world; never saved.
struct WorldTally {
    std::uint64_t businessesFounded = 0;
    std::uint64_t businessesClosed = 0;
    std::uint64_t seaBattles = 0;
    std::uint64_t townsFounded = 0;
};

class ServerData {
public:
    // Pause reasons: the system's own (no world, loading, the end of a game) and a real-time sea
    // battle awaiting its decision; the clients' reasons are the bits from 4 up.
    static constexpr std::uint32_t kSystemPause = 0x1;
    static constexpr std::uint32_t kSeaBattlePause = 0x2;
    // The reasons a client may hold: every one but the server's own two.
    static constexpr std::uint32_t kClientPauseReasons = 0xFC;
    // The report channel of the server's own lines.
    static constexpr std::uint32_t kReportChannel = 40010;

    // The rule tables serve the server as long as it lives.
    explicit ServerData(const Shared::DataMgr& rules);
    // The server whose context a request's execute receives: a request starts from the bare
    // action context and takes its server from it here (every rule below it is handed the server
    // or its rule context); another side's context is a fatal report.
    static ServerData& of(Shared::ActionContext& context);
    ~ServerData();
    ServerData(const ServerData&) = delete;
    ServerData& operator=(const ServerData&) = delete;

    const Shared::DataMgr& rules() const { return m_rules; }
    // The navigation map and the name manager the rules work with: the program hands over the
    // ones its start-up loaded, a test its own. A rule that needs one the server was not given
    // is a fatal report.
    void setNavMap(const Shared::NavMap* navMap);
    void setNames(const Shared::NameMgr* names) { m_context.setNames(names); }

    // One-time start-up: the server owns its queues and client list from here on.
    void initialize(const Shared::TimeInfo& time);
    // Ends any game and lets the clients and every queued action go.
    void shutdown();
    // One frame: the requests received, the steps owed, the real-time events, the changes for
    // the clients; what the clients are to see is written into the stream.
    void update(const Shared::TimeInfo& time, std::vector<std::uint8_t>& stream);
    // Makes a new world and starts running it forward to its start step; the random numbers are
    // seeded from the clock.
    void startNewGame(const Shared::NewGameSettings& settings);
    // The same from a given seed: one seed and one clock make one world.
    void startNewGame(const Shared::NewGameSettings& settings, std::uint32_t seed);
    // Replaces the world by a saved one, its events rebuilt and the random numbers seeded anew
    // (what ran at the saved step, as the day's world tasks, does not run again); a failed load is
    // told to the clients.
    void loadGame(const std::uint8_t* bytes, std::int32_t count);
    // Ends the running game: no world, the system pause alone.
    void clearGame();
    // The world has reached its start step: the clients get it whole and the game runs.
    void finishPreSimulation();
    // True when normal stepping may run this frame; otherwise it did the frame's running forward.
    bool checkPreSimulation();
    // 64 steps whose actions nobody sees.
    void runPreSimulationBatch();

    // The first step of the start day of a new game: the rules' start date, at least the steps
    // run forward before it plus a day.
    static std::uint32_t startStepOf(const Shared::DataMgr& rules);
    std::uint32_t startStep() const { return m_startStep; }

    std::uint32_t pauseReasons() const { return m_pauseReasons; }
    void setPauseReasons(std::uint32_t reasons) { m_pauseReasons = reasons; }
    bool preSimulating() const { return m_preSimulating; }
    bool initialised() const { return m_initialised; }

    const Shared::TimeInfo& frameTime() const { return m_frameTime; }
    void setFrameTime(const Shared::TimeInfo& time) { m_frameTime = time; }

    EventQueue& eventQueue() { return m_events; }
    SendActionQueue& sendQueue() { return m_send; }
    ReceiveActionQueue& receiveQueue() { return m_receive; }
    Shared::Translation& translation() { return m_translation; }
    RuleContext& context() { return m_context; }
    Simulation& simulation() { return m_simulation; }
    const Simulation& simulation() const { return m_simulation; }
    ClientList& clients() { return m_clients; }
    ServerSeaMap& seaMap() { return m_game->seaMap(); }
    Shared::RtEventList<ServerData>& realtimeEvents() { return m_realtime; }
    Core::MessageQueue& messages() { return *m_messages; }
    MissionManager& missions() { return m_game->missions(); }
    // The game above the engine: the domains' rules the engine calls on (GameLayer.h).
    GameLayer& game() { return *m_game; }

    // An action for one client only (a saved game), by its slot.
    struct Reply {
        Core::RefPtr<Shared::Sv2ClAction> action;
        std::uint8_t slot;
    };
    std::vector<Reply>& replies() { return m_replies; }
    // A decoration a player placed in this game, with its town and the trader who placed it.
    // The decorations of a loaded game are nobody's.
    struct PlacedDecoration {
        Core::RefPtr<Database::DecoObject> decoration;
        Core::RefPtr<Database::Town> town;
        Core::RefPtr<Database::Trader> owner;
    };
    std::vector<PlacedDecoration>& placedDecorations() { return m_placedDecorations; }
    // How much the peers may chat.
    ChatLimit& chatLimit() { return m_chatLimit; }
    // The peers the server has given up on, by GUID: whoever runs the network disconnects them
    // after the frame.
    std::vector<std::uint64_t>& disconnecting() { return m_disconnecting; }
    // The file-tree directory "server" the world's web pages go under; none before initialize
    // or without a file tree.
    Core::FsNode* webDirectory() const { return m_webDirectory.get(); }
    Core::MT19937& random() { return m_random; }
    // The normal speed to return to after a sea battle, and the speed to return to from fast
    // forward.
    std::array<std::int32_t, 2>& savedSpeeds() { return m_savedSpeeds; }
    WorldTally& tally() { return m_tally; }
    const WorldTally& tally() const { return m_tally; }

private:
    const Shared::DataMgr& m_rules;
    std::uint32_t m_pauseReasons = kSystemPause;
    bool m_preSimulating = false;
    bool m_initialised = false;
    // Holds the sea map and the missions; made first, it goes last.
    std::unique_ptr<GameLayer> m_game;
    EventQueue m_events;
    Shared::Translation m_translation;
    Core::MT19937 m_random{Core::MT19937::kDefaultSeed};
    // The server's rule context; it knows its server for ServerData::of alone. It is bound to the
    // simulation and the send queue before they are built and reads them only later.
    class Context final : public RuleContext {
    public:
        Context(ServerData& server, Shared::SeaMap* seaMap, Shared::Translation* translation,
                const Shared::DataMgr& rules, Core::MT19937& random)
            : RuleContext(server.m_simulation, server.m_send, seaMap, translation, rules, random), m_server(server)
        {
        }
        ServerData& server() const { return m_server; }

    private:
        ServerData& m_server;
    };
    Context m_context;
    SendActionQueue m_send{m_context, m_translation};
    ReceiveActionQueue m_receive{m_game->requests()};
    ClientList m_clients{*this};
    Shared::RtEventList<ServerData> m_realtime{*this};
    std::vector<Reply> m_replies;
    std::vector<PlacedDecoration> m_placedDecorations;
    ChatLimit m_chatLimit;
    std::vector<std::uint64_t> m_disconnecting;
    Core::FsNode::Link m_webDirectory;
    Core::RefPtr<Core::MessageQueue> m_messages = Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue());
    Simulation m_simulation;
    std::uint32_t m_startStep = 0;
    std::array<std::int32_t, 2> m_savedSpeeds{2, 2};
    Shared::TimeInfo m_frameTime{0.0f, 0, 1};
    WorldTally m_tally;
};

} // namespace Server
