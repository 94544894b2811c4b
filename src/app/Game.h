#pragma once
#include "app/NetAccess.h"
#include "client/ServerAccess.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "platform/os/Thread.h"
#include "platform/window/Window.h"
#include "shared/Sync/TimeInfo.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace Core {
class Core;
class Message;
} // namespace Core

namespace Render {
class Device;
} // namespace Render

namespace Server {
class ServerData;
} // namespace Server

namespace Shared {
class DataMgr;
class NameMgr;
class NavMap;
} // namespace Shared

namespace Client {
class CursorManager;
struct LoginData;
namespace Client {
class Data;
} // namespace Client
} // namespace Client

// The game: the simulation server on its own thread "server", the client object and the action
// exchange between them. The client's requests of a frame travel to the server as one action
// message 11 on the server-side queue, which the server thread dispatches at the start of every
// pass; the server's actions of a pass come back as one action message 267 on the client-side
// queue, which the main thread dispatches at the start of every frame. A joined game runs no
// simulation: its server thread only drives the network.
class Game : public Client::ServerAccess {
public:
    // A reading of the clock: the counter and its ticks per second.
    struct ClockReading {
        std::uint64_t ticks = 0;
        std::uint64_t frequency = 0;
    };
    using Clock = std::function<ClockReading()>;
    // Sleeps the milliseconds.
    using Sleep = std::function<void(std::uint32_t milliseconds)>;

    static constexpr const char* kThreadName = "server";
    // Seconds between two ping rounds of a host.
    static constexpr float kPingInterval = 2.0f;
    // Steps from this length on (seconds) let a pass sleep kLongSleepMs.
    static constexpr float kShortStepLimit = 0.05f;
    static constexpr std::uint32_t kLongSleepMs = 25;
    // Milliseconds between two looks at the server thread while waiting for it to end.
    static constexpr std::uint32_t kWaitSleepMs = 1;
    // The messages of joining and of the lobby between the network side and the client.
    static constexpr std::uint32_t kJoinRequestId = 523;
    static constexpr std::uint32_t kJoinAcceptId = 1035;
    static constexpr std::uint32_t kMatchmakingId = 16137;
    // A change of the network side asked for on the main thread, on the server-side queue.
    static constexpr std::uint32_t kNetChangeId = 0x4E0B;

    // The server serves with the rule tables, the navigation map and the name manager, which
    // outlive the game; the client gets them too.
    Game(Core::Core& core, const Shared::DataMgr& rules, const Shared::NavMap& navMap, const Shared::NameMgr& names);
    // Stops a server thread still running.
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The server's start-up, the client object, the handlers; false while the client object is
    // not made yet (called again on the next frame).
    bool init(const Shared::TimeInfo& time, Render::Device* device, Client::CursorManager* cursors, HWND window,
              const Client::LoginData& login);
    // One frame on the main thread: the server's batches, the client's update, its requests.
    void update(const Shared::TimeInfo& time);
    // Stops the server thread and takes the server and the client down.
    void shutdown();

    // Only while idle: a local game (type 1) or a hosted one (2 LAN, 3 Internet); the client
    // info gets the GUID the server knows the own client by and is announced to the server.
    void startServer(std::int32_t type, Shared::ClientInfo& info) override;
    // Only while idle: opens the network of a joining client.
    void joinServer() override;
    // A running game is asked to stop; the server thread makes the game idle.
    void stopServer() override;
    std::int32_t getServerType() override { return m_serverType.load(); }
    void startLanSearch() override;
    bool canSearch() override;
    void requestJoin(std::uint32_t serverId, Shared::ClientInfo& info) override;
    void acceptJoin(bool accept, Shared::ClientInfo& info) override;
    void requestServerInfo(std::uint32_t serverId) override;
    void registerLobbyGame() override;
    void deregisterLobbyGame() override;
    void searchLobbyGames(const Core::WideString& text) override;
    std::uint64_t getOwnGuid() override;
    std::uint64_t getHostGuid() override;
    std::int32_t connectVoicePeer() override;
    void disconnectVoicePeer() override;
    bool getVoiceGuid(std::uint64_t& guid) override;
    bool isLobbyReady() override;
    std::uint32_t getNetworkVersion() override;
    bool getLoadProgress(std::uint8_t& percent) override;
    std::int32_t getState() override { return m_state.load(); }
    bool isWorldSynchronised() override;
    bool isLocalPlayerKnown() override;

