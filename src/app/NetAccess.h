#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "network/RemotePeer.h"
#include "network/System.h"
#include "shared/DbAction/Net/ClientInfo.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Client {
class MessageMatchmaking;
} // namespace Client

// The network side of the game, held by the game: the game connection of a hosted or joined
// game, the peers that joined a hosted one, and how far joining and the server list have got.
// Worked on the server thread.
class NetAccess {
public:
    // Identifiers of the game's payloads on the network (byte 0 of each).
    static constexpr std::uint8_t kSplitProgress = 132; // chunk index and last index, 16-bit each
    static constexpr std::uint8_t kClientRequests = 133;
    static constexpr std::uint8_t kServerActions = 134;
    static constexpr std::uint8_t kJoinRequest = 135;
    static constexpr std::uint8_t kJoinAccepted = 136;
    static constexpr std::uint8_t kJoinRejected = 137;
    static constexpr std::uint8_t kInfoRequest = 138;
    static constexpr std::uint8_t kInfoReply = 139;
    static constexpr std::uint8_t kJoinStream = 140;
    // Every game payload is sent reliable and ordered at medium priority.
    static constexpr std::int32_t kReliability = 3;
    static constexpr std::int32_t kPriority = 2;
    static constexpr std::uint32_t kJoinChunkSize = 65536;
    // The version the game's payloads speak; a peer of another version cannot join.
    static constexpr std::uint32_t kNetworkVersion = 8;
    static constexpr std::uint32_t kReportChannel = 666;
    static constexpr float kInfoTimeoutSeconds = 10.0f;
    static constexpr std::uint32_t kShutdownWaitMs = 300;
    // A hosted game takes no more players than this.
    static constexpr std::size_t kMaxClients = 4;
    // A hosted game's places for connections, and how many of them one IP address may take:
    // the players behind one router, each with an information query besides.
    static constexpr std::uint16_t kHostConnections = 32;
    static constexpr std::uint16_t kHostConnectionsPerAddress = 8;
    // The longest split message a peer may send a host: a request stream and its identifier.
    static constexpr std::uint32_t kHostSplitLimit = 64 * 1024 + 1;
    // Seconds a refused peer keeps its connection at least, to hear the refusal, once.
    static constexpr float kRefusedLeaveSeconds = 2.0f;

    // Join states.
    static constexpr std::int32_t kJoinIdle = 0;
    static constexpr std::int32_t kLanSearchRequested = 1;
    static constexpr std::int32_t kJoinRequested = 2;
    static constexpr std::int32_t kJoinConnecting = 3;
    static constexpr std::int32_t kJoinRequestSent = 4;
    static constexpr std::int32_t kJoinedGame = 5;
    static constexpr std::int32_t kHostingGame = 6;
    static constexpr std::int32_t kLobbySearchRequested = 7;
    static constexpr std::int32_t kLobbySearchWaiting = 8;

    // Information states.
    static constexpr std::int32_t kInfoIdle = 0;
    static constexpr std::int32_t kInfoConnect = 1;
    static constexpr std::int32_t kInfoSend = 2;
    static constexpr std::int32_t kInfoWait = 3;

    // Where the connections live. Local ports are the first ones tried (0: any free port).
    struct Config {
        std::uint16_t lanHostPort = 60041; // also where the LAN search asks, and the port of a
                                           // listed server that is joined directly
        std::uint16_t internetHostPort = 60042;
        std::uint16_t clientPort = 60043;
        std::uint16_t infoPort = 60143;
        std::string lobbyHost; // the lobby and punch-through service; empty: none reachable
        std::uint16_t lobbyPort = 61115;
        std::uint16_t voicePort = 60060; // voice chat's own network system
        std::string lanSearchAddress = Network::System::kLanBroadcastAddress;
        // Seconds a system that connected to a hosted game has to ask to join: then it is
        // disconnected unless it joined or its request awaits the player's answer (0: no limit).
        float joinRequestSeconds = 30.0f;
    };

    // Host: a system that connected and has not joined, and when it must have.
    struct Arrival {
        std::uint64_t guid = 0;
        float deadline = 0.0f;
        bool refused = false; // its deadline was put off once to let it hear a refusal
    };

    // One listed server.
    struct ServerEntry {
        std::uint32_t id = 0;
        Network::RemotePeer peer;
        // Seconds of the last information reply: -1 never queried, 0 while queried.
        float replyTime = -1.0f;
    };

    NetAccess();
    NetAccess(const NetAccess&) = delete;
    NetAccess& operator=(const NetAccess&) = delete;