    // Returns once no server thread runs; a running game is asked to stop meanwhile.
    void waitForServerThread();
    // Announces the client to the server: one request in an action message 11.
    void sendGuidToServer(const Shared::ClientInfo& info);
    // Message 267 on the client-side queue: the batch goes into the client's receive queue.
    void onServerActions(const Core::Message& message);
    // Message 11 on the server-side queue (server thread): the requests go into the server's
    // receive queue, or to the host of a joined game.
    void onClientActions(const Core::Message& message);
    // The body of the thread "server".
    void serverThread();
    // The server's actions for single clients, one action message each: to the own client or
    // to the joined peer in the action's slot.
    void deliverAddressedActions();

    // How long the server thread sleeps after a pass: nothing while the server runs the world
    // ahead, 2 + 500 × step length ms for steps shorter than 0.05 s, else 25 ms.
    static std::uint32_t passSleepMs(bool preSimulating, float stepSeconds);

    // Where the network connections live (ports, the lobby service, the LAN search address);
    // only while idle.
    void setNetworkConfig(const NetAccess::Config& config) { m_net.config = config; }
    const NetAccess::Config& networkConfig() const { return m_net.config; }
    // What the host tells about its game: its name and whether players may join.
    void setHostedGame(const Core::WideString& name, bool joinAllowed);

    // The server thread's clock and sleep (the counter and a real sleep unless replaced); only
    // while no server thread runs.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setSleep(Sleep sleep) { m_sleep = std::move(sleep); }

    Client::Client::Data* getClient() const { return m_client.get(); }
    // The server: touched by the server thread while one runs.
    Server::ServerData* getServer() const { return m_server.get(); }

private:
    friend class GameProbe; // the tests' view of the queues and of single passes

    // The state of the world's transfer to a joining client.
    struct JoinTransfer {
        std::uint16_t lastChunk = 0;
        std::uint16_t chunk = 0;
        bool receiving = false;
        std::vector<std::uint8_t> buffer;

        void clear()
        {
            lastChunk = 0;
            chunk = 0;
            receiving = false;
            buffer.clear();
        }
    };

    void startServerThread();
    Shared::TimeInfo readTime(std::uint64_t reference) const;
    // One pass of the server thread after its queues.
    void runStatePass(const Shared::TimeInfo& time);
    // The server's frame of a local or hosted game; the batch also goes to the joined peers.
    void updateServer(const Shared::TimeInfo& time, bool toPeers);
    // Every two seconds a host tells every client the ping of every other client.
    void pingRound();
    // The running game of a local or hosted game ends on the server.
    void clearServerGame();
    void postToClient(std::vector<std::uint8_t> stream);
    void postToServer(std::vector<std::uint8_t> stream);
    // A batch of the host that cannot be read: nothing of it applies, the player is told the
    // game has ended and goes back to the main menu.
    void leaveRefusedGame();

    // The network side, built with hosting and joining.
    bool createHostNetwork(bool lan);
    bool createClientNetwork();
    void releaseNetwork();
    void sendToHost(std::span<const std::uint8_t> stream);
    void initVoiceChat();
    // A change of the network side asked for on the main thread, made on the server thread.
    void postNetChange(std::function<void()> change);
    // Starts the search of a joined game that is idle: the lobby's results or the local network.
    void postSearchStart(bool lobby);
    void onNetChange(const Core::Message& message);
    // Host: a payload of a peer (event 34 of the game connection).
    void onHostData(const Core::Message& message);
    // The payloads (identifier first) of a peer to the host, of the host to a joining client
    // and of a queried server to the information connection; each from a sender already known
    // to be who it says.
    void receivePeerPayload(std::uint64_t sender, std::span<const std::uint8_t> bytes);
    void receiveHostPayload(std::span<const std::uint8_t> bytes);
    void receiveInfoPayload(std::uint64_t sender, std::span<const std::uint8_t> bytes);
    // Joining client: a payload of the host or of a queried server (event 34).
    void onClientData(const Core::Message& message);
    // Host: events 5 and 6 of the game connection.
    void onPeerLeft(const Core::Message& message);
    // Joining client: events 5 and 6 of the game connection.
    void onHostLost(const Core::Message& message);
    // Host: the answer to the information query (message 138) of the sender.
    void sendServerInfo(std::uint64_t sender, std::uint32_t queriedId);
    // Host: a join request (message 135) of the sender.
    void onPeerJoinRequest(std::uint64_t sender, std::span<const std::uint8_t> body);
    // Host: the server's request for a peer's client, read at once.
    void registerClientWithServer(const Shared::ClientInfo& info);
    // Host: the client leaves the server, read at once.
    void leaveServer(std::uint64_t guid);
    // Host: the peer is disconnected and forgotten, and its client leaves the server.
    void dropPeer(std::uint64_t guid);
    // Host: what a client joining into the slot receives first: its entry, the world, the speed
    // and a pause notice.
    std::vector<std::uint8_t> writeJoinStream(std::uint8_t slot, const Shared::ClientInfo& info);
    void onJoinRequest(const Core::Message& message);
    void onJoinAnswer(const Core::Message& message);
    void onJoinAccepted(const Core::Message& message);
    void onMatchmakingResults(const Core::Message& message);
    void onLobbyResult(const Core::Message& message);
    // Server thread: what the main thread may know of the game's peers and of the punch-through
    // connection, taken after every pass.
    void refreshPeerView();
    // Whether a voice peer at the address plays in this game (main thread).
    bool isGamePeerAddress(const net::SystemAddress& address) const;

    // Written by the main thread (the starts while no server thread runs, the stop requests)
    // and by the server thread (idle): both without a lock.
    std::atomic<std::int32_t> m_state{kStateIdle};
    std::unique_ptr<Server::ServerData> m_server;
    Core::RefPtr<Client::Client::Data> m_client;
    os::Thread m_thread;
    NetAccess m_net;
    JoinTransfer m_join;
    // Guards the join transfer's counters, which the main thread reads.
    mutable std::mutex m_joinMutex;
    // The hosted game's name and whether players may join (server thread).
    Core::WideString m_hostedGameName;
    bool m_joinAllowed = true;
    std::atomic<std::int32_t> m_serverType{kServerNone};
    // Dispatched by the main thread, and by the server thread.
    Core::RefPtr<Core::MessageQueue> m_clientQueue;
    Core::RefPtr<Core::MessageQueue> m_serverQueue;
    std::vector<Core::MessageQueue::ConnectionRef> m_subscriptions;
    // Seconds of the server thread's clock.
    float m_now = 0.0f;
    float m_lastPingRound = 0.0f;
    // Main thread: a lobby request of the game awaits its result.
    bool m_lobbyRequestPending = false;
    // The game's peers as the server thread last saw them: a host's joined peers, a joined
    // game's host once it has joined. Voice chat admits only these.
    struct PeerView {
        std::vector<std::pair<std::uint64_t, net::SystemAddress>> peers;
        Network::RemotePeer host;
        bool joined = false;
        bool network = false; // a game connection exists
    };
    mutable std::mutex m_peerViewMutex;
    PeerView m_peerView;
    // Whether the game connection is connected to the punch-through service (server thread),
    // and whether the main thread has asked it to look again.
    std::atomic<bool> m_punchthroughUp{false};
    std::atomic<bool> m_punchthroughAsked{false};
    // Whether the hosted game lets players join, as the lobby is told (main thread).
    bool m_lobbyJoinAllowed = true;
    // Voice chat's local port: in the first one tried, out the one used.
    std::uint16_t m_voicePort = 60060;
    Clock m_clock;
    Sleep m_sleep;
};