    // The settings record of the game connection.
    Network::System::Settings settings;
    // The game connection; none while no game is hosted or joined.
    Core::RefPtr<Network::System> gameConnection;
    // A joining client's connection for information queries.
    Core::RefPtr<Network::System> infoConnection;
    // Host: the GUIDs of the clients that joined. Joining client: the id of the server asked for.
    std::vector<std::uint64_t> joinedPeers;
    // Host: the GUIDs whose join request awaits the player's answer.
    std::vector<std::uint64_t> pendingPeers;
    // Host: the systems that connected and have not joined.
    std::vector<Arrival> arrivals;
    std::uint32_t queriedServerId = 0;
    std::uint32_t requestedServerId = 0;
    // Read by the main thread; changed by the server thread.
    std::atomic<std::int32_t> joinState{kJoinIdle};
    std::int32_t infoState = kInfoIdle;
    std::vector<ServerEntry> servers;
    std::uint32_t nextServerId = 1;
    std::vector<Core::MessageQueue::ConnectionRef> subscriptions;
    // Seconds of the server thread's clock.
    float now = 0.0f;
    float infoDeadline = 0.0f;
    // The player's own entry for the join request.
    Shared::ClientInfo ownInfo;
    // The list comes from a lobby search: LAN results stay out of it.
    bool lobbySearch = false;
    // The server being joined.
    Network::RemotePeer hostRecord;
    std::atomic<bool> host{false};
    Config config;
    // The LAN search results of the game connection already listed.
    std::size_t lanResultsTaken = 0;
    // Where the network side's server batches for the own client go (the client-side queue).
    std::function<void(std::vector<std::uint8_t>)> toClient;

    // Not host, nothing joined or queried, the clocks at 0.
    void reset();

    // A server action stream to every joined peer (nothing for an empty stream).
    void sendToPeers(std::span<const std::uint8_t> stream);
    // A server action stream to the joined peer with the GUID (nothing for an empty stream or a
    // GUID that has not joined).
    void sendToPeer(std::span<const std::uint8_t> stream, std::uint64_t guid);
    // One step of a joined game's network side at the clock's seconds: its connections, joining,
    // the server list and its information queries.
    void update(float seconds);

    // False when the GUID is pending already.
    bool addPendingPeer(std::uint64_t guid);
    bool isPendingPeer(std::uint64_t guid) const;
    bool isJoinedPeer(std::uint64_t guid) const;
    // The GUID leaves the joined and the pending list.
    void forgetPeer(std::uint64_t guid);
    // Handler of the game connection's events 5 and 6: forgets the peer the event names.
    void onPeerGone(const Core::Message& message);
    // Host: handler of the game connection's event 19: the system that connected must ask to join
    // within the configured seconds.
    void onPeerArrived(const Core::Message& message);
    // Host: disconnects every system past its deadline that has not joined and whose request
    // does not await the player's answer; returns their GUIDs.
    std::vector<std::uint64_t> dropLatePeers();
    // Host: disconnects the peer (with the notice) and forgets it.
    void closePeer(std::uint64_t guid);
    // The accepted client joins: message 136, then the join stream as message 140 (split, later
    // messages to it held back until it has arrived).
    void sendJoinStream(std::uint64_t guid, std::span<const std::uint8_t> stream);
    // Message 137 to the GUID; it is no longer pending in any case.
    void rejectJoin(std::uint64_t guid);
    // Message 139: the network version, then the stream.
    void sendInfoReply(std::span<const std::uint8_t> stream, std::uint64_t guid);
    // An information reply for the server id arrived from the sender (valid or not).
    void clientServerInfoReply(std::uint64_t sender, std::uint32_t id, bool valid);
    // The lobby's search results replace the server list.
    void onMatchmakingResults(const Client::MessageMatchmaking& message);
    // Join state 0, the host record cleared.
    void resetJoin();
    // Whether the game connection is connected to the punch-through service; when it is not
    // connected at all, it starts connecting.
    bool ensurePunchthroughConnection();

    // The listed server with the id, or none.
    ServerEntry* findServer(std::uint32_t id);
    // Whether the listed server is reached directly rather than through punch-through.
    bool isDirect(const Network::RemotePeer& peer) const { return peer.port == config.lanHostPort; }
    // The GUID of the host a connection is connected to (0 without one).
    static std::uint64_t hostGuidOf(const Network::System& connection);
    // A game payload with the identifier and the bytes, to the GUID (0: every connection).
    static Core::RefPtr<Network::Message> makeMessage(std::uint8_t identifier, std::span<const std::uint8_t> bytes,
                                                      std::uint64_t target);

private:
    void stepJoin();
    void stepInfo();
    void takeLanResults();
    // The queried id is forgotten, and the requested one with it when they are the same.
    void forgetQuery();
    // One batch describing every listed server that answered, to the own client.
    void describeServers();
    void post(std::vector<std::uint8_t> stream);
};
